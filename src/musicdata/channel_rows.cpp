#include "channel_rows.h"

namespace varnel {

std::vector<ChannelRow> channel_rows(const xm::XMTrack& track) {
    std::vector<ChannelRow> rows;
    rows.reserve(track.rows());
    ChannelRow state{false, 0, 64, 0};
    for (std::size_t r = 0; r < track.rows(); ++r) {
        state.note_present = track.notes.present(r);
        if (state.note_present) state.note = track.notes.value(r);
        if (track.instruments.present(r)) state.instrument = track.instruments.value(r);
        const auto volume = track.volumes[r];
        if (volume && *volume >= 0x10 && *volume <= 0x50) {
            state.volume = static_cast<std::uint8_t>(*volume - 0x10);
        } else if (state.note_present) {
            state.volume = 64;
        }
        rows.push_back(state);
    }
    return rows;
}

std::vector<std::uint8_t> row_tempos(const xm::XMPattern& pattern, std::uint8_t default_tempo) {
    const std::size_t count = pattern.tracks.empty() ? 0 : pattern.tracks.front().rows();
    std::vector<std::uint8_t> tempos(count, default_tempo);
    std::uint8_t tempo = default_tempo;
    for (std::size_t r = 0; r < count; ++r) {
        // Within a row the highest channel with a tempo effect wins.
        for (const xm::XMTrack& track : pattern.tracks) {
            if (track.effects[r] == std::optional<std::uint8_t>(0x0F)) {
                const auto param = track.effect_params[r];
                if (param && *param < 0x20) tempo = *param;
            }
        }
        tempos[r] = tempo;
    }
    return tempos;
}

}  // namespace varnel
