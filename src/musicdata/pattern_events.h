// A pattern's events: runs of rows in which neither of the first two
// channels changes, each lasting 1 to 63 ticks. For a large song they are
// worked out on a second thread, ahead of the text that is written from them.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <optional>
#include <semaphore>
#include <thread>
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

// Gives the events of the listed patterns in their order. A second thread
// works them out a few patterns ahead when the patterns have at least
// `thread_cells` cells between them; a small song is not worth a thread.
class EventPlanner {
public:
    static constexpr std::size_t kThreadCells = std::size_t{1} << 18;

    EventPlanner(const xm::XModule& module, const std::vector<std::size_t>& patterns,
                 std::size_t thread_cells = kThreadCells);
    EventPlanner(const EventPlanner&) = delete;
    EventPlanner& operator=(const EventPlanner&) = delete;
    // Stops the thread, whether or not every pattern was taken.
    ~EventPlanner();

    // The events of the next pattern in turn.
    Result<std::vector<Event>> next();

private:
    static constexpr std::size_t kAhead = 8;

    struct Slot {
        std::optional<Result<std::vector<Event>>> events;
        std::exception_ptr failure;
    };

    void work();

    const xm::XModule& module_;
    const std::vector<std::size_t>& patterns_;
    std::size_t taken_ = 0;
    Slot slots_[kAhead];
    std::counting_semaphore<> free_{kAhead};
    std::counting_semaphore<> filled_{0};
    std::atomic<bool> stop_{false};
    std::thread worker_;  // none for a small song
};

}  // namespace varnel
