#include "pattern_events.h"

#include "text.h"

namespace varnel {

namespace {

constexpr unsigned kMaxTicks = 63;

// Rows merge into the running event while neither channel's note, volume or
// instrument changes and the event stays within 63 ticks.
Result<std::vector<Event>> build_events(std::size_t pattern_index, const std::vector<ChannelRow> (&rows)[2],
                                        const std::vector<std::uint8_t>& tempos) {
    auto closed = [&](const Event& event) -> Status {
        if (event.ticks >= 1 && event.ticks <= kMaxTicks) return {};
        return Fatal{"Pattern " + hex0x(pattern_index) + ", row " + hex0x(event.first_row) + ": event of " +
                     dec(event.ticks) + " ticks is outside 1 to 63."};
    };
    std::vector<Event> events;
    events.push_back(Event{0, tempos[0], {rows[0][0], rows[1][0]}});
    for (std::size_t r = 1; r < tempos.size(); ++r) {
        Event& last = events.back();
        const bool joins = last.ticks + tempos[r] <= kMaxTicks && rows[0][r].sound == rows[0][r - 1].sound &&
                           rows[1][r].sound == rows[1][r - 1].sound;
        if (joins) {
            last.ticks += tempos[r];
            continue;
        }
        if (auto valid = closed(last); !valid) return valid.error();
        events.push_back(Event{r, tempos[r], {rows[0][r], rows[1][r]}});
    }
    if (auto valid = closed(events.back()); !valid) return valid.error();
    return events;
}

}  // namespace

Result<std::vector<Event>> pattern_events(const xm::XModule& module, std::size_t pattern_index) {
    const xm::XMPattern& pattern = module.patterns[pattern_index];
    if ((pattern.row_count() & 0xFF) == 0) {
        return Fatal{"Pattern " + hex0x(pattern_index) + " has no rows (patterns of 256 rows are not supported)."};
    }
    const std::vector<ChannelRow> rows[2] = {channel_rows(pattern.tracks[0]), channel_rows(pattern.tracks[1])};
    return build_events(pattern_index, rows, pattern.tempos(module.default_tempo()));
}

}  // namespace varnel
