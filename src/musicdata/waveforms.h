// The seven TIA waveforms that instrument numbers 1 to 7 select, with their
// constants. Waveform index = instrument number - 1.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace varnel {

struct Waveform {
    std::string_view symbol;    // the name in "def.h" and in the pattern stream
    std::uint16_t doubled_div;  // twice the divider that scales its note values
    unsigned player_bytes;      // what the player needs for it in the size budget
};

inline constexpr std::array<Waveform, 7> kWaveforms{{
    {"SQUARE", 4, 4},
    {"POLY9", 4, 67},
    {"POLY4", 15, 5},
    {"R1813", 31, 7},
    {"POLY5", 31, 7},
    {"POLY5_4", 465, 62},
    {"R1813_POLY4", 465, 62},
}};

// Instrument 2 (POLY9) plays one octave above its notes.
inline constexpr std::uint8_t kOctaveInstrument = 2;

}  // namespace varnel
