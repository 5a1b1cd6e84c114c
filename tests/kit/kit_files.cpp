/*
 * Reads the TIA kit back out of bytes. instruments() takes each instrument of a parsed song, and
 * read_xi() walks an .xi file's layout by hand. Both turn each 40-byte sample header and its
 * delta-coded data into a Sample through the shared sample() helper, so a song's instrument and an
 * .xi instrument compare field by field. stepped_bits() then checks a decoded sample against an
 * equal-step waveform.
 */
#include "kit_files.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace kittest {

namespace {

constexpr std::size_t kNameBytes = 22;
constexpr std::size_t kSampleHeaderBytes = 40;
// Where the parts of an instrument begin: in an XM instrument header, and
// in an .xi file, whose sample count and sample headers follow its body.
constexpr std::size_t kXmName = 4;
constexpr std::size_t kXmBody = 33;
constexpr std::string_view kXiSignature = "Extended Instrument: ";
constexpr std::size_t kXiName = 21;
constexpr std::size_t kXiMark = 43;     // 0x1A
constexpr std::size_t kXiVersion = 64;  // 0x0102
constexpr std::size_t kXiBody = 66;
constexpr std::size_t kBodyBytes = 230;
// 66 + 230 = 296: the two-byte sample count sits right after the body, and the sample headers
// start at 298.
constexpr std::size_t kXiSampleCount = kXiBody + kBodyBytes;

template <class ByteRange>
std::uint32_t u32(const ByteRange& bytes, std::size_t at) {
    // Little-endian; the top byte is widened to 32 bits before its shift, since a byte of $80 or
    // more shifted 24 as an int would reach the sign bit.
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

template <class ByteRange>
std::string text(const ByteRange& bytes, std::size_t at, std::size_t width) {
    std::string s(bytes.begin() + at, bytes.begin() + at + width);
    // Exactly `width` bytes, cut at the first NUL; a field with no NUL keeps all of them. The
    // caller must keep at + width inside the range.
    return s.substr(0, s.find('\0'));
}

// A sample from its 40-byte header and its stored frames, each the
// difference from the one before.
template <class ByteRange>
Sample sample(const ByteRange& header, const std::uint8_t* data, std::size_t size) {
    Sample s;
    s.loop_start = u32(header, 4);
    s.loop_length = u32(header, 8);
    s.volume = header[12];
    s.finetune = static_cast<std::int8_t>(header[13]);
    s.type = header[14];
    s.panning = header[15];
    s.relative_note = static_cast<std::int8_t>(header[16]);
    s.name = text(header, 18, kNameBytes);
    // Each stored byte adds to a running level, modulo 256: data 5, $fe, 0 gives frames 5, 3, 3.
    std::uint8_t level = 0;
    for (std::size_t i = 0; i < size; ++i) {
        level = static_cast<std::uint8_t>(level + data[i]);
        s.frames.push_back(static_cast<std::int8_t>(level));
    }
    return s;
}

}  // namespace

// VARNEL_KIT_DIR comes from the build as a compile definition.
std::filesystem::path kit_dir() { return VARNEL_KIT_DIR; }

xm::Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that fails to open gives an empty stream, so the result is empty bytes.
    return xm::Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Instrument> instruments(const xm::XModule& song) {
    std::vector<Instrument> result;
    for (const xm::XMInstrument& in : song.instruments) {
        Instrument instrument{text(in.header, kXmName, kNameBytes), {}, {}};
        // The body is taken only when the header reaches 33 + 230 = 263 bytes; a shorter header
        // leaves it empty, and it then differs from any .xi body.
        if (in.header.size() >= kXmBody + kBodyBytes) {
            instrument.body.assign(in.header.begin() + kXmBody, in.header.begin() + kXmBody + kBodyBytes);
        }
        for (const xm::XMSample& s : in.samples) {
            instrument.samples.push_back(sample(s.header, s.data.begin(), s.data.size()));
        }
        result.push_back(instrument);
    }
    return result;
}

std::optional<Instrument> read_xi(const xm::Bytes& file) {
    // Anything shorter than 298 bytes (the body's end plus the count) is refused, along with a
    // wrong signature or mark, or version bytes other than 02 01 (0x0102 little-endian).
    if (file.size() < kXiSampleCount + 2 || text(file, 0, kXiSignature.size()) != kXiSignature ||
        file[kXiMark] != 0x1A || file[kXiVersion] != 0x02 || file[kXiVersion + 1] != 0x01) {
        return std::nullopt;
    }
    Instrument instrument{text(file, kXiName, kNameBytes), {}, {}};
    instrument.body.assign(file.begin() + kXiBody, file.begin() + kXiSampleCount);
    const std::size_t count = file[kXiSampleCount] | file[kXiSampleCount + 1] << 8;
    const std::size_t headers = kXiSampleCount + 2;
    // Data follows all the headers: one sample puts it at 298 + 40 = 338. Headers that run past
    // the end give none.
    std::size_t data = headers + count * kSampleHeaderBytes;
    if (data > file.size()) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
        const xm::Bytes header(file.begin() + headers + i * kSampleHeaderBytes,
                               file.begin() + headers + (i + 1) * kSampleHeaderBytes);
        const std::size_t size = u32(header, 0);
        // Compared with what is left, not data + size, so a huge stored size can't wrap the sum
        // past the check.
        if (size > file.size() - data) return std::nullopt;
        instrument.samples.push_back(sample(header, file.data() + data, size));
        data += size;
    }
    // Trailing bytes are refused too: the file must end exactly where the last sample's data ends.
    if (data != file.size()) return std::nullopt;
    return instrument;
}

std::optional<std::vector<std::uint8_t>> stepped_bits(const Sample& sample, std::size_t steps) {
    const std::size_t frames = sample.frames.size();
    // No steps, no frames, or frames that don't split evenly give none; 32 frames in 4 steps give
    // 8 frames a step.
    if (steps == 0 || frames == 0 || frames % steps != 0) return std::nullopt;
    const std::size_t per_step = frames / steps;
    // The first frame's magnitude is the level every step must have; a zero start can't be told
    // positive from negative.
    const int high = std::abs(sample.frames[0]);
    if (high == 0) return std::nullopt;
    std::vector<std::uint8_t> bits;
    for (std::size_t step = 0; step < steps; ++step) {
        const std::int8_t level = sample.frames[step * per_step];
        // Each step must open at +high or -high and hold that exact value for all its frames; the
        // sign alone picks its bit.
        if (std::abs(level) != high) return std::nullopt;
        for (std::size_t i = 1; i < per_step; ++i) {
            if (sample.frames[step * per_step + i] != level) return std::nullopt;
        }
        bits.push_back(level > 0 ? 1 : 0);
    }
    return bits;
}

}  // namespace kittest
