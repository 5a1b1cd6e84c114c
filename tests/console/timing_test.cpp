// Time on the console: the RIOT timer as instructions read it, WSYNC's
// wait for the next line, and the cycles of TIA writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "console.h"
#include "program.h"

namespace {

using varnel::console::Console;
using consoletest::Program;

// lda #value; sta write (4 cycles, the write in the last); `delay` cycles;
// then the read instruction, whose last cycle reads: k = 4 + delay (5 + delay
// for a read that crosses a page) cycles after the write.
struct TimerCase {
    const char* name;
    std::uint16_t write;
    std::uint8_t value;
    unsigned delay;
    std::uint8_t expected;
    std::vector<std::uint8_t> read = {0xad, 0x84, 0x02};  // lda INTIM
    std::uint8_t x = 0;
};

void PrintTo(const TimerCase& c, std::ostream* out) { *out << c.name; }

class Timer : public testing::TestWithParam<TimerCase> {};

TEST_P(Timer, ReadsTheCountOfItsCycle)
{
    const TimerCase& c = GetParam();
    Program program;
    program.bytes({0xa2, c.x, 0xa9, c.value, 0x8d, static_cast<std::uint8_t>(c.write & 0xff),
                   static_cast<std::uint8_t>(c.write >> 8)});
    program.delay(c.delay);
    for (const std::uint8_t byte : c.read) program.bytes({byte});
    const std::uint16_t end = program.here();
    Console console(program.image());
    ASSERT_TRUE(consoletest::run_to(console, end));
    EXPECT_EQ(console.a(), c.expected);
}

const TimerCase kTimerCases[] = {
    // 1 cycle: N - k, modulo 256.
    {"tim1t_right_after", 0x0294, 100, 0, 96},
    {"tim1t_three_cycles_later", 0x0294, 100, 3, 93},
    {"tim1t_past_zero", 0x0294, 3, 0, 0xff},
    {"tim1t_round_again", 0x0294, 3, 253, 2},
    // 8 cycles: counts at k = 1, 9, 17 (0 -> $ff), then once a cycle.
    {"tim8t_after_first_count", 0x0295, 2, 4, 1},
    {"tim8t_second_count", 0x0295, 2, 5, 0},
    {"tim8t_zero_for_a_whole_interval", 0x0295, 2, 12, 0},
    {"tim8t_past_zero", 0x0295, 2, 13, 0xff},
    {"tim8t_then_once_a_cycle", 0x0295, 2, 14, 0xfe},
    {"tim64t_zero_until_65", 0x0296, 1, 60, 0},
    {"tim64t_past_zero", 0x0296, 1, 61, 0xff},
    {"t1024t_before_second_count", 0x0297, 2, 1020, 1},
    {"t1024t_second_count", 0x0297, 2, 1021, 0},
    {"t1024t_past_zero", 0x0297, 2, 2045, 0xff},
    // Only A12, A9, A7, A4, A2 (and A0-A1 for the interval) select a timer
    // write; A12, A9, A7, A2 and A0 clear select INTIM.
    {"mirrors", 0x0e94, 100, 0, 96, {0xad, 0xa4, 0x02}},
    // lda $02ff,x reads $0384 in its 5th cycle.
    {"read_crossing_a_page_reads_in_its_last_cycle", 0x0294, 100, 0, 95, {0xbd, 0xff, 0x02}, 0x85},
};
INSTANTIATE_TEST_SUITE_P(Intervals, Timer, testing::ValuesIn(kTimerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `delay` cycles from reset, then sta WSYNC (3 cycles, the write in the
// last: cycle delay + 2): the next instruction starts on the first line
// boundary after the write.
class Wsync : public testing::TestWithParam<std::tuple<unsigned, std::uint64_t>> {};

TEST_P(Wsync, TheNextInstructionStartsOnTheNextLine)
{
    const auto [delay, expected] = GetParam();
    Program program;
    program.delay(delay).bytes({0x85, 0x02});
    const std::uint16_t next = program.here();
    program.bytes({0xea});
    Console console(program.image());
    ASSERT_TRUE(consoletest::run_to(console, next));
    EXPECT_EQ(console.cycle(), expected);
}

INSTANTIATE_TEST_SUITE_P(WriteCycles, Wsync,
                         testing::Values(std::tuple{0u, 76u}, std::tuple{72u, 76u}, std::tuple{73u, 76u},
                                         std::tuple{74u, 152u}, std::tuple{150u, 228u}));

TEST(WsyncHold, IsAStepOfItsOwnAfterTheWrite)
{
    Program program;
    program.bytes({0x85, 0x02, 0xea});  // sta WSYNC; nop
    Console console(program.image());
    ASSERT_TRUE(console.step());
    EXPECT_EQ(console.cycle(), 3u);
    EXPECT_EQ(console.pc(), 0xf002);
    EXPECT_TRUE(console.held());
    ASSERT_TRUE(console.step());
    EXPECT_EQ(console.cycle(), 76u);
    EXPECT_EQ(console.pc(), 0xf002);
    EXPECT_FALSE(console.held());
    ASSERT_TRUE(console.step());
    EXPECT_EQ(console.cycle(), 78u);
}

struct TiaWrite {
    std::uint64_t cycle;
    std::uint8_t reg;
    std::uint8_t value;
    bool operator==(const TiaWrite&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TiaWrite& w)
{
    return out << "{" << w.cycle << ", $" << std::hex << +w.reg << ", $" << +w.value << std::dec << "}";
}

std::vector<TiaWrite> record_tia_writes(Console& console, std::uint16_t until)
{
    std::vector<TiaWrite> writes;
    console.on_tia_write = [&](std::uint64_t cycle, std::uint8_t reg, std::uint8_t value) {
        writes.push_back({cycle, reg, value});
    };
    consoletest::run_to(console, until);
    return writes;
}

TEST(TiaWrites, AreReportedWithTheirCyclesThroughEveryMirror)
{
    Program program;
    program.bytes({0xa9, 0x0f});        // lda #$0f      0-1
    program.bytes({0x85, 0x19});        // sta AUDV0     2-4
    program.bytes({0x85, 0x5a});        // sta $5a       5-7: AUDV1
    program.bytes({0x8d, 0x19, 0x01});  // sta $0119     8-11: AUDV0
    program.bytes({0x85, 0x80});        // sta $80       12-14: RAM
    program.bytes({0x8d, 0x94, 0x02});  // sta TIM1T     15-18: RIOT
    program.bytes({0xe6, 0x19});        // inc AUDV0     19-23: reads 0, writes it back, then 1
    program.bytes({0x8d, 0x19, 0x10});  // sta $1019     24-27: the cartridge
    const std::uint16_t end = program.here();
    Console console(program.image());
    const std::vector<TiaWrite> expected = {
        {4, 0x19, 0x0f}, {7, 0x1a, 0x0f}, {11, 0x19, 0x0f}, {22, 0x19, 0x00}, {23, 0x19, 0x01}};
    EXPECT_EQ(record_tia_writes(console, end), expected);
    EXPECT_EQ(console.cycle(), 28u);
}

// With S at $03, JSR pushes its return address onto $0103 and $0102, the
// TIA's RSYNC and WSYNC: the wait holds JSR's last cycle (a read) until
// the line starts.
TEST(TiaWrites, PushesOntoWsyncHoldTheRestOfTheInstruction)
{
    Program program;
    program.bytes({0xa2, 0x03, 0x9a});        // ldx #3; txs     0-3
    program.bytes({0x20, 0x00, 0xf1});        // jsr $f100       4-9, pushes in 7 and 8
    program.at(0xf100).bytes({0xea});
    Console console(program.image());
    const std::vector<TiaWrite> expected = {{7, 0x03, 0xf0}, {8, 0x02, 0x05}};
    EXPECT_EQ(record_tia_writes(console, 0xf100), expected);
    EXPECT_EQ(console.cycle(), 77u);
}

}  // namespace
