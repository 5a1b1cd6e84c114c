// A pattern's events: runs of rows in which neither of the first two
// channels changes, each lasting 1 to 63 ticks.
#pragma once

#include <cstddef>
#include <vector>

#include "musicdata/channel_rows.h"
#include "result.h"
#include "xmreader/xmreader.h"

namespace varnel {

struct Event {
    std::size_t first_row;
    unsigned ticks;  // wide, so that a too long event can't wrap into a short one
    ChannelRow channel[2];
};

// The events of a pattern's block, or what stops the run before any of them
// is written.
Result<std::vector<Event>> pattern_events(const xm::XModule& module, std::size_t pattern_index);

}  // namespace varnel
