// xmreader: reads Extended Module (XM 1.04) files into memory.
//
// The module keeps its headers as the raw bytes of the file, and the file's
// packed pattern data, which one XMTrack per channel and pattern reads.
// Values in the headers are read on demand by the header queries; the cell
// queries give the pattern entries their meaning. Nothing here knows what
// the module is used for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace xm {

using Bytes = std::vector<std::uint8_t>;

// The reader's error: one complete message.
struct XMParseError {
    std::string why;

    // The form in which a failed query is shown: XMParseError { why: "..." }
    std::string diagnostic() const;

    bool operator==(const XMParseError&) const = default;
};

// Either a value or an XMParseError.
template <class T>
class XMResult {
public:
    XMResult(T value) : state_(std::move(value)) {}
    XMResult(XMParseError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    const XMParseError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, XMParseError> state_;
};

// Success or an XMParseError.
template <>
class XMResult<void> {
public:
    XMResult() = default;
    XMResult(XMParseError error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const XMParseError& error() const { return *error_; }

private:
    std::optional<XMParseError> error_;
};

struct XMTrack;
namespace detail {
struct TrackBinding;
}

// One column of a track: an optional byte per row. A column belongs to its
// track and can't be copied out of it.
class XMColumn {
public:
    XMColumn(const XMColumn&) = delete;
    XMColumn& operator=(const XMColumn&) = delete;

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // A row past the end has no entry.
    bool present(std::size_t row) const;
    // The stored byte; 0 for an absent entry.
    std::uint8_t value(std::size_t row) const { return present(row) ? stored(row) : 0; }
    std::optional<std::uint8_t> operator[](std::size_t row) const {
        if (!present(row)) return std::nullopt;
        return stored(row);
    }

private:
    friend struct XMTrack;
    XMColumn(const XMTrack* track, std::uint8_t field) : track_(track), field_(field) {}

    std::uint8_t stored(std::size_t row) const;

    const XMTrack* track_;
    std::uint8_t field_;
};

// The entries of one cell at once, for those who read them all; an absent
// entry reads 0.
struct XMCell {
    unsigned fields = 0;  // which are present: bit 0 note, 1 instrument, 2 volume, 3 effect, 4 effect parameter
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t effect = 0;
    std::uint8_t effect_param = 0;

    bool operator==(const XMCell&) const = default;
};

// One channel of one pattern: five parallel columns with one entry per row.
//
// The entries stay where the file has them, in the pattern's packed data,
// which the module keeps. A track adds a 16-bit word per row: its low five
// bits say which fields are present (bit 0 note, 1 instrument, 2 volume,
// 3 effect, 4 effect parameter), its high bits where the cell's first value
// lies from the start of its row; and the rows at which it sets the tempo.
// The pattern has where each row starts. A pattern stored without packed
// data has tracks without words.
struct XMTrack {
    XMColumn notes{this, 0};
    XMColumn instruments{this, 1};
    XMColumn volumes{this, 2};
    XMColumn effects{this, 3};
    XMColumn effect_params{this, 4};

    XMTrack() = default;
    XMTrack(const XMTrack& other) : cells_(other.cells_) {}
    XMTrack(XMTrack&& other) noexcept { take(other); }
    XMTrack& operator=(const XMTrack& other) {
        if (this != &other) cells_ = other.cells_;
        return *this;
    }
    XMTrack& operator=(XMTrack&& other) noexcept {
        if (this != &other) take(other);
        return *this;
    }
    ~XMTrack() = default;

    std::size_t rows() const { return cells_.rows; }
    // Which columns have an entry at a row (below rows()), one bit each:
    // bit 0 notes, 1 instruments, 2 volumes, 3 effects, 4 effect_params.
    unsigned present_fields(std::size_t row) const {
        return row < cells_.rows && cells_.words != nullptr ? word(row) & 0x1Fu : 0;
    }
    // The entries at a row; none at a row past the end.
    XMCell cell(std::size_t row) const {
        XMCell cell;
        cell.fields = present_fields(row);
        if (cell.fields == 0) return cell;
        const std::uint8_t* values = cells_.data + cells_.row_starts[row] + (word(row) >> 5);
        // Without a branch per field, as busy songs mix them: an absent
        // entry reads the first value, which is there, and drops it.
        auto entry = [&](unsigned field) {
            const unsigned present = cell.fields >> field & 1u;
            const std::uint8_t value = values[present * kBits[cell.fields & ((1u << field) - 1u)]];
            return static_cast<std::uint8_t>(value & (0u - present));
        };
        cell.note = entry(0);
        cell.instrument = entry(1);
        cell.volume = entry(2);
        cell.effect = entry(3);
        cell.effect_param = entry(4);
        return cell;
    }
    // The rows from `first` to first + 63 (those below rows()) at which every
    // column named in `fields` (bits as above) has an entry: bit i for row
    // first + i. Finds the few rows of interest in a busy track quickly.
    std::uint64_t rows_with_fields(unsigned fields, std::size_t first) const;
    // The rows from `first` to first + 63 (those below rows()) at which this
    // track sets the tempo, as XMPattern::tempo counts it: effect 0x0F with
    // a parameter below 0x20. Bit i for row first + i.
    std::uint64_t tempo_rows(std::size_t first) const;

    XMResult<void> validate_row(std::uint8_t row) const;
    XMResult<std::optional<std::uint8_t>> effect(std::uint8_t row) const;
    XMResult<std::optional<std::uint8_t>> effect_param(std::uint8_t row) const;
    XMResult<bool> note_present(std::uint8_t row) const;
    XMResult<std::uint8_t> note_in_force(std::uint8_t row) const;
    XMResult<std::uint8_t> instrument_in_force(std::uint8_t row) const;
    XMResult<std::uint8_t> volume_in_force(std::uint8_t row) const;

private:
    friend class XMColumn;
    friend struct detail::TrackBinding;

