#include "pattern_events.h"

#include "musicdata/limits.h"

namespace varnel {

namespace {

// Rows merge into the running event while neither channel's note, volume or
// instrument changes and the event stays within the longest an event can be.
std::vector<Event> build_events(const std::vector<ChannelRow> (&rows)[2], const std::vector<std::uint8_t>& tempos) {
    std::vector<Event> events;
    if (tempos.empty()) return events;
    events.push_back(Event{0, tempos[0], {rows[0][0], rows[1][0]}});
    for (std::size_t r = 1; r < tempos.size(); ++r) {
        Event& last = events.back();
        const bool joins = last.ticks + tempos[r] <= kMaxTicks && rows[0][r].sound == rows[0][r - 1].sound &&
                           rows[1][r].sound == rows[1][r - 1].sound;
        if (joins) {
            last.ticks += tempos[r];
        } else {
            events.push_back(Event{r, tempos[r], {rows[0][r], rows[1][r]}});
        }
    }
    return events;
}

}  // namespace

std::size_t pattern_rows(const xm::XModule& module, std::size_t pattern_index) {
    if (pattern_index >= module.patterns.size()) return kMissingPatternRows;
    return module.patterns[pattern_index].row_count() % (kMaxPatternRows + 1);
}

std::vector<Event> pattern_events(const xm::XModule& module, std::size_t pattern_index) {
    if (pattern_index >= module.patterns.size()) {
        // No note struck and nothing in force on any row.
        const std::vector<ChannelRow> empty(kMissingPatternRows, ChannelRow{});
        const std::vector<ChannelRow> rows[2] = {empty, empty};
        return build_events(rows, std::vector<std::uint8_t>(kMissingPatternRows, module.default_tempo()));
    }
    const xm::XMPattern& pattern = module.patterns[pattern_index];
    if (pattern_rows(module, pattern_index) == 0) return {};
    const std::vector<ChannelRow> rows[2] = {channel_rows(pattern.tracks[0]), channel_rows(pattern.tracks[1])};
    return build_events(rows, pattern.tempos(module.default_tempo()));
}

}  // namespace varnel
