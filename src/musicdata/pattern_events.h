// A pattern's events: runs of rows in which neither of the first two
// channels changes, each as long as the rows it takes, up to the longest an
// event can be.
#pragma once

#include <cstddef>
#include <vector>

#include "musicdata/channel_rows.h"
#include "xmreader/xmreader.h"

namespace varnel {

struct Event {
    std::size_t first_row;
    unsigned ticks;  // wide, so that a too long event can't wrap into a short one
    ChannelRow channel[2];
};

// A pattern that the order list names but the file doesn't store plays as an
// empty pattern of this many rows, as trackers play it.
inline constexpr std::size_t kMissingPatternRows = 64;

// The rows the pattern plays: those its tracks hold (none for a pattern of 0
// rows or of too many), or 64 for a pattern that the file doesn't store.
std::size_t pattern_rows(const xm::XModule& module, std::size_t pattern_index);

// The events of a pattern's block, in row order; none for a pattern without
// rows. An event may last fewer or more ticks than the player can take; the
// encoder finds those.
std::vector<Event> pattern_events(const xm::XModule& module, std::size_t pattern_index);

}  // namespace varnel
