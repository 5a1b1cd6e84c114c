// Pitches and their note indexes. The player looks a channel's 16-bit note
// value up by an 8-bit note index; the note_div map hands those indexes out
// in order of first use, one per pitch (played note, doubled div).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "musicdata/limits.h"
#include "musicdata/waveforms.h"

namespace varnel {

// Rate constants of the note value: they stand in the ratio of the NTSC and
// PAL machines' CPU clocks.
inline constexpr double kRateNtsc = 13550.461694614496;
inline constexpr double kRatePal = 13426.860438292964;

// The note column's key-off (a note's release in the tracker).
inline constexpr std::uint8_t kKeyOff = 97;

// The note that sounds: 0 for no note or key-off, one octave up on
// instrument 2, in 8-bit arithmetic.
std::uint8_t played_note(std::uint8_t note, std::uint8_t instrument);

// The frequency, in Hz, of a played note: B-7 (96) sounds at 3951.065 Hz
// and each semitone is 1.059463094359 times the one below, the difference
// taken as a signed byte; 0 for no note or key-off.
double note_frequency(std::uint8_t played);

// 65536 - 65536 * div * frequency / rate, rounded and limited to 16 bits.
std::uint16_t note_value(std::uint8_t note, std::uint16_t doubled_div, double rate);

// Whether instrument 1 to 7 can't play the note (its PAL value is 0).
bool out_of_range(std::uint8_t played, std::uint8_t instrument);

// B-7, the highest note a tracker writes.
inline constexpr std::uint8_t kHighestTrackerNote = 96;

// The highest note, as written, that instrument 1 to 7 can play.
std::uint8_t highest_note(std::uint8_t instrument);

class NoteDivMap {
public:
    struct Entry {
        std::uint8_t note;
        std::uint16_t doubled_div;
        std::uint8_t index;
    };
    static constexpr std::size_t kCapacity = kMaxPitches;

    // Holds the rest entry (0, 0) with index 0.
    NoteDivMap();

    // The index of the note on a waveform, added on first use; empty when a
    // new pitch finds no room.
    std::optional<std::uint8_t> note_index(std::uint8_t note, std::size_t waveform);

    // All entries, in note index order.
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    // The entries and the pitches that found no room, each counted once.
    std::size_t pitches() const { return entries_.size() + refused_; }

private:
    std::vector<Entry> entries_;
    // Per note and waveform: 1 + the entry's position, 0 when not yet used,
    // kRefused when it found no room. Waveforms with equal divs share their
    // number.
    static constexpr std::uint16_t kRefused = 0xFFFF;
    std::array<std::array<std::uint16_t, kWaveforms.size()>, 256> entry_numbers_{};
    std::size_t refused_ = 0;
};

}  // namespace varnel
