// xmreader: reads Extended Module (XM 1.04) files into memory.
//
// The module keeps its headers as the raw bytes of the file and decodes only
// the packed pattern data, into one XMTrack per channel and pattern. Values in
// the headers are read on demand by the header queries; the cell queries give
// the pattern entries their meaning. Nothing here knows what the module is
// used for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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

// One column of a track: an optional byte per row. The values and a presence
// bit set share one buffer, allocated on the first present entry, so a column
// (or a whole empty pattern) without entries costs only the object itself.
class XMColumn {
public:
    XMColumn() = default;
    explicit XMColumn(std::size_t rows) : rows_(static_cast<std::uint16_t>(rows)) {}
    XMColumn(XMColumn&&) noexcept = default;
    XMColumn& operator=(XMColumn&&) noexcept = default;

    std::size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    bool present(std::size_t row) const {
        return data_ && (data_[rows_ + (row >> 3)] >> (row & 7) & 1) != 0;
    }
    // The stored byte; 0 for an absent entry.
    std::uint8_t value(std::size_t row) const { return present(row) ? data_[row] : 0; }
    std::optional<std::uint8_t> operator[](std::size_t row) const {
        if (!present(row)) return std::nullopt;
        return data_[row];
    }

    // Makes the entry of a row (below size()) present with a value.
    void set(std::size_t row, std::uint8_t value) {
        if (!data_) allocate();
        data_[row] = value;
        data_[rows_ + (row >> 3)] |= static_cast<std::uint8_t>(1u << (row & 7));
    }

private:
    std::uint16_t rows_ = 0;
    std::unique_ptr<std::uint8_t[]> data_;  // rows_ values, then the presence bits
    void allocate();
};

// One channel of one pattern: five parallel columns with one entry per row.
struct XMTrack {
    XMColumn notes;
    XMColumn instruments;
    XMColumn volumes;
    XMColumn effects;
    XMColumn effect_params;

    std::size_t rows() const { return notes.size(); }

    XMResult<void> validate_row(std::uint8_t row) const;
    XMResult<std::optional<std::uint8_t>> effect(std::uint8_t row) const;
    XMResult<std::optional<std::uint8_t>> effect_param(std::uint8_t row) const;
    XMResult<bool> note_present(std::uint8_t row) const;
    XMResult<std::uint8_t> note_in_force(std::uint8_t row) const;
    XMResult<std::uint8_t> instrument_in_force(std::uint8_t row) const;
    XMResult<std::uint8_t> volume_in_force(std::uint8_t row) const;
};

class XModule;

struct XMPattern {
    Bytes header;
    std::vector<XMTrack> tracks;

    std::uint16_t row_count() const;
    // Ticks per row in force at a row: the latest qualifying tempo effect
    // (0x0F below 0x20) at or before the row on any channel, the highest
    // channel winning within a row; the module's default tempo otherwise.
    XMResult<std::uint8_t> tempo(const XModule& module, std::uint8_t row) const;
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
