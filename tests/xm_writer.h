// Builds XM files in code, so that each test shows the bytes that matter.
// Every field has the value of an ordinary file unless the test sets it;
// the raw overrides make damaged files.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xmtest {

using Bytes = std::vector<std::uint8_t>;
using Byte = std::optional<std::uint8_t>;

struct Cell {
    Byte note, instrument, volume, effect, param;
    bool unpacked = false;  // all five bytes, absent ones as 0
};

inline Cell note(std::uint8_t n, Byte instrument = std::nullopt, Byte volume = std::nullopt) {
    return Cell{n, instrument, volume, std::nullopt, std::nullopt};
}
inline Cell effect(std::uint8_t number, std::uint8_t parameter) {
    return Cell{std::nullopt, std::nullopt, std::nullopt, number, parameter};
}
inline Cell tempo(std::uint8_t ticks) { return effect(0x0F, ticks); }

struct Pattern {
    std::uint16_t rows = 64;
    std::map<std::pair<int, int>, Cell> cells;  // (row, channel) -> cell; others empty (0x80)
    std::optional<std::uint32_t> header_length;  // default 9
    std::optional<std::uint16_t> packed_size;    // default: the encoded size
    std::optional<Bytes> data;                   // replaces the encoded cells

    Pattern& at(int row, int channel, Cell cell) {
        cells[{row, channel}] = cell;
        return *this;
    }
};

struct Sample {
    Bytes data;
    std::optional<std::uint32_t> length;  // default: data size
};

struct Instrument {
    std::optional<Bytes> block;  // the whole block as it stands; replaces the fields below
    std::vector<Sample> samples;
    std::optional<std::uint32_t> size;          // default: 263 with samples, 29 without
    std::optional<std::uint16_t> sample_count;  // default: samples.size()
};

struct Module {
    std::string id = "Extended Module: ";
    std::uint16_t version = 0x0104;
    std::uint32_t header_size = 276;
    std::uint16_t channels = 2;
    std::uint16_t tempo = 6;
    std::uint16_t bpm = 125;
    std::uint16_t restart = 0;  // restart position
    std::vector<std::uint8_t> order{0};
    std::optional<std::uint16_t> song_length;   // default: order.size()
    std::vector<Pattern> patterns{Pattern{}};
    std::optional<std::uint16_t> pattern_count;  // default: patterns.size()
    std::vector<Instrument> instruments;
    std::optional<std::uint16_t> instrument_count;  // default: instruments.size()
    Bytes trailer;                                  // appended after the last block
};

// Little-endian fields written over bytes already there (for damaged files).
void put16(Bytes& out, std::size_t at, std::uint16_t v);
void put32(Bytes& out, std::size_t at, std::uint32_t v);

Bytes encode_cells(const Pattern& pattern, int channels);
Bytes write_xm(const Module& module);

}  // namespace xmtest