    // Where a track's entries are: its words (none when the pattern has no
    // packed data), the pattern's row starts and packed data, and what keeps
    // them, shared with copies of the track.
    struct Cells {
        std::shared_ptr<const void> memory;
        const std::uint16_t* words = nullptr;
        const std::uint16_t* row_starts = nullptr;
        const std::uint8_t* data = nullptr;
        const std::uint64_t* tempo_rows = nullptr;  // kTempoWords words, a bit per row
        std::uint16_t rows = 0;
    };

    void bind(Cells cells) { cells_ = std::move(cells); }
    // Leaves `other` empty.
    void take(XMTrack& other) noexcept { cells_ = std::exchange(other.cells_, Cells{}); }

    unsigned word(std::size_t row) const { return cells_.words[row]; }

    // How many values come before a field, given the fields present below it:
    // a cell stores the values of its present fields in field order.
    static constexpr std::uint8_t kBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

    static constexpr std::size_t kTempoWords = 4;  // 255 rows at most

    Cells cells_;
};

inline std::size_t XMColumn::size() const { return track_->rows(); }

inline bool XMColumn::present(std::size_t row) const { return (track_->present_fields(row) >> field_ & 1u) != 0; }

inline std::uint8_t XMColumn::stored(std::size_t row) const {
    const unsigned w = track_->word(row);
    const XMTrack::Cells& cells = track_->cells_;
    return cells.data[cells.row_starts[row] + (w >> 5) + XMTrack::kBits[w & ((1u << field_) - 1u)]];
}

class XModule;

struct XMPattern {
private:
    // Where `tracks` lives, if not the heap. First, so that it goes last.
    std::shared_ptr<const void> memory_;

public:
    Bytes header;
    // The tracks of a module that the reader built live in the module's own
    // memory, which the pattern keeps; a copy of the pattern takes the heap.
    std::pmr::vector<XMTrack> tracks;

    XMPattern() = default;
    XMPattern(const XMPattern&) = default;
    XMPattern(XMPattern&&) noexcept = default;
    XMPattern& operator=(const XMPattern& other) {
        if (this != &other) {
            header = other.header;
            replace_tracks(std::pmr::vector<XMTrack>(other.tracks), nullptr);
        }
        return *this;
    }
    XMPattern& operator=(XMPattern&& other) noexcept {
        if (this != &other) {
            header = std::move(other.header);
            replace_tracks(std::move(other.tracks), std::move(other.memory_));
        }
        return *this;
    }
    ~XMPattern() = default;

    std::uint16_t row_count() const;
    // Ticks per row in force at a row: the latest qualifying tempo effect
    // (0x0F below 0x20) at or before the row on any channel, the highest
    // channel winning within a row; the module's default tempo otherwise.
    XMResult<std::uint8_t> tempo(const XModule& module, std::uint8_t row) const;

private:
    friend struct detail::TrackBinding;
    XMPattern(std::pmr::memory_resource* memory, std::shared_ptr<const void> keep)
        : memory_(std::move(keep)), tracks(memory) {}

    // Tracks keep the memory they live in: the old ones go while theirs is
    // still there, the new ones come with their own.
    void replace_tracks(std::pmr::vector<XMTrack>&& replacement, std::shared_ptr<const void> memory) noexcept {
        std::destroy_at(&tracks);
        std::construct_at(&tracks, std::move(replacement));
        memory_ = std::move(memory);
    }
};

struct XMSample {
    Bytes header;
    Bytes data;
};

struct XMInstrument {
    Bytes header;
    std::vector<XMSample> samples;
};

// A failing read of an input file that was already opened. Unlike a parse
// error, it says nothing about the file's content.
struct XMReadError {
    std::string path;
    std::string reason;

    std::string message() const { return "Couldn't read " + path + ": " + reason; }
};

class XMLoadResult;

class XModule {
public:
    Bytes header;
    std::vector<XMPattern> patterns;
    std::vector<XMInstrument> instruments;

    static XMResult<XModule> parse(Bytes data);
    static XMLoadResult load(const std::string& path);

    Bytes sequence() const;
    std::uint8_t channel_count() const;
    std::uint8_t pattern_count() const;
    std::uint8_t instrument_count() const;
    std::uint8_t default_tempo() const;
    std::uint8_t default_bpm() const;
};

// What XModule::load gives: a module, a parse error (including failures to
// open the file or read its metadata), or a read error after opening.
class XMLoadResult {
public:
    XMLoadResult(XModule module) : state_(std::move(module)) {}
    XMLoadResult(XMParseError error) : state_(std::move(error)) {}
    XMLoadResult(XMReadError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    const XModule& value() const& { return std::get<0>(state_); }
    XModule&& value() && { return std::get<0>(std::move(state_)); }
    const XMParseError* parse_error() const { return std::get_if<1>(&state_); }
    const XMReadError* read_error() const { return std::get_if<2>(&state_); }
    // The message of whichever error this holds.
    std::string error_message() const;

private:
    std::variant<XModule, XMParseError, XMReadError> state_;
};

// A short lower-case description of a failed system call's errno value, such
// as "entity not found" or "permission denied".
std::string error_reason(int error);

// Little-endian reads at fixed offsets of stored bytes; the caller makes sure
// the bytes are there (a missing byte reads as 0).
std::uint16_t read_u16(const Bytes& bytes, std::size_t offset);
std::uint32_t read_u32(const Bytes& bytes, std::size_t offset);

}  // namespace xm
