// What a song should sound like on the player, worked out from the module's
// rows: the note, instrument and volume in force on channels 1 and 2 and the
// tempo of each row, turned into what the TIA plays tick by tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <xmreader/xmreader.h>

#include "sound.h"

namespace acmetest {

inline constexpr double kPalRate = 13426.860438292964;
inline constexpr double kNtscRate = 13550.461694614496;

// The 16-bit value the player loads for a note number on a waveform with the
// given doubled divider, on a machine with the given rate constant.
std::uint16_t note_value(std::uint8_t note, std::uint16_t doubled_div, double rate);

struct ExpectedTick {
    Tick tick;
    std::size_t order_position;
    std::size_t pattern;
    unsigned row;
};

// Every tick of the song, playing the order list once. Throws when a query
// of the module fails.
std::vector<ExpectedTick> expected_song(const xm::XModule& module, double rate);

// One line of the stream: a run of rows in which neither channel's note,
// instrument or volume changes, at most 63 ticks long. A channel gets an
// entry at the first event of a pattern, where a note is struck, and where
// what is in force changed; otherwise it is flagged unchanged.
struct ExpectedEvent {
    std::size_t order_position;
    std::size_t pattern;
    unsigned first_row;
    unsigned ticks;
    bool entry[2];
};

std::vector<ExpectedEvent> expected_events(const xm::XModule& module);

}  // namespace acmetest
