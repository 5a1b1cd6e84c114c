// xmreader: reads Extended Module (XM 1.04) files into memory.
//
// A module keeps the file's bytes in one block and reads everything in place:
// its headers and the samples' data are spans of those bytes, and a track
// notes for each row where its cell begins in the pattern's packed data.
// Values in the headers are read on demand by the header queries; the cell
// queries give the pattern entries their meaning. Nothing here knows what the
// module is used for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "xmreader/result.h"

namespace xm {

using Bytes = std::vector<std::uint8_t>;

// The reader's error: one complete message.
struct XMParseError {
    std::string why;

    // The form in which a failed query is shown: XMParseError { why: "..." }
    std::string diagnostic() const;

    bool operator==(const XMParseError&) const = default;
};

template <class T>
using XMResult = Result<T, XMParseError>;

// The bytes of a module file. The parts of the module read from them share
// them, and they never change.
class FileBuffer;
using SharedFile = std::shared_ptr<const FileBuffer>;

// Some bytes of a module file, read where they are: a header or a sample's
// data. A span keeps the file's bytes for as long as it lasts.
class ByteSpan {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    ByteSpan() = default;
    // `data` and the `size` bytes after it lie in `file`.
    ByteSpan(SharedFile file, const std::uint8_t* data, std::size_t size)
        : file_(std::move(file)), data_(data), size_(size) {}

    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }
    std::size_t size() const { return size_; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }
    bool operator==(const Bytes& bytes) const { return std::equal(begin(), end(), bytes.begin(), bytes.end()); }

private:
    SharedFile file_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The five entries of one row of a track, each absent or present with the
// file's byte.
struct XMCell {
    std::optional<std::uint8_t> note;
    std::optional<std::uint8_t> instrument;
    std::optional<std::uint8_t> volume;  // the volume column
    std::optional<std::uint8_t> effect;
    std::optional<std::uint8_t> effect_param;

    // The ticks per row that the cell sets: effect F with a parameter below
    // 0x20. From 0x20 on, F sets the BPM instead, which doesn't count here.
    std::optional<std::uint8_t> tempo() const {
        if (effect != 0x0F || !effect_param || *effect_param >= 0x20) return std::nullopt;
        return effect_param;
    }

    bool operator==(const XMCell&) const = default;
};

// What a channel has in force at a row: the latest note and instrument that
// its rows so far have set (0 before any), and the volume, 0 to 64.
struct XMInForce {
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 64;

    // Moves on to the next row, which holds `cell`. A volume-column value
    // 0x10 to 0x50 sets the volume; a note struck without one plays at full
    // volume.
    void take(const XMCell& cell);

    bool operator==(const XMInForce&) const = default;
};

// One channel of one pattern: a cell per row.
//
// The cells stay where the file has them, in the pattern's packed data; the
// track notes where each row's cell begins. A pattern stored without packed
// data has tracks whose rows are all empty.
class XMTrack {
public:
    XMTrack() = default;
    // `cell_starts` holds, for each of the `rows` rows, where its cell begins
    // in `packed`, or nothing when the pattern has no packed data.
    XMTrack(ByteSpan packed, std::vector<std::uint16_t> cell_starts, std::size_t rows)
        : packed_(std::move(packed)), cell_starts_(std::move(cell_starts)), rows_(rows) {}

    std::size_t rows() const { return rows_; }
    // The entries of a row; all absent in a row past the end.
    XMCell cell(std::size_t row) const;

    XMResult<void> validate_row(std::uint8_t row) const;
    XMResult<std::optional<std::uint8_t>> effect(std::uint8_t row) const;
    XMResult<std::optional<std::uint8_t>> effect_param(std::uint8_t row) const;
    XMResult<bool> note_present(std::uint8_t row) const;
    XMResult<std::uint8_t> note_in_force(std::uint8_t row) const;
    XMResult<std::uint8_t> instrument_in_force(std::uint8_t row) const;
    XMResult<std::uint8_t> volume_in_force(std::uint8_t row) const;

private:
    // Below rows().
    XMInForce in_force(std::size_t row) const;

    ByteSpan packed_;
    std::vector<std::uint16_t> cell_starts_;
    std::size_t rows_ = 0;
};

class XModule;

struct XMPattern {
    ByteSpan header;
    std::vector<XMTrack> tracks;

    XMPattern() = default;
    // `row_tempos` holds, for each row, the tempo that a cell there sets, the
    // highest channel's where several do.
    XMPattern(ByteSpan header, std::vector<XMTrack> tracks, std::vector<std::optional<std::uint8_t>> row_tempos)
        : header(std::move(header)), tracks(std::move(tracks)), row_tempos_(std::move(row_tempos)) {}

    std::uint16_t row_count() const;
    // Ticks per row in force at a row: the latest tempo that a cell sets at
    // or before the row on any channel, the highest channel winning within a
    // row; the module's default tempo otherwise.
    XMResult<std::uint8_t> tempo(const XModule& module, std::uint8_t row) const;
    // The same for every row at once.
    std::vector<std::uint8_t> tempos(std::uint8_t default_tempo) const;

private:
    std::vector<std::optional<std::uint8_t>> row_tempos_;
};

// How a sample plays, as its header says: the loop, the volume, the tuning
// and the type (loop kind in bits 0 and 1; bit 4 set for 16-bit frames).
struct XMSampleSettings {
    std::uint32_t loop_start = 0;
    std::uint32_t loop_length = 0;
    std::uint8_t volume = 0;
    std::int8_t finetune = 0;
    std::uint8_t type = 0;
    std::int8_t relative_note = 0;

    bool operator==(const XMSampleSettings&) const = default;
};

struct XMSample {
    ByteSpan header;
    ByteSpan data;  // each frame stored as its difference from the one before

    XMSampleSettings settings() const;
};

struct XMInstrument {
    ByteSpan header;
    std::vector<XMSample> samples;
};

// A failing read of an input file that was already opened. Unlike a parse
// error, it says nothing about the file's content.
struct XMReadError {
    std::string why;
};

// Why XModule::load gave no module. Failing to open the file or to read its
// metadata is a parse error.
using XMLoadError = std::variant<XMParseError, XMReadError>;

class XModule {
public:
    ByteSpan header;
    std::vector<XMPattern> patterns;
    std::vector<XMInstrument> instruments;

    static XMResult<XModule> parse(Bytes data);
    static Result<XModule, XMLoadError> load(const std::string& path);

    Bytes sequence() const;
    std::uint8_t channel_count() const;
    std::uint8_t pattern_count() const;
    std::uint8_t instrument_count() const;
    std::uint8_t default_tempo() const;
    std::uint8_t default_bpm() const;
    // The order-list entry at which a tracker goes on after the song's end.
    std::uint16_t restart_position() const;
};

// A short lower-case description of a failed system call's errno value, such
// as "entity not found" or "permission denied", for the messages about files.
std::string error_reason(int error);

}  // namespace xm
