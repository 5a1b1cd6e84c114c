// Where the fields that the reader uses lie in an XM file, and how a pattern
// cell is stored. Every number is little-endian and unsigned.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace xm::format {

// The module header, at the start of the file.
inline constexpr std::string_view kId = "Extended Module: ";
inline constexpr std::size_t kVersion = 58;     // 0x04, 0x01
inline constexpr std::size_t kHeaderSize = 60;  // 32 bits, counting from here
inline constexpr std::size_t kSongLength = 64;  // 16 bits
inline constexpr std::size_t kRestart = 66;     // 16 bits: where the song goes on after its end
// The counts and defaults are 16-bit fields, of which only the low byte counts.
inline constexpr std::size_t kChannels = 68;
inline constexpr std::size_t kPatterns = 70;
inline constexpr std::size_t kInstruments = 72;
inline constexpr std::size_t kTempo = 76;
inline constexpr std::size_t kBpm = 78;
inline constexpr std::size_t kOrder = 80;  // a byte per song position
inline constexpr std::size_t kMinFileBytes = 64;

// A pattern block: its header, then its packed data.
inline constexpr std::size_t kPatternHeaderLength = 0;  // 32 bits
inline constexpr std::size_t kPatternRows = 5;          // 16 bits; the low byte counts
inline constexpr std::size_t kPatternPackedSize = 7;    // 16 bits
inline constexpr std::size_t kPatternFixedBytes = 9;

// An instrument block: its header, its sample headers, then the samples' data.
inline constexpr std::size_t kInstrumentSize = 0;  // 32 bits
inline constexpr std::size_t kSampleCount = 27;    // 16 bits; the low byte counts
inline constexpr std::size_t kInstrumentFixedBytes = 29;
inline constexpr std::size_t kSampleHeaderBytes = 40;
// The sample header's fields.
inline constexpr std::size_t kSampleLength = 0;      // 32 bits
inline constexpr std::size_t kSampleLoopStart = 4;   // 32 bits
inline constexpr std::size_t kSampleLoopLength = 8;  // 32 bits
inline constexpr std::size_t kSampleVolume = 12;
inline constexpr std::size_t kSampleFinetune = 13;  // signed
inline constexpr std::size_t kSampleType = 14;
inline constexpr std::size_t kSampleRelativeNote = 16;  // signed

// A cell whose first byte has bit 7 set is packed: bits 0 to 4 say which of
// note, instrument, volume, effect and effect parameter follow, a byte each
// in that order. Any other first byte is the note of an unpacked cell, which
// has all five.
constexpr unsigned cell_fields(std::uint8_t first) { return (first & 0x80) != 0 ? first & 0x1Fu : 0x1Fu; }
inline constexpr unsigned kEffectAndParam = 0x18;

// The bytes that a cell takes, by its first byte.
inline constexpr std::array<std::uint8_t, 256> kCellLength = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (unsigned first = 0; first < 256; ++first) {
        const unsigned fields = cell_fields(static_cast<std::uint8_t>(first));
        lengths[first] = static_cast<std::uint8_t>((first >> 7) + std::popcount(fields));
    }
    return lengths;
}();

}  // namespace xm::format
