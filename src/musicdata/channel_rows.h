// What each row of a channel holds in force, worked out in one forward pass:
// the values of the cell queries (note presence, and the note, volume and
// instrument in force) for every row at once.
#pragma once

#include <vector>

#include "xmreader/xmreader.h"

namespace varnel {

struct ChannelRow {
    bool note_present;
    xm::XMInForce sound;
};

std::vector<ChannelRow> channel_rows(const xm::XMTrack& track);

}  // namespace varnel
