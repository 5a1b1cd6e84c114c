#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "byte_reader.h"
#include "page_block.h"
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

constexpr std::size_t kMaxRows = 255;
constexpr std::size_t kMaxValues = 5 * kMaxRows;

// Values that a packed cell's flag bits announce.
constexpr std::array<std::uint8_t, 32> kFieldCount = [] {
    std::array<std::uint8_t, 32> counts{};
    for (unsigned mask = 0; mask < 32; ++mask) {
        counts[mask] = static_cast<std::uint8_t>((mask & 1) + (mask >> 1 & 1) + (mask >> 2 & 1) + (mask >> 3 & 1) +
                                                 (mask >> 4 & 1));
    }
    return counts;
}();

// Room for the tracks of the module and their blocks: a track of R rows
// takes at most 2R + 5R bytes, and a pattern's cells can't outnumber its
// packed bytes.
std::size_t track_space_bound(std::size_t data_size, unsigned patterns, unsigned channels) {
    constexpr std::size_t kMostCells = 255 * std::size_t{0xFFFF};
    return 7 * std::min(data_size, kMostCells) + patterns * (channels * sizeof(XMTrack) + alignof(XMTrack));
}

}  // namespace

// Binds decoded blocks to tracks; XMTrack keeps this to the reader.
namespace detail {
struct TrackBinding {
    static void bind(XMTrack& track, std::shared_ptr<const std::uint8_t> cells, std::size_t rows) {
        track.bind(std::move(cells), rows);
    }
    static XMPattern pattern_in(const std::shared_ptr<Arena>& arena) { return XMPattern(arena.get(), arena); }
};
}  // namespace detail

namespace {

// A pattern whose block has been checked, waiting for its cells.
struct PendingPattern {
    XMPattern pattern;
    ByteReader cells;  // from the first cell to the end of the block
    std::size_t rows;
    bool stored_empty;  // no packed data: tracks without entries
};

// Decodes the cells of two patterns at a time, row by row and channel by
// channel as the file orders them, into one growing block per channel; then
// copies each channel's block, sized now, into the module's arena. Where a
// cell ends depends on its first byte, so one pattern's cells make one long
// chain of dependent reads; two chains side by side keep the processor busy.
// The working blocks are reused from pattern to pattern; like the arena they
// come straight from the system, and only with the first pattern to decode.
class PatternDecoder {
public:
    // The arena for the module's tracks will take at most `capacity` bytes.
    PatternDecoder(std::size_t capacity, unsigned channels) : capacity_(capacity), channels_(channels) {}

    // Decodes and binds the tracks of one or two patterns; false when a cell
    // runs past its block.
    bool decode(PendingPattern* first, PendingPattern* second) {
        if (work_.size() == 0) work_ = PageBlock(2 * channels_ * (kStride + sizeof(std::uint16_t)));
        // Two lanes by name rather than in an array, so that their state can
        // stay in registers.
        Lane a = lane(0, first);
        Lane b = lane(1, second);
        while (a.cells_left != 0 && b.cells_left != 0) {
            if (!step(a) || !step(b)) return false;
        }
        while (a.cells_left != 0) {
            if (!step(a)) return false;
        }
        while (b.cells_left != 0) {
            if (!step(b)) return false;
        }
        bind(first, a);
        bind(second, b);
        return true;
    }

    // Where the module's tracks go; made with the first pattern that needs it.
    const std::shared_ptr<Arena>& arena() {
        if (!arena_) arena_ = std::make_shared<Arena>(capacity_);
        return arena_;
    }

private:
    // Per channel: a word per row, then the values (with slack for the
    // eight-byte copies).
    static constexpr std::size_t kValues = 2 * kMaxRows;
    static constexpr std::size_t kStride = kValues + kMaxValues + 8;

