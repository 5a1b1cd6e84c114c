#include "channel_rows.h"

#include <bit>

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
    // The tempo that each row sets, if any; channel by channel, so that on a
    // row with several the highest channel wins.
    constexpr unsigned kNone = 0x100;
    std::vector<unsigned> set(count, kNone);
    for (const xm::XMTrack& track : pattern.tracks) {
        // Rows that have both an effect and a parameter; in busy songs they
        // come in no predictable order, so they are gathered first.
        for (std::size_t first = 0; first < count; first += 64) {
            constexpr unsigned kEffectAndParam = 0x18;
            for (std::uint64_t rows = track.rows_with_fields(kEffectAndParam, first); rows != 0; rows &= rows - 1) {
                const std::size_t r = first + static_cast<std::size_t>(std::countr_zero(rows));
                const std::uint8_t param = track.effect_params.value(r);
                if (track.effects.value(r) == 0x0F && param < 0x20) set[r] = param;
            }
        }
    }
    std::vector<std::uint8_t> tempos(count);
    std::uint8_t tempo = default_tempo;
    for (std::size_t r = 0; r < count; ++r) {
        if (set[r] != kNone) tempo = static_cast<std::uint8_t>(set[r]);
        tempos[r] = tempo;
    }
    return tempos;
}

}  // namespace varnel
