#include <algorithm>
#include <array>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

// Values that a packed cell's flag bits announce.
constexpr std::array<std::uint8_t, 32> kFieldCount = [] {
    std::array<std::uint8_t, 32> counts{};
    for (unsigned mask = 0; mask < 32; ++mask) {
        counts[mask] = static_cast<std::uint8_t>((mask & 1) + (mask >> 1 & 1) + (mask >> 2 & 1) + (mask >> 3 & 1) +
                                                 (mask >> 4 & 1));
    }
    return counts;
}();

// A pattern block whose header has been checked, its cells not yet walked.
struct PatternBlock {
    ByteReader header;
    ByteReader cells;  // the packed data; empty for a pattern stored without any
    std::size_t rows;
};

constexpr std::size_t kTempoWords = 4;  // a bit for each of 255 rows

// Room for the tracks of some patterns: each pattern with packed data has a
// word per cell, a row start per row and a tempo bit per row and channel, and
// its cells can't outnumber its packed bytes; each pattern has an array of
// tracks.
std::size_t track_space_bound(std::size_t packed_bytes, std::size_t patterns, unsigned channels) {
    constexpr std::size_t kMaxRows = 255;
    const std::size_t per_pattern = 2 * kMaxRows + alignof(std::uint16_t) +
                                    channels * 8 * kTempoWords + alignof(std::uint64_t) +
                                    channels * sizeof(XMTrack) + alignof(XMTrack);
    return 2 * packed_bytes + patterns * per_pattern;
}

}  // namespace

// Gives tracks their cells; XMTrack keeps this to the reader.
namespace detail {
struct TrackBinding {
    static void bind(XMTrack& track, std::shared_ptr<const void> memory, const std::uint16_t* words,
                     const std::uint16_t* row_starts, const std::uint8_t* data, const std::uint64_t* tempo_rows,
                     std::size_t rows) {
        static_assert(XMTrack::kTempoWords == kTempoWords);
        track.bind(XMTrack::Cells{std::move(memory), words, row_starts, data, tempo_rows,
                                  static_cast<std::uint16_t>(rows)});
    }
    static XMPattern pattern_in(const std::shared_ptr<Arena>& arena) { return XMPattern(arena.get(), arena); }
};
}  // namespace detail

namespace {

// Finds the cells of patterns and gives every track a word per row (see
// XMTrack), two patterns at a time, in an arena that also keeps the file's
// bytes. Where a cell ends depends on its first byte, so one pattern's cells
// make one long chain of dependent reads; two chains side by side keep the
// processor busy.
class PatternDecoder {
public:
    PatternDecoder(std::shared_ptr<Arena> arena, std::uint8_t channels) : arena_(std::move(arena)), channels_(channels) {}

    // The pattern of a block, with its tracks, but their cells not yet found.
    XMPattern pattern(const PatternBlock& block) const {
        XMPattern pattern = detail::TrackBinding::pattern_in(arena_);
        pattern.header = copy_of(block.header);
        pattern.tracks.resize(channels_);
        return pattern;
    }

    // Finds the cells of one or two patterns; false when a cell runs past
    // its block.
    bool decode(const PatternBlock& first, XMPattern& first_pattern, const PatternBlock* second,
                XMPattern* second_pattern) {
        // Two lanes by name rather than in an array, so that their state can
        // stay in registers.
        Lane a = lane(first);
        Lane b = second != nullptr ? lane(*second) : Lane{};
        while (a.cells_left != 0 && b.cells_left != 0) {
            if (!step(a) || !step(b)) return false;
        }
        while (a.cells_left != 0) {
            if (!step(a)) return false;
        }
        while (b.cells_left != 0) {
            if (!step(b)) return false;
        }
        bind(first, a, first_pattern);
        if (second != nullptr) bind(*second, b, *second_pattern);
        return true;
    }

private:
    struct Lane {
        const std::uint8_t* data = nullptr;  // the pattern's packed data
        const std::uint8_t* cell = nullptr;
        const std::uint8_t* end = nullptr;
        const std::uint8_t* row_start = nullptr;
        std::uint16_t* row_starts = nullptr;
        std::uint16_t* words = nullptr;       // channel by channel, a word per row
        std::uint16_t* slot = nullptr;        // the word of the next cell
        std::uint64_t* tempo_rows = nullptr;  // per channel kTempoWords words
        std::size_t cells_left = 0;
        std::size_t rows = 0;
        std::size_t row = 0;
        unsigned channel = 0;
    };

