#include "channel_rows.h"

namespace varnel {

namespace {

// Bits of XMCell::fields.
constexpr unsigned kNote = 0x01;
constexpr unsigned kInstrument = 0x02;
constexpr unsigned kVolume = 0x04;

}  // namespace

std::vector<ChannelRow> channel_rows(const xm::XMTrack& track) {
    std::vector<ChannelRow> rows;
    rows.reserve(track.rows());
    ChannelRow state{false, 0, 64, 0};
    for (std::size_t r = 0; r < track.rows(); ++r) {
        const xm::XMCell cell = track.cell(r);
        state.note_present = (cell.fields & kNote) != 0;
        if (state.note_present) state.note = cell.note;
        if ((cell.fields & kInstrument) != 0) state.instrument = cell.instrument;
        if ((cell.fields & kVolume) != 0 && cell.volume >= 0x10 && cell.volume <= 0x50) {
            state.volume = static_cast<std::uint8_t>(cell.volume - 0x10);
        } else if (state.note_present) {
            state.volume = 64;
        }
        rows.push_back(state);
    }
    return rows;
}

std::vector<std::uint8_t> row_tempos(const xm::XMPattern& pattern, std::uint8_t default_tempo) {
    const std::size_t count = pattern.tracks.empty() ? 0 : pattern.tracks.front().rows();
    const std::size_t channels = pattern.tracks.size();
    std::vector<std::uint8_t> tempos(count);
    std::vector<std::uint64_t> sets(channels);  // per channel, the rows of 64 that set a tempo
    std::uint8_t tempo = default_tempo;
    for (std::size_t first = 0; first < count; first += 64) {
        std::uint64_t any = 0;
        for (std::size_t c = 0; c < channels; ++c) any |= sets[c] = pattern.tracks[c].tempo_rows(first);
        for (std::size_t i = 0; i < 64 && first + i < count; ++i) {
            if ((any >> i & 1) != 0) {
                // On a row with several, the highest channel wins.
                std::size_t c = channels - 1;
                while ((sets[c] >> i & 1) == 0) --c;
                tempo = pattern.tracks[c].cell(first + i).effect_param;
            }
            tempos[first + i] = tempo;
        }
    }
    return tempos;
}

}  // namespace varnel
