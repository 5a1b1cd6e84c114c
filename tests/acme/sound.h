// What one sound channel of the player plays during one tick.
#pragma once

#include <cstdint>
#include <ostream>

#include "musicdata/waveforms.h"

namespace acmetest {

struct Sound {
    std::uint8_t volume = 0;    // TIA volume, 0 to 15
    std::uint8_t waveform = 0;  // waveform index (instrument number - 1)
    std::uint16_t note = 0;     // the 16-bit note value from the note table

    bool operator==(const Sound&) const = default;
};

struct Tick {
    Sound channel[2];
    bool operator==(const Tick&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Sound& s) {
    return out << "{volume " << unsigned(s.volume) << ", " << varnel::kWaveforms.at(s.waveform).symbol << ", note $"
               << std::hex << s.note << std::dec << "}";
}
inline std::ostream& operator<<(std::ostream& out, const Tick& t) {
    return out << "[ch1 " << t.channel[0] << ", ch2 " << t.channel[1] << "]";
}

}  // namespace acmetest
