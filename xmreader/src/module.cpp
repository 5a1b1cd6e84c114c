/*
 * Header queries and sample settings read their fields from the spans that the parser kept, and
 * the parse error gets its printed form. Each read goes through a ByteReader over the header span,
 * so a field outside the header throws instead of reading past the span.
 */
#include "byte_reader.h"
#include "file_format.h"
#include "xmreader/xmreader.h"

namespace xm {

using namespace format;

namespace {

// The parser refuses headers too short for the fields that the queries read;
// a header that was put together otherwise and lacks one is an error, not a
// made-up 0 (std::bad_optional_access).
std::uint8_t byte_at(const ByteSpan& header, std::size_t offset) {
    return ByteReader(header.begin(), header.size()).u8(offset).value();
}

}  // namespace

std::string XMParseError::diagnostic() const {
    std::string quoted = "\"";
    // Quotes and backslashes gain a backslash, so a why of a"b is shown as "a\"b".
    for (char c : why) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return "XMParseError { why: " + quoted + " }";
}

Bytes XModule::sequence() const {
    const ByteReader bytes(header.begin(), header.size());
    // The order list is song-length bytes from kOrder; with a song length of 3 it is bytes 80, 81
    // and 82. The parser refuses headers too short for it, so a parsed module never throws here.
    const ByteReader order = bytes.slice(kOrder, bytes.u16(kSongLength).value()).value();
    return Bytes(order.begin(), order.end());
}

// Each of these fields is 16 bits wide in the file, but only its low byte is read.
std::uint8_t XModule::channel_count() const { return byte_at(header, kChannels); }
std::uint8_t XModule::pattern_count() const { return byte_at(header, kPatterns); }
std::uint8_t XModule::instrument_count() const { return byte_at(header, kInstruments); }
std::uint8_t XModule::default_tempo() const { return byte_at(header, kTempo); }
std::uint8_t XModule::default_bpm() const { return byte_at(header, kBpm); }
// Unlike the counts, the restart position is read as all 16 bits.
std::uint16_t XModule::restart_position() const {
    return ByteReader(header.begin(), header.size()).u16(kRestart).value();
}

XMSampleSettings XMSample::settings() const {
    const ByteReader bytes(header.begin(), header.size());
    // Finetune and relative note are read as bytes and reinterpreted as signed, so 0xF0 gives -16.
    return XMSampleSettings{bytes.u32(kSampleLoopStart).value(),
                            bytes.u32(kSampleLoopLength).value(),
                            bytes.u8(kSampleVolume).value(),
                            static_cast<std::int8_t>(bytes.u8(kSampleFinetune).value()),
                            bytes.u8(kSampleType).value(),
                            static_cast<std::int8_t>(bytes.u8(kSampleRelativeNote).value())};
}

}  // namespace xm
