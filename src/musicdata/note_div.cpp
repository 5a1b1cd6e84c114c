/*
 * Works out the 16-bit note values the player reads and hands out the 8-bit indexes that name
 * them. played_note applies the octave instrument's shift, note_frequency and note_value turn a
 * played note into a value, and out_of_range and highest_note use the PAL value to find each
 * instrument's top note. NoteDivMap gives indexes in first-use order, keyed by note and by the
 * first waveform sharing that div.
 */
#include "note_div.h"

#include <cmath>

#include "musicdata/waveforms.h"

namespace varnel {

std::uint8_t played_note(std::uint8_t note, std::uint8_t instrument) {
    if (note == 0 || note == kKeyOff) return 0;
    if (instrument == kOctaveInstrument) return static_cast<std::uint8_t>(note + 12);
    return note;
}

// IEEE double arithmetic in exactly this order; the tables depend on every
// rounding.
double note_frequency(std::uint8_t played) {
    if (played == 0 || played == kKeyOff) return 0.0;
    const auto exponent = static_cast<double>(static_cast<std::int8_t>(static_cast<std::uint8_t>(played - 96)));
    return std::pow(1.059463094359, exponent) * 3951.065;
}

std::uint16_t note_value(std::uint8_t note, std::uint16_t doubled_div, double rate) {
    const double frequency = (note_frequency(note) * 256.0) * 256.0;
    const double x = (static_cast<double>(doubled_div) * -0.5) * (frequency / rate) + 65536.0;
    const double r = std::round(x);
    // A high enough frequency times div drives x below 0; it is clamped to 0, which out_of_range
    // reads as unplayable.
    if (r < 0.0) return 0;
    if (r > 65535.0) return 65535;
    return static_cast<std::uint16_t>(r);
}

bool out_of_range(std::uint8_t played, std::uint8_t instrument) {
    return note_value(played, kWaveforms[instrument - 1u].doubled_div, kRatePal) == 0;
}

std::uint8_t highest_note(std::uint8_t instrument) {
    std::uint8_t note = kHighestTrackerNote;
    while (note > 1 && out_of_range(played_note(note, instrument), instrument)) --note;
    return note;
}

// The rest takes index 0, so real pitches start at 1 and share the remaining 255 places.
NoteDivMap::NoteDivMap() { entries_.push_back(Entry{0, 0, 0}); }

namespace {

// The first waveform with the same div, so that equal divs share entries.
std::size_t div_class(std::size_t waveform) {
    for (std::size_t w = 0; w < waveform; ++w) {
        if (kWaveforms[w].doubled_div == kWaveforms[waveform].doubled_div) return w;
    }
    return waveform;
}

}  // namespace

std::optional<std::uint8_t> NoteDivMap::note_index(std::uint8_t note, std::size_t waveform) {
    // A reference, so the assignments below record the outcome for this note and div class.
    std::uint16_t& number = entry_numbers_[note][div_class(waveform)];
    if (number == kRefused) return std::nullopt;
    if (number != 0) return entries_[number - 1u].index;
    if (entries_.size() >= kCapacity) {
        // Marking the pitch refused counts it once in refused_; later lookups return empty without
        // counting it again.
        number = kRefused;
        ++refused_;
        return std::nullopt;
    }
    const auto index = static_cast<std::uint8_t>(entries_.size());
    entries_.push_back(Entry{note, kWaveforms[waveform].doubled_div, index});
    // Stores position + 1 so that 0 keeps meaning unused.
    number = static_cast<std::uint16_t>(entries_.size());
    return index;
}

}  // namespace varnel