    Lane lane(const PatternBlock& block) {
        if (block.cells.size() == 0) return Lane{};
        const std::size_t rows = block.rows;
        auto* row_starts = reinterpret_cast<std::uint16_t*>(arena_->take(2 * rows * (channels_ + 1u), 2));
        if (row_starts == nullptr) throw std::bad_alloc();  // the bound says this can't happen
        std::uint16_t* words = row_starts + rows;
        const std::size_t tempo_words = channels_ * kTempoWords;
        auto* tempo_rows = reinterpret_cast<std::uint64_t*>(arena_->take(8 * tempo_words, alignof(std::uint64_t)));
        if (tempo_rows == nullptr) throw std::bad_alloc();
        std::fill(tempo_rows, tempo_rows + tempo_words, std::uint64_t{0});
        return Lane{block.cells.begin(), block.cells.begin(), block.cells.end(), block.cells.begin(), row_starts,
                    words, words, tempo_rows, rows * channels_, rows};
    }

    bool step(Lane& lane) const {
        const std::uint8_t* cell = lane.cell;
        if (cell == lane.end) return false;
        // Without a branch on the cell's form, as busy songs mix them: an
        // unpacked cell has all five fields.
        const unsigned packed = *cell >> 7;
        const unsigned mask = (*cell | (packed - 1u)) & 0x1Fu;
        const unsigned count = kFieldCount[mask];
        const std::uint8_t* const values = cell + packed;
        if (lane.end - values < static_cast<std::ptrdiff_t>(count)) return false;
        if (lane.channel == 0) {
            lane.row_start = cell;
            lane.row_starts[lane.row] = static_cast<std::uint16_t>(cell - lane.data);
        }
        // A row holds at most 255 cells of at most 5 bytes, so the distance
        // fits the word's 11 high bits.
        *lane.slot = static_cast<std::uint16_t>((values - lane.row_start) << 5 | mask);
        // Does the cell set the tempo? Without a branch, as busy songs mix
        // cells with and without effects; a cell without both effect fields
        // reads two zeros instead.
        static constexpr std::uint8_t kNoEffect[2] = {0, 0};
        const bool effect_and_param = (mask & 0x18u) == 0x18u;
        const std::uint8_t* effect = effect_and_param ? values + kFieldCount[mask & 0x07u] : kNoEffect;
        const bool sets_tempo = effect_and_param & (effect[0] == 0x0F) & (effect[1] < 0x20);
        lane.tempo_rows[lane.channel * kTempoWords + lane.row / 64] |= std::uint64_t{sets_tempo} << lane.row % 64;
        lane.cell = values + count;
        --lane.cells_left;
        lane.slot += lane.rows;
        if (++lane.channel == channels_) {
            lane.channel = 0;
            ++lane.row;
            lane.slot = lane.words + lane.row;
        }
        return true;
    }

    void bind(const PatternBlock& block, const Lane& lane, XMPattern& pattern) const {
        for (unsigned channel = 0; channel < channels_; ++channel) {
            const bool has_words = lane.words != nullptr;
            detail::TrackBinding::bind(pattern.tracks[channel], arena_,
                                       has_words ? lane.words + channel * block.rows : nullptr, lane.row_starts,
                                       lane.data, has_words ? lane.tempo_rows + channel * kTempoWords : nullptr,
                                       block.rows);
        }
    }