    struct Lane {
        const std::uint8_t* cell;
        const std::uint8_t* end;
        std::uint8_t* work;        // the lane's working blocks
        std::uint16_t* lengths;    // values so far, per channel
        std::size_t cells_left;
        std::size_t rows;
        std::uint8_t* slot;        // the working block of the next cell's channel
        std::size_t row = 0;
        unsigned channel = 0;
    };

    Lane lane(unsigned index, const PendingPattern* pending) {
        std::uint8_t* work = work_.data() + index * channels_ * kStride;
        auto* lengths = reinterpret_cast<std::uint16_t*>(work_.data() + 2 * channels_ * kStride) + index * channels_;
        std::fill(lengths, lengths + channels_, std::uint16_t{0});
        if (pending == nullptr || pending->stored_empty) return Lane{nullptr, nullptr, work, lengths, 0, 0, work};
        return Lane{pending->cells.begin(), pending->cells.end(), work, lengths, pending->rows * channels_,
                    pending->rows, work};
    }

    bool step(Lane& lane) const {
        const std::uint8_t* cell = lane.cell;
        const std::ptrdiff_t left = lane.end - cell;
        if (left == 0) return false;
        // Without a branch on the cell's form, as busy songs mix them: an
        // unpacked cell has all five fields.
        const unsigned packed = *cell >> 7;
        const unsigned mask = (*cell | (packed - 1u)) & 0x1Fu;
        const unsigned count = kFieldCount[mask];
        const std::uint8_t* const values = cell + packed;
        const unsigned length = lane.lengths[lane.channel];
        if (left >= 9) {
            // Room for the longest cell and more: copy eight value bytes
            // whatever the count; those past it are overwritten or never read.
            std::memcpy(lane.slot + kValues + length, values, 8);
        } else {
            if (lane.end - values < static_cast<std::ptrdiff_t>(count)) return false;
            std::memcpy(lane.slot + kValues + length, values, count);
        }
        lane.cell = values + count;
        const auto word = static_cast<std::uint16_t>(length << 5 | mask);
        std::memcpy(lane.slot + 2 * lane.row, &word, 2);
        lane.lengths[lane.channel] = static_cast<std::uint16_t>(length + count);
        --lane.cells_left;
        lane.slot += kStride;
        if (++lane.channel == channels_) {
            lane.channel = 0;
            lane.slot = lane.work;
            ++lane.row;
        }
        return true;
    }

    void bind(PendingPattern* pending, const Lane& lane) {
        if (pending == nullptr || pending->stored_empty) return;
        for (unsigned channel = 0; channel < channels_; ++channel) {
            detail::TrackBinding::bind(pending->pattern.tracks[channel], keep(lane, channel), pending->rows);
        }
    }

    // The channel's block in its final layout, or none when it has no entry.
    std::shared_ptr<const std::uint8_t> keep(const Lane& lane, unsigned channel) {
        const std::size_t length = lane.lengths[channel];
        if (length == 0) return nullptr;
        std::uint8_t* block = arena_->take(2 * lane.rows + length);
        if (block == nullptr) throw std::bad_alloc();  // the bound says this can't happen
        const std::uint8_t* work = lane.work + channel * kStride;
        std::memcpy(block, work, 2 * lane.rows);
        std::memcpy(block + 2 * lane.rows, work + kValues, length);
        return std::shared_ptr<const std::uint8_t>(arena_, block);
    }

