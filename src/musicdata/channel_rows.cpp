/*
 * Walks a track once, letting one XMInForce take each cell, so row r copies what rows 0 to r left
 * in force.
 */
#include "channel_rows.h"

namespace varnel {

std::vector<ChannelRow> channel_rows(const xm::XMTrack& track) {
    std::vector<ChannelRow> rows;
    rows.reserve(track.rows());
    xm::XMInForce in_force;
    for (std::size_t r = 0; r < track.rows(); ++r) {
        const xm::XMCell cell = track.cell(r);
        in_force.take(cell);
        rows.push_back(ChannelRow{cell.note.has_value(), in_force});
    }
    return rows;
}

}  // namespace varnel
