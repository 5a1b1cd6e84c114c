// What one sound channel of the player plays during one tick.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>

namespace acmetest {

// The TIA waveforms by waveform index (instrument number - 1).
inline constexpr std::array<std::string_view, 7> kWaveformSymbols{
    "SQUARE", "POLY9", "POLY4", "R1813", "POLY5", "POLY5_4", "R1813_POLY4"};

struct Sound {
    std::uint8_t volume = 0;    // TIA volume, 0 to 15
    std::uint8_t waveform = 0;  // waveform index
    std::uint16_t note = 0;     // the 16-bit note value from the note table

    bool operator==(const Sound&) const = default;
};

struct Tick {
    Sound channel[2];
    bool operator==(const Tick&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Sound& s) {
    return out << "{volume " << unsigned(s.volume) << ", " << kWaveformSymbols.at(s.waveform) << ", note $" << std::hex
               << s.note << std::dec << "}";
}
inline std::ostream& operator<<(std::ostream& out, const Tick& t) {
    return out << "[ch1 " << t.channel[0] << ", ch2 " << t.channel[1] << "]";
}

}  // namespace acmetest