    std::shared_ptr<Arena> arena_;
    std::uint8_t channels_;
};

// Checks the pattern block at `position` and advances the position past it;
// the cells are left to the decoder.
XMResult<PatternBlock> locate_pattern(const ByteReader& data, std::uint64_t& position, std::uint8_t channels) {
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
    position += header_length + packed_size;
    return PatternBlock{*block->slice(0, header_length), *block->slice(header_length, packed_size), rows};
}

// Decodes consecutive pattern blocks into patterns whose tracks share one
// arena, which also keeps `file`; false when a cell runs past its block.
bool decode_patterns(const PatternBlock* blocks, std::size_t count, std::uint8_t channels,
                     const std::shared_ptr<const void>& file, XMPattern* patterns) {
    std::size_t packed_bytes = 0;
    for (std::size_t i = 0; i < count; ++i) packed_bytes += blocks[i].cells.size();
    PatternDecoder decoder(std::make_shared<Arena>(track_space_bound(packed_bytes, count, channels), file), channels);
    for (std::size_t i = 0; i < count; i += 2) {
        patterns[i] = decoder.pattern(blocks[i]);
        const bool pair = i + 1 < count;
        if (pair) patterns[i + 1] = decoder.pattern(blocks[i + 1]);
        if (!decoder.decode(blocks[i], patterns[i], pair ? &blocks[i + 1] : nullptr, pair ? &patterns[i + 1] : nullptr)) {
            return false;
        }
    }
    return true;
}

// Songs with more packed data than this are decoded on two threads, from
// the first and the second half of their pattern data; below it a thread
// costs more than it saves.
constexpr std::size_t kSplitBytes = std::size_t{1} << 20;

// Decodes every pattern block; false when a cell runs past its block.
bool decode_all_patterns(const std::vector<PatternBlock>& blocks, std::uint8_t channels,
                         const std::shared_ptr<const void>& file, XMPattern* patterns) {
    std::size_t total = 0;
    for (const PatternBlock& block : blocks) total += block.cells.size();
    std::size_t split = 0;
    for (std::size_t before = 0; split < blocks.size() && 2 * before < total; ++split) {
        before += blocks[split].cells.size();
    }
    if (total < kSplitBytes || split == 0 || split == blocks.size()) {
        return decode_patterns(blocks.data(), blocks.size(), channels, file, patterns);
    }
    bool second_ok = false;
    std::exception_ptr second_failure;
    auto second_half = [&] {
        try {
            second_ok = decode_patterns(blocks.data() + split, blocks.size() - split, channels, file, patterns + split);
        } catch (...) {
            second_failure = std::current_exception();
        }
    };
    std::optional<std::thread> helper;
    try {
        helper.emplace(second_half);
    } catch (const std::system_error&) {
        second_half();  // no thread to be had: one after the other
    }
    bool first_ok = false;
    std::exception_ptr first_failure;
    try {
        first_ok = decode_patterns(blocks.data(), split, channels, file, patterns);
    } catch (...) {
        first_failure = std::current_exception();
    }
    if (helper) helper->join();
    if (first_failure) std::rethrow_exception(first_failure);
    if (second_failure) std::rethrow_exception(second_failure);
    return first_ok && second_ok;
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

// What keeps the file's bytes for the module's tracks, asked for only when
// some pattern has cells; an error or a module without them needs nothing.
using FileKeeper = std::function<std::shared_ptr<const void>()>;

// Parses the bytes of a module file.
XMResult<XModule> parse_data(const ByteReader& data, const FileKeeper& keep_file) {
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
    std::vector<PatternBlock> blocks;
    for (unsigned p = 0; p < pattern_count; ++p) {
        auto block = locate_pattern(data, position, channels);
        if (!block) return block.error();
        blocks.push_back(*block);
    }
    module.patterns.resize(blocks.size());
    if (!blocks.empty() && !decode_all_patterns(blocks, channels, keep_file(), module.patterns.data())) {
        return XMParseError{kBadPattern};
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
    // Moving the bytes into a shared vector leaves them where they are.
    const ByteReader data(bytes.data(), bytes.size());
    return parse_data(data, [&bytes] { return std::make_shared<const Bytes>(std::move(bytes)); });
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
    auto content = std::make_shared<FileContent>();
    if (!content->read(fd, metadata.st_size > 0 ? static_cast<std::size_t>(metadata.st_size) : 0)) {
        return XMReadError{path, error_reason(errno)};
    }
    auto parsed = parse_data(content->bytes(), [&content] { return content; });
    if (!parsed) return parsed.error();
    return std::move(parsed).value();
}

}  // namespace xm