    std::size_t capacity_;
    unsigned channels_;
    std::shared_ptr<Arena> arena_;
    PageBlock work_;  // per lane and channel the working block; then per lane and channel the value count
};

// Checks the pattern block at `position` and advances the position past it;
// the cells are left to the decoder.
XMResult<PendingPattern> parse_pattern(const ByteReader& data, std::uint64_t& position, std::uint8_t channels,
                                       PatternDecoder& decoder) {
    if (!data.holds(position, kPatternFixedBytes)) return XMParseError{kBadPattern};
    const std::uint64_t header_length = *data.u32(position);
    const std::uint64_t packed_size = *data.u16(position + 7);
    // A header shorter than 7 bytes would leave the row count outside it.
    if (header_length + packed_size < kPatternFixedBytes || header_length < 7) return XMParseError{kBadPattern};
    const auto block = data.slice(position, header_length + packed_size);
    if (!block) return XMParseError{kBadPattern};

    const std::size_t rows = *block->u8(5);
    // Every cell takes at least one byte, so a block that can't hold them all
    // is refused before anything is allocated for it. A packed size of 0 is
    // how trackers store an empty pattern.
    if (packed_size != 0 && static_cast<std::uint64_t>(rows) * channels > packed_size) {
        return XMParseError{kBadPattern};
    }
    PendingPattern pending{detail::TrackBinding::pattern_in(decoder.arena()),
                           *block->slice(header_length, packed_size), rows, packed_size == 0};
    pending.pattern.header = copy_of(*block->slice(0, header_length));
    pending.pattern.tracks.resize(channels);
    if (pending.stored_empty) {
        for (XMTrack& track : pending.pattern.tracks) detail::TrackBinding::bind(track, nullptr, pending.rows);
    }
    position += header_length + packed_size;
    return pending;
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

namespace {

XMResult<XModule> parse_data(const ByteReader& data) {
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

    // The counts are only what the file claims: the lists grow with the
    // blocks that are really there, so a short file that declares 255
    // instruments gets no room for them.
    std::uint64_t position = header_size;
    if (pattern_count != 0) {
        PatternDecoder decoder(track_space_bound(data.size(), pattern_count, channels), channels);
        std::optional<PendingPattern> pending[2];
        for (unsigned p = 0; p < pattern_count; p += 2) {
            for (unsigned k = 0; k < 2 && p + k < pattern_count; ++k) {
                auto pattern = parse_pattern(data, position, channels, decoder);
                if (!pattern) return pattern.error();
                pending[k] = std::move(pattern).value();
            }
            if (!decoder.decode(pending[0] ? &*pending[0] : nullptr, pending[1] ? &*pending[1] : nullptr)) {
                return XMParseError{kBadPattern};
            }
            for (auto& one : pending) {
                if (one) module.patterns.push_back(std::move(one->pattern));
                one.reset();
            }
        }
    }
    for (unsigned i = 0; i < instrument_count; ++i) {
        auto instrument = parse_instrument(data, position);
        if (!instrument) return instrument.error();
        module.instruments.push_back(std::move(instrument).value());
    }
    return module;
}

// The whole content of an open file: read into a block of the size that the
// file system gives, or into a growable array when the file turns out longer
// (it grew, or has no size of its own).
class FileContent {
public:
    // False with errno set when a read fails.
    bool read(int fd, std::size_t expected_size) {
        block_ = PageBlock(expected_size);
        while (size_ < expected_size) {
            const ssize_t got = ::read(fd, block_.data() + size_, expected_size - size_);
            if (got == 0) return true;
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            size_ += static_cast<std::size_t>(got);
        }
        std::uint8_t chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got == 0) return true;
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (more_.empty()) more_.assign(block_.data(), block_.data() + size_);
            more_.insert(more_.end(), chunk, chunk + got);
        }
    }

    ByteReader bytes() const {
        return more_.empty() ? ByteReader(block_.data(), size_) : ByteReader(more_.data(), more_.size());
    }

private:
    PageBlock block_;
    std::size_t size_ = 0;
    Bytes more_;
};

}  // namespace

XMResult<XModule> XModule::parse(Bytes bytes) {
    return parse_data(ByteReader(bytes.data(), bytes.size()));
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
    FileContent content;
    if (!content.read(fd, metadata.st_size > 0 ? static_cast<std::size_t>(metadata.st_size) : 0)) {
        return XMReadError{path, error_reason(errno)};
    }
    auto parsed = parse_data(content.bytes());
    if (!parsed) return parsed.error();
    return std::move(parsed).value();
}

}  // namespace xm
