// The pitch the cartridge plays, for the kit's tuning to be measured
// against.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "musicdata/note_div.h"
#include "musicdata/waveforms.h"

namespace kittest {

// How many times a second the cartridge plays one whole period of the
// instrument's waveform for a written note: the waveform steps div times
// the played note's frequency a second, A-4 (note 58) being 440 Hz.
inline double cartridge_repetition_rate(std::uint8_t note, std::uint8_t instrument) {
    const varnel::Waveform& waveform = varnel::kWaveforms.at(instrument - 1u);
    const double frequency = 440.0 * std::pow(2.0, (varnel::played_note(note, instrument) - 58) / 12.0);
    return waveform.doubled_div / 2.0 * frequency / waveform.steps;
}

// The bottom, middle and top of the instrument's range.
inline std::array<std::uint8_t, 3> range_notes(std::uint8_t instrument) {
    const std::uint8_t top = varnel::highest_note(instrument);
    return {1, static_cast<std::uint8_t>((1 + top) / 2), top};
}

inline double cents(double frequency, double reference) { return 1200.0 * std::log2(frequency / reference); }

}  // namespace kittest
