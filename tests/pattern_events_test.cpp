// The events of a large song are worked out on a second thread, ahead of the
// writer. They must be the very events, and the very errors, that working
// them out one pattern at a time gives, in the order of the list; and a run
// that stops early must not wait for the thread.
#include <gtest/gtest.h>

#include <random>

#include "musicdata/pattern_events.h"
#include "xm_writer.h"

using namespace xmtest;

namespace {

// Busy random patterns, and among them a pattern of 256 rows and one with an
// event of 0 ticks, both of which stop a run.
xm::XModule random_module(std::uint32_t seed) {
    std::mt19937 random(seed);
    Module m;
    m.channels = 4;
    m.tempo = 3;
    m.patterns.assign(30, Pattern{});
    for (Pattern& pattern : m.patterns) {
        pattern.rows = static_cast<std::uint16_t>(1 + random() % 80);
        for (int r = 0; r < pattern.rows; ++r) {
            for (int c = 0; c < m.channels; ++c) {
                if (random() % 3 != 0) continue;
                Cell cell = note(static_cast<std::uint8_t>(1 + random() % 96), static_cast<std::uint8_t>(random() % 8));
                if (random() % 4 == 0) cell = tempo(static_cast<std::uint8_t>(1 + random() % 31));
                pattern.at(r, c, cell);
            }
        }
    }
    m.patterns[7].rows = 256;
    m.patterns[19] = Pattern{};
    m.patterns[19].rows = 2;
    m.patterns[19].at(0, 3, tempo(0));  // an event of 0 ticks
    m.order.clear();
    for (std::uint8_t p = 0; p < 30; ++p) m.order.push_back(p);
    auto parsed = xm::XModule::parse(write_xm(m));
    EXPECT_TRUE(parsed.ok()) << parsed.error().why;
    return std::move(parsed).value();
}

void expect_same(const varnel::Result<std::vector<varnel::Event>>& got,
                 const varnel::Result<std::vector<varnel::Event>>& want) {
    ASSERT_EQ(got.ok(), want.ok());
    if (!want.ok()) {
        EXPECT_EQ(got.error().message, want.error().message);
        return;
    }
    ASSERT_EQ(got.value().size(), want.value().size());
    for (std::size_t i = 0; i < want.value().size(); ++i) {
        const varnel::Event& a = got.value()[i];
        const varnel::Event& b = want.value()[i];
        EXPECT_EQ(a.first_row, b.first_row) << "event " << i;
        EXPECT_EQ(a.ticks, b.ticks) << "event " << i;
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(a.channel[c].note_present, b.channel[c].note_present) << "event " << i;
            EXPECT_TRUE(a.channel[c].same_sound(b.channel[c])) << "event " << i;
        }
    }
}

TEST(EventPlanner, GivesWhatEachPatternGivesInTurnOnEitherThread) {
    const xm::XModule module = random_module(0x2600);
    ASSERT_FALSE(varnel::pattern_events(module, 7).ok());
    ASSERT_FALSE(varnel::pattern_events(module, 19).ok());
    // Patterns more than once and out of order, as a song's order list has them.
    std::vector<std::size_t> patterns;
    for (std::size_t k = 0; k < 90; ++k) patterns.push_back((k * 7) % module.patterns.size());
    for (std::size_t thread_cells : {std::size_t{0}, ~std::size_t{0}}) {
        SCOPED_TRACE(thread_cells == 0 ? "second thread" : "one thread");
        varnel::EventPlanner planner(module, patterns, thread_cells);
        for (std::size_t p : patterns) {
            SCOPED_TRACE("pattern " + std::to_string(p));
            expect_same(planner.next(), varnel::pattern_events(module, p));
        }
    }
}

TEST(EventPlanner, StoppingEarlyLeavesNoThreadBehind) {
    const xm::XModule module = random_module(0x2601);
    std::vector<std::size_t> patterns(200, 3);
    for (std::size_t taken : {0, 1, 9}) {
        varnel::EventPlanner planner(module, patterns, 0);
        for (std::size_t k = 0; k < taken; ++k) planner.next();
    }  // each planner stops its thread here, whether it was waiting for room or working
}

}  // namespace
