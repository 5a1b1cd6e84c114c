// What each row of a pattern holds in force, worked out in one forward pass.
// These are the values of the cell queries (note, volume and instrument in
// force, note presence, tempo) for every row at once: a value in force
// carries forward until a row replaces it, which the queries find by looking
// back.
#pragma once

#include <cstdint>
#include <vector>

#include "xmreader/xmreader.h"

namespace varnel {

struct ChannelRow {
    bool note_present;
    std::uint8_t note;        // note_in_force
    std::uint8_t volume;      // volume_in_force, 0 to 64
    std::uint8_t instrument;  // instrument_in_force

    bool same_sound(const ChannelRow& other) const {
        return note == other.note && volume == other.volume && instrument == other.instrument;
    }
};

std::vector<ChannelRow> channel_rows(const xm::XMTrack& track);

// The tempo in force at each row, over the effects of all channels.
std::vector<std::uint8_t> row_tempos(const xm::XMPattern& pattern, std::uint8_t default_tempo);

}  // namespace varnel
