#include "pattern_events.h"

#include <system_error>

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
        const bool joins = last.ticks + tempos[r] <= kMaxTicks && rows[0][r].same_sound(rows[0][r - 1]) &&
                           rows[1][r].same_sound(rows[1][r - 1]);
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
    return build_events(pattern_index, rows, row_tempos(pattern, module.default_tempo()));
}

EventPlanner::EventPlanner(const xm::XModule& module, const std::vector<std::size_t>& patterns,
                           std::size_t thread_cells)
    : module_(module), patterns_(patterns) {
    std::size_t cells = 0;
    for (std::size_t p : patterns) cells += module.patterns[p].row_count() * std::size_t{module.channel_count()};
    if (patterns.empty() || cells < thread_cells) return;
    try {
        worker_ = std::thread([this] { work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the events are worked out as they are needed.
    }
}

EventPlanner::~EventPlanner() {
    if (!worker_.joinable()) return;
    stop_ = true;
    free_.release();  // in case the worker waits for room
    worker_.join();
}

Result<std::vector<Event>> EventPlanner::next() {
    const std::size_t pattern_index = patterns_[taken_];
    if (!worker_.joinable()) {
        ++taken_;
        return pattern_events(module_, pattern_index);
    }
    filled_.acquire();
    Slot& slot = slots_[taken_++ % kAhead];
    if (slot.failure) std::rethrow_exception(slot.failure);
    Result<std::vector<Event>> events = std::move(*slot.events);
    slot.events.reset();
    free_.release();
    return events;
}

void EventPlanner::work() {
    for (std::size_t i = 0; i < patterns_.size(); ++i) {
        free_.acquire();
        if (stop_) return;
        Slot& slot = slots_[i % kAhead];
        try {
            slot.events = pattern_events(module_, patterns_[i]);
        } catch (...) {
            slot.failure = std::current_exception();
        }
        filled_.release();
    }
}

}  // namespace varnel
