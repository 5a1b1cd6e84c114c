#include <array>
#include <cerrno>
#include <cctype>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "byte_reader.h"
#include "xmreader/xmreader.h"

namespace xm {

namespace {

const char* const kCorrupted = "Corrupted or invalid XM data.";
const char* const kNotXM = "Not an eXtended Module.";
const char* const kWrongVersion = "XM data not from version 1.04 XM standard.";
const char* const kBadPattern = "XM Pattern data corrupt or incomplete.";
const char* const kBadInstrument = "XM Instrument data corrupt or incomplete.";

constexpr std::size_t kPatternFixedBytes = 9;     // header length, packing, rows, packed size
constexpr std::size_t kInstrumentFixedBytes = 29;  // size, name, type, sample count
constexpr std::size_t kSampleHeaderBytes = 40;

Bytes copy_of(const ByteReader& span) { return Bytes(span.begin(), span.end()); }

// Reads the next byte of a pattern block; empty at the block's end.
class CellCursor {
public:
    explicit CellCursor(ByteReader block, std::size_t offset) : block_(block), offset_(offset) {}
    std::optional<std::uint8_t> next() { return block_.u8(offset_++); }

private:
    ByteReader block_;
    std::size_t offset_;
};

// Decodes one cell into row `row` of a track; false when the cell runs past
// the block.
bool decode_cell(CellCursor& cursor, XMTrack& track, std::size_t row) {
    const std::array<XMColumn*, 5> columns{&track.notes, &track.instruments, &track.volumes,
                                           &track.effects, &track.effect_params};
    const auto first = cursor.next();
    if (!first) return false;
    if (*first & 0x80) {
        for (unsigned field = 0; field < 5; ++field) {
            if ((*first & (1u << field)) == 0) continue;
            const auto value = cursor.next();
            if (!value) return false;
            columns[field]->set(row, *value);
        }
        return true;
    }
    columns[0]->set(row, *first);
    for (unsigned field = 1; field < 5; ++field) {
        const auto value = cursor.next();
        if (!value) return false;
        columns[field]->set(row, *value);
    }
    return true;
}

XMTrack empty_track(std::size_t rows) {
    return XMTrack{XMColumn(rows), XMColumn(rows), XMColumn(rows), XMColumn(rows), XMColumn(rows)};
}

// Parses the pattern block at `position`; advances the position past it.
XMResult<XMPattern> parse_pattern(const ByteReader& data, std::uint64_t& position, std::uint8_t channels) {
    if (!data.holds(position, kPatternFixedBytes)) return XMParseError{kBadPattern};
    const std::uint64_t header_length = *data.u32(position);
    const std::uint64_t packed_size = *data.u16(position + 7);
    // A header shorter than 7 bytes would leave the row count outside it.
    if (header_length + packed_size < kPatternFixedBytes || header_length < 7) return XMParseError{kBadPattern};
    const auto block = data.slice(position, header_length + packed_size);
    if (!block) return XMParseError{kBadPattern};

    XMPattern pattern;
    pattern.header = copy_of(*block->slice(0, header_length));
    const std::size_t rows = *block->u8(5);
    // Every cell takes at least one byte, so a block that can't hold them all
    // is refused before anything is allocated for it. A packed size of 0 is
    // how trackers store an empty pattern.
    if (packed_size != 0 && static_cast<std::uint64_t>(rows) * channels > packed_size) {
        return XMParseError{kBadPattern};
    }
    pattern.tracks.reserve(channels);
    for (unsigned c = 0; c < channels; ++c) pattern.tracks.push_back(empty_track(rows));
    if (packed_size != 0) {
        CellCursor cursor(*block, static_cast<std::size_t>(header_length));
        for (std::size_t row = 0; row < rows; ++row) {
            for (XMTrack& track : pattern.tracks) {
                if (!decode_cell(cursor, track, row)) return XMParseError{kBadPattern};
            }
        }
    }
    position += header_length + packed_size;
    return pattern;
}

// Parses the instrument block at `position`; advances the position past it.
XMResult<XMInstrument> parse_instrument(const ByteReader& data, std::uint64_t& position) {
    if (!data.holds(position, kInstrumentFixedBytes)) return XMParseError{kBadInstrument};
    const std::uint64_t size = *data.u32(position);
    const unsigned sample_count = *data.u8(position + 27);

    XMInstrument instrument;
    if (sample_count == 0) {
        // Without samples the size field covers the whole block.
        const std::uint64_t length = size < kInstrumentFixedBytes ? kInstrumentFixedBytes : size;
        if (!data.holds(position, length)) return XMParseError{kBadInstrument};
        instrument.header = copy_of(*data.slice(position, kInstrumentFixedBytes));
        position += length;
        return instrument;
    }

    const std::uint64_t headers_at = position + size;
    const auto headers = data.slice(headers_at, kSampleHeaderBytes * sample_count);
    if (!headers) return XMParseError{kBadInstrument};
    std::uint64_t data_length = 0;
    for (unsigned k = 0; k < sample_count; ++k) data_length += *headers->u32(kSampleHeaderBytes * k);
    const std::uint64_t block_length = size + kSampleHeaderBytes * sample_count + data_length;
    if (!data.holds(position, block_length)) return XMParseError{kBadInstrument};

    instrument.header = copy_of(*data.slice(position, size));
    instrument.samples.reserve(sample_count);
    std::uint64_t data_at = headers_at + kSampleHeaderBytes * sample_count;
    for (unsigned k = 0; k < sample_count; ++k) {
        const ByteReader sample_header = *headers->slice(kSampleHeaderBytes * k, kSampleHeaderBytes);
        const std::uint64_t length = *sample_header.u32(0);
        instrument.samples.push_back(XMSample{copy_of(sample_header), copy_of(*data.slice(data_at, length))});
        data_at += length;
    }
    position += block_length;
    return instrument;
}

}  // namespace

std::string error_reason(int error) {
    switch (error) {
        case ENOENT: return "entity not found";
        case EACCES:
        case EPERM: return "permission denied";
        case EISDIR: return "is a directory";
        default: break;
    }
    std::string text = std::strerror(error);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

XMResult<XModule> XModule::parse(Bytes bytes) {
    const ByteReader data(bytes.data(), bytes.size());
    if (data.size() < 64) return XMParseError{kCorrupted};
    const std::uint64_t header_size = 60 + static_cast<std::uint64_t>(*data.u32(60));
    if (!data.holds(0, header_size)) return XMParseError{kCorrupted};
    if (std::memcmp(data.begin(), "Extended Module: ", 17) != 0) return XMParseError{kNotXM};
    if (*data.u8(58) != 0x04 || *data.u8(59) != 0x01) return XMParseError{kWrongVersion};
    // Every header query must stay inside the header: the fields up to offset
    // 80 and the order table as long as the song.
    if (header_size < 80 || header_size < 80 + static_cast<std::uint64_t>(*data.u16(64))) {
        return XMParseError{kCorrupted};
    }

    XModule module;
    module.header = copy_of(*data.slice(0, header_size));
    const std::uint8_t channels = module.channel_count();
    const unsigned pattern_count = module.pattern_count();
    const unsigned instrument_count = module.instrument_count();

    std::uint64_t position = header_size;
    module.patterns.reserve(pattern_count);
    for (unsigned p = 0; p < pattern_count; ++p) {
        auto pattern = parse_pattern(data, position, channels);
        if (!pattern) return pattern.error();
        module.patterns.push_back(std::move(pattern).value());
    }
    module.instruments.reserve(instrument_count);
    for (unsigned i = 0; i < instrument_count; ++i) {
        auto instrument = parse_instrument(data, position);
        if (!instrument) return instrument.error();
        module.instruments.push_back(std::move(instrument).value());
    }
    return module;
}

XMLoadResult XModule::load(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return XMParseError{"Couldn't open " + path + ": " + error_reason(errno)};
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};

    struct stat metadata {};
    if (::stat(path.c_str(), &metadata) != 0) {
        return XMParseError{path + ": Couldn't read metadata: " + error_reason(errno)};
    }
    Bytes bytes;
    if (metadata.st_size > 0) bytes.reserve(static_cast<std::size_t>(metadata.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return XMReadError{path, error_reason(errno)};
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    auto parsed = parse(std::move(bytes));
    if (!parsed) return parsed.error();
    return std::move(parsed).value();
}

}  // namespace xm
