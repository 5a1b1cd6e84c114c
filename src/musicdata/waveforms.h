// The seven TIA waveforms that instrument numbers 1 to 7 select, with their
// constants. Waveform index = instrument number - 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnel {

struct Waveform {
    std::string_view symbol;    // the name in "def.h" and in the pattern stream
    std::uint16_t doubled_div;  // twice the divider that scales its note values
    unsigned steps;             // its period, in steps of the waveform
    unsigned player_bytes;      // what the size report counts for it
};

inline constexpr std::array<Waveform, 7> kWaveforms{{
    {"SQUARE", 4, 2, 4},
    {"POLY9", 4, 511, 67},
    {"POLY4", 15, 15, 5},
    {"R1813", 31, 31, 7},
    {"POLY5", 31, 31, 7},
    {"POLY5_4", 465, 465, 62},
    {"R1813_POLY4", 465, 465, 62},
}};

// Instrument 2 (POLY9) plays one octave above its notes.
inline constexpr std::uint8_t kOctaveInstrument = 2;

// One period of a waveform, as the player plays it from a note's start: the
// TIA's own bit pattern for that waveform, one bit (0 or 1) per step.
std::vector<std::uint8_t> waveform_bits(std::size_t waveform);

}  // namespace varnel
