// The CPU: each documented instruction's effect and cycle count, one at a
// time from set-up registers and memory; faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "console.h"
#include "program.h"

namespace {

using varnel::console::Console;
using consoletest::Program;

// Masks for the bits of P, from C at bit 0 to N at bit 7; every case keeps U set in the P values
// it gives, before and after.
constexpr std::uint8_t C = 0x01, Z = 0x02, I = 0x04, D = 0x08, B = 0x10, U = 0x20, V = 0x40, N = 0x80;

// Fields a case leaves out take these defaults, so an `after` of {.p = U | Z} also expects A, X
// and Y to be 0 and S to be $fd, the value reset gives.
struct Registers {
    std::uint8_t a = 0, x = 0, y = 0, s = 0xfd, p = U;
};

// One instruction run by itself: its bytes at `at`, the registers and RAM before and after, and
// the exact number of cycles its single step takes.
struct Case {
    const char* name;
    std::vector<std::uint8_t> code;
    Registers before;
    Registers after;
    unsigned cycles;
    // RAM addresses are one byte, matching console.ram(); set_up writes them with zero-page
    // stores.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> ram_before = {};   // address, value
    std::vector<std::pair<std::uint8_t, std::uint8_t>> ram_after = {};
    // Cartridge bytes by full address; Program::poke keeps only the low 12 bits, so $f834 and
    // $3834 reach the same byte of the image.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> rom = {};
    std::uint16_t at = 0xf200;
    int next = -1;  // PC after it; -1: the instruction's next byte
};

// The hook gtest uses to print a parameter, so a failing case is shown by its name instead of a
// dump of its fields.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Sets up RAM, then S, then pushes P, loads A, X, Y and pulls P (last, as
// the loads change flags), then jumps to the case's instruction. The push
// leaves P in RAM at S.
Program set_up(const Case& c)
{
    Program program;
    // lda #value; sta address for each byte, done before the registers are set because it changes
    // A and the flags.
    for (const auto& [address, value] : c.ram_before) program.bytes({0xa9, value, 0x85, address});
    // ldx #s; txs sets S, then lda #p; pha pushes P at $0100 + S, leaving S one lower.
    program.bytes({0xa2, c.before.s, 0x9a, 0xa9, c.before.p, 0x48});
    // The plp at the end pulls that pushed P back, restoring S to the case's value and replacing
    // whatever flags the three loads set.
    program.bytes({0xa9, c.before.a, 0xa2, c.before.x, 0xa0, c.before.y, 0x28});
    // jmp to the case's address, low byte first; for the default $f200 the bytes are $00, $f2.
    program.bytes({0x4c, static_cast<std::uint8_t>(c.at & 0xff), static_cast<std::uint8_t>(c.at >> 8)});
    program.at(c.at);
    for (const std::uint8_t byte : c.code) program.bytes({byte});
    // Poked after the code, so where a rom address overlaps the program, the case's byte is the
    // one that stays.
    for (const auto& [address, value] : c.rom) program.poke(address, value);
    return program;
}

// One fixture for all the tables below; each INSTANTIATE_TEST_SUITE_P supplies a table of Case.
class Instruction : public testing::TestWithParam<Case> {};

TEST_P(Instruction, HasItsEffectInItsCycles)
{
    const Case& c = GetParam();
    Console console(set_up(c).image());
    // run_to steps through the set-up code until the instruction at c.at is next, so the cycle
    // count below starts at the instruction itself.
    ASSERT_TRUE(consoletest::run_to(console, c.at));
    const std::uint64_t start = console.cycle();
    // Exactly one step, the case's instruction; a fault ends the test here with the console's
    // message.
    ASSERT_TRUE(console.step()) << console.fault();

    EXPECT_EQ(console.cycle() - start, c.cycles);
    // With next at -1 the expected PC is the byte after the instruction: at $f200 with two code
    // bytes, $f202.
    const int next = c.next >= 0 ? c.next : c.at + static_cast<int>(c.code.size());
    EXPECT_EQ(console.pc(), next);
    // All registers are compared in full, so every bit of P, U and B included, must match the
    // case.
    EXPECT_EQ(console.a(), c.after.a);
    EXPECT_EQ(console.x(), c.after.x);
    EXPECT_EQ(console.y(), c.after.y);
    EXPECT_EQ(console.s(), c.after.s);
    EXPECT_EQ(console.p(), c.after.p);
    // Only the RAM bytes listed in ram_after are checked; the failing address is printed in hex.
    for (const auto& [address, value] : c.ram_after) EXPECT_EQ(console.ram(address), value) << "RAM $" << std::hex << +address;
}

// Indexed reads take one more cycle when the address crosses a page: $f8ff + X = 1 gives $f900 and
// 5 cycles instead of 4, and ($86),y with pointer $f8f8 plus $10 reaches $f908 in 6.
const Case kLoads[] = {
    {"lda_immediate_zero", {0xa9, 0x00}, {.a = 5}, {.p = U | Z}, 2},
    {"lda_immediate_negative", {0xa9, 0x80}, {.p = U | Z}, {.a = 0x80, .p = U | N}, 2},
    {"lda_zero_page", {0xa5, 0x90}, {}, {.a = 0x11}, 3, {{0x90, 0x11}}},
    // $f0 + $a0 stays in page zero, without a page-crossing cycle.
    {"lda_zero_page_x_wraps", {0xb5, 0xf0}, {.x = 0xa0}, {.a = 0x22, .x = 0xa0}, 4, {{0x90, 0x22}}},
    {"ldx_zero_page_y", {0xb6, 0x80}, {.y = 5}, {.x = 0x33, .y = 5}, 4, {{0x85, 0x33}}},
    {"ldy_zero_page_x", {0xb4, 0x80}, {.x = 6}, {.x = 6, .y = 0x34}, 4, {{0x86, 0x34}}},
    {"lda_absolute", {0xad, 0x34, 0xf8}, {}, {.a = 0x44}, 4, {}, {}, {{0xf834, 0x44}}},
    {"lda_absolute_x", {0xbd, 0x00, 0xf8}, {.x = 0xff}, {.a = 0x55, .x = 0xff}, 4, {}, {}, {{0xf8ff, 0x55}}},
    {"lda_absolute_x_crossing", {0xbd, 0xff, 0xf8}, {.x = 1}, {.a = 0x66, .x = 1}, 5, {}, {}, {{0xf900, 0x66}}},
    {"lda_absolute_y_crossing", {0xb9, 0xf0, 0xf8}, {.y = 0x20}, {.a = 0x67, .y = 0x20}, 5, {}, {}, {{0xf910, 0x67}}},
    {"ldx_absolute_y_crossing", {0xbe, 0x80, 0xf8}, {.y = 0x80}, {.x = 0x68, .y = 0x80}, 5, {}, {}, {{0xf900, 0x68}}},
    {"ldy_absolute_x_crossing", {0xbc, 0x80, 0xf8}, {.x = 0x81}, {.x = 0x81, .y = 0x69}, 5, {}, {}, {{0xf901, 0x69}}},
    {"lda_indirect_x", {0xa1, 0x80}, {.x = 4}, {.a = 0x77, .x = 4}, 6, {{0x84, 0x10}, {0x85, 0xf8}}, {}, {{0xf810, 0x77}}},
    {"lda_indirect_y", {0xb1, 0x86}, {.y = 0x10}, {.a = 0x78, .y = 0x10}, 5, {{0x86, 0x00}, {0x87, 0xf8}}, {},
     {{0xf810, 0x78}}},
    {"lda_indirect_y_crossing", {0xb1, 0x86}, {.y = 0x10}, {.a = 0x79, .y = 0x10}, 6, {{0x86, 0xf8}, {0x87, 0xf8}},
     {}, {{0xf908, 0x79}}},
    {"cmp_absolute_x_crossing", {0xdd, 0xff, 0xf8}, {.a = 5, .x = 1}, {.a = 5, .x = 1, .p = U | Z | C}, 5, {}, {},
     {{0xf900, 5}}},
    {"eor_absolute_y_crossing", {0x59, 0xff, 0xf8}, {.a = 0x0f, .y = 1}, {.a = 0xff, .y = 1, .p = U | N}, 5, {}, {},
     {{0xf900, 0xf0}}},
    // The 2600's decoding: page 1 is RAM from $0180, A12 selects the cartridge.
    {"lda_page_one_is_ram", {0xad, 0xc0, 0x01}, {}, {.a = 0x42}, 4, {{0xc0, 0x42}}},
    {"lda_cartridge_mirror", {0xad, 0x34, 0x38}, {}, {.a = 0x99, .p = U | N}, 4, {}, {}, {{0xf834, 0x99}}},
};
// The name generator turns Case::name into the test name, so names must be unique within a table
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Loads, Instruction, testing::ValuesIn(kLoads),
                         [](const auto& info) { return std::string(info.param.name); });

// Stores and read-modify-writes take their long count, crossing or not.
const Case kStores[] = {
    {"sta_zero_page_x", {0x95, 0x80}, {.a = 1, .x = 2}, {.a = 1, .x = 2}, 4, {}, {{0x82, 1}}},
    {"stx_zero_page_y", {0x96, 0x80}, {.x = 2, .y = 3}, {.x = 2, .y = 3}, 4, {}, {{0x83, 2}}},
    {"sty_absolute", {0x8c, 0x84, 0x00}, {.y = 3}, {.y = 3}, 4, {}, {{0x84, 3}}},
    {"sta_absolute_x", {0x9d, 0x80, 0x00}, {.a = 4, .x = 1}, {.a = 4, .x = 1}, 5, {}, {{0x81, 4}}},
    {"sta_absolute_x_crossing_into_page_one", {0x9d, 0xff, 0x00}, {.a = 5, .x = 0x81}, {.a = 5, .x = 0x81}, 5, {},
     {{0x80, 5}}},
    {"sta_absolute_y", {0x99, 0x80, 0x00}, {.a = 6, .y = 2}, {.a = 6, .y = 2}, 5, {}, {{0x82, 6}}},
    {"sta_indirect_x", {0x81, 0x80}, {.a = 7, .x = 4}, {.a = 7, .x = 4}, 6, {{0x84, 0x90}, {0x85, 0x00}}, {{0x90, 7}}},
    {"sta_indirect_y_crossing", {0x91, 0x86}, {.a = 8, .y = 0x91}, {.a = 8, .y = 0x91}, 6,
     {{0x86, 0xff}, {0x87, 0x00}}, {{0x90, 8}}},
    {"inc_absolute_x_crossing", {0xfe, 0xff, 0x00}, {.x = 0x91}, {.x = 0x91, .p = U | N}, 7, {{0x90, 0x7f}},
     {{0x90, 0x80}}},
    {"dec_absolute_x", {0xde, 0x80, 0x00}, {.x = 0x10}, {.x = 0x10, .p = U | Z}, 7, {{0x90, 1}}, {{0x90, 0}}},
    {"dec_zero_page", {0xc6, 0x90}, {}, {.p = U | N}, 5, {{0x90, 0}}, {{0x90, 0xff}}},
    {"inc_zero_page_x", {0xf6, 0x80}, {.x = 0x10}, {.x = 0x10}, 6, {{0x90, 0x41}}, {{0x90, 0x42}}},
    {"asl_absolute", {0x0e, 0x90, 0x00}, {}, {.p = U | C}, 6, {{0x90, 0x81}}, {{0x90, 0x02}}},
    {"lsr_zero_page_x", {0x56, 0x80}, {.x = 0x10}, {.x = 0x10, .p = U | Z | C}, 6, {{0x90, 0x01}}, {{0x90, 0}}},
    {"rol_zero_page_carry_in", {0x26, 0x90}, {.p = U | C}, {.p = U | C}, 5, {{0x90, 0x80}}, {{0x90, 0x01}}},
    {"ror_absolute_x_carry_in", {0x7e, 0x80, 0x00}, {.x = 0x10, .p = U | C}, {.x = 0x10, .p = U | N}, 7,
     {{0x90, 0x02}}, {{0x90, 0x81}}},
    {"asl_accumulator", {0x0a}, {.a = 0x80}, {.p = U | Z | C}, 2},
    {"lsr_accumulator", {0x4a}, {.a = 0x81, .p = U | N}, {.a = 0x40, .p = U | C}, 2},
    {"rol_accumulator", {0x2a}, {.a = 0x40, .p = U | C}, {.a = 0x81, .p = U | N}, 2},
    {"ror_accumulator", {0x6a}, {.a = 0x01, .p = U | C}, {.a = 0x80, .p = U | N | C}, 2},
};
// In the stores above, a crossing address lands in page one's RAM half: $00ff + $81 = $0180 is RAM
// $80, and $00ff + $91 = $0190 is RAM $90, written through sta ($86),y and inc $00ff,x alike.
INSTANTIATE_TEST_SUITE_P(Stores, Instruction, testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

// Binary ADC and SBC: V is set when the signed result doesn't fit.
const Case kArithmetic[] = {
    {"adc_positive_overflow", {0x69, 0x50}, {.a = 0x50}, {.a = 0xa0, .p = U | N | V}, 2},
    {"adc_negative_overflow", {0x69, 0x90}, {.a = 0xd0}, {.a = 0x60, .p = U | V | C}, 2},
    {"adc_carry_in_to_zero", {0x69, 0x00}, {.a = 0xff, .p = U | C}, {.p = U | Z | C}, 2},
    {"adc_carry_in_overflows", {0x69, 0x00}, {.a = 0x7f, .p = U | C}, {.a = 0x80, .p = U | N | V}, 2},
    {"adc_zero_page", {0x65, 0x90}, {.a = 0x10, .p = U | C}, {.a = 0x31}, 3, {{0x90, 0x20}}},
    {"sbc_borrow_and_overflow", {0xe9, 0xb0}, {.a = 0x50, .p = U | C}, {.a = 0xa0, .p = U | N | V}, 2},
    {"sbc_overflow_no_borrow", {0xe9, 0x70}, {.a = 0xd0, .p = U | C}, {.a = 0x60, .p = U | V | C}, 2},
    {"sbc_borrow_in", {0xe9, 0x01}, {.a = 0x00}, {.a = 0xfe, .p = U | N}, 2},
    {"sbc_equal", {0xe9, 0x05}, {.a = 0x05, .p = U | C}, {.p = U | Z | C}, 2},
    {"sbc_indirect_y", {0xf1, 0x86}, {.a = 0x10, .y = 1, .p = U | C}, {.a = 0x0f, .y = 1, .p = U | C}, 5,
     {{0x86, 0x00}, {0x87, 0xf8}}, {}, {{0xf801, 1}}},
    {"cmp_less", {0xc9, 0x20}, {.a = 0x10}, {.a = 0x10, .p = U | N}, 2},
    {"cpx_greater", {0xe0, 0x20}, {.x = 0x30}, {.x = 0x30, .p = U | C}, 2},
    {"cpy_zero_page_equal", {0xc4, 0x90}, {.y = 0x42}, {.y = 0x42, .p = U | Z | C}, 3, {{0x90, 0x42}}},
    {"cpx_absolute_unsigned", {0xec, 0x90, 0x00}, {.x = 0x01}, {.x = 0x01}, 4, {{0x90, 0xff}}},
    {"bit_zero_page_takes_n_v", {0x24, 0x90}, {.a = 0x01}, {.a = 0x01, .p = U | N | V | Z}, 3, {{0x90, 0xc0}}},
    {"bit_absolute_clears_n_v", {0x2c, 0x90, 0x00}, {.a = 0x01, .p = U | N | V}, {.a = 0x01}, 4, {{0x90, 0x01}}},
    {"and_immediate", {0x29, 0x0f}, {.a = 0xf0}, {.p = U | Z}, 2},
    {"ora_zero_page", {0x05, 0x90}, {.a = 0x01}, {.a = 0x81, .p = U | N}, 3, {{0x90, 0x80}}},
    {"eor_indirect_x", {0x41, 0x80}, {.a = 0xff, .x = 2}, {.a = 0x0f, .x = 2}, 6, {{0x82, 0x90}, {0x83, 0x00}, {0x90, 0xf0}}},
};
// Worked cases above: $50 + $50 = $a0 turns two positives negative, so N and V are set and C is
// clear; with C clear SBC takes one more, 0 - 1 - 1 = $fe; and cpx $ff with X = 1 leaves C clear,
// as comparisons are unsigned.
INSTANTIATE_TEST_SUITE_P(Arithmetic, Instruction, testing::ValuesIn(kArithmetic),
                         [](const auto& info) { return std::string(info.param.name); });

// txs stores 0 in S without touching P, while tsx sets N and Z from the value it copies; dex from
// 0 wraps to $ff, and the flag instructions change only their own bit.
const Case kRegisters[] = {
    {"txs_leaves_flags", {0x9a}, {.x = 0x00}, {.s = 0x00}, 2},
    {"tsx_sets_flags", {0xba}, {.s = 0x80}, {.x = 0x80, .s = 0x80, .p = U | N}, 2},
    {"tay", {0xa8}, {.a = 0x00, .y = 5}, {.p = U | Z}, 2},
    {"txa", {0x8a}, {.x = 0x90}, {.a = 0x90, .x = 0x90, .p = U | N}, 2},
    {"dex_wraps", {0xca}, {}, {.x = 0xff, .p = U | N}, 2},
    {"iny_wraps", {0xc8}, {.y = 0xff}, {.p = U | Z}, 2},
    {"sec", {0x38}, {}, {.p = U | C}, 2},
    {"clv", {0xb8}, {.p = U | V | C}, {.p = U | C}, 2},
    {"sed", {0xf8}, {}, {.p = U | D}, 2},
    {"cli", {0x58}, {.p = U | I}, {}, 2},
    {"nop", {0xea}, {.a = 1, .p = U | Z}, {.a = 1, .p = U | Z}, 2},
};
INSTANTIATE_TEST_SUITE_P(Registers, Instruction, testing::ValuesIn(kRegisters),
                         [](const auto& info) { return std::string(info.param.name); });

// A taken branch takes a cycle more, and another when it lands in another
// page than the instruction after it.
const Case kBranches[] = {
    {"bne_not_taken", {0xd0, 0x10}, {.p = U | Z}, {.p = U | Z}, 2},
    {"beq_taken", {0xf0, 0x10}, {.p = U | Z}, {.p = U | Z}, 3, {}, {}, {}, 0xf200, 0xf212},
    {"beq_taken_into_next_page", {0xf0, 0x20}, {.p = U | Z}, {.p = U | Z}, 4, {}, {}, {}, 0xf2f0, 0xf312},
    {"bcs_taken_back_into_previous_page", {0xb0, 0xf0}, {.p = U | C}, {.p = U | C}, 4, {}, {}, {}, 0xf200, 0xf1f2},
    {"bcc_from_page_end_to_next_page_start", {0x90, 0x00}, {}, {}, 3, {}, {}, {}, 0xf2fe, 0xf300},
    {"bcc_back_into_its_own_page", {0x90, 0xfe}, {}, {}, 4, {}, {}, {}, 0xf2fe, 0xf2fe},
    {"bpl_taken", {0x10, 0x02}, {}, {}, 3, {}, {}, {}, 0xf200, 0xf204},
    {"bmi_not_taken", {0x30, 0x02}, {}, {}, 2},
    {"bvs_taken_back_128", {0x70, 0x80}, {.p = U | V}, {.p = U | V}, 3, {}, {}, {}, 0xf280, 0xf202},
    {"bvc_not_taken", {0x50, 0x80}, {.p = U | V}, {.p = U | V}, 2},
    {"jmp_absolute", {0x4c, 0x00, 0xf5}, {}, {}, 3, {}, {}, {}, 0xf200, 0xf500},
    // The pointer's high byte comes from $f300, not $f400.
    {"jmp_indirect_wraps_in_its_page", {0x6c, 0xff, 0xf3}, {}, {}, 5, {}, {},
     {{0xf3ff, 0x34}, {0xf300, 0xf6}, {0xf400, 0xf7}}, 0xf200, 0xf634},
};
// Branch offsets are signed and counted from the byte after the branch: beq at $f2f0 with $20
// reaches $f2f2 + $20 = $f312, another page, in 4 cycles; bvs at $f280 with $80 reaches $f282 -
// $80 = $f202, the same page, in 3; bcc at $f2fe with 0 lands on $f300, the next instruction, in
// 3.
INSTANTIATE_TEST_SUITE_P(Branches, Instruction, testing::ValuesIn(kBranches),
                         [](const auto& info) { return std::string(info.param.name); });

// The stack is page 1, whose upper half is RAM $80-$ff: $01fd is RAM $fd.
// (set_up leaves P in RAM at the case's starting S.)
const Case kStack[] = {
    {"pha", {0x48}, {.a = 0x5a}, {.a = 0x5a, .s = 0xfc}, 3, {}, {{0xfd, 0x5a}}},
    {"php_pushes_b_and_bit_5", {0x08}, {.p = U | N | C}, {.s = 0xfc, .p = U | N | C}, 3, {}, {{0xfd, 0xb1}}},
    {"pla", {0x68}, {.s = 0xfc}, {.a = 0x80, .p = U | N}, 4, {{0xfd, 0x80}}},
    {"pla_at_01ff_is_ram_ff", {0x68}, {.s = 0xfe}, {.a = 0x12, .s = 0xff}, 4, {{0xff, 0x12}}},
    {"plp_drops_b", {0x28}, {.s = 0xfc}, {.p = 0xff & ~B}, 4, {{0xfd, 0xff}}},
    {"jsr_pushes_its_last_byte", {0x20, 0x00, 0xf5}, {}, {.s = 0xfb}, 6, {}, {{0xfd, 0xf2}, {0xfc, 0x02}}, {}, 0xf200,
     0xf500},
    {"rts_returns_after_it", {0x60}, {.s = 0xfb}, {}, 6, {{0xfc, 0x02}, {0xfd, 0xf2}}, {}, {}, 0xf400, 0xf203},
    {"rti_pulls_p_then_pc", {0x40}, {.s = 0xfa}, {.p = U | N | C}, 6, {{0xfb, 0x91}, {0xfc, 0x34}, {0xfd, 0xf2}}, {},
     {}, 0xf400, 0xf234},
    {"brk_pushes_pc_plus_2_and_p_with_b", {0x00, 0xff}, {.p = U | C}, {.s = 0xfa, .p = U | I | C}, 7, {},
     {{0xfd, 0xf2}, {0xfc, 0x02}, {0xfb, 0x31}}, {{0xfffe, 0x00}, {0xffff, 0xf6}}, 0xf200, 0xf600},
};
// jsr at $f200 pushes $f202, its own last byte, high byte first at $01fd, and rts adds one to give
// $f203; php pushes U|N|C = $a1 as $b1 with B set; rti pulls $91 and keeps it as U|N|C, B dropped
// and U set.
INSTANTIATE_TEST_SUITE_P(Stack, Instruction, testing::ValuesIn(kStack),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reset, StartsAtTheResetVectorWithTheStackAtFdAndInterruptsOff)
{
    // The reset vector is read low byte first: $34 at $fffc and $f1 at $fffd give $f134.
    Program program;
    program.poke(0xfffc, 0x34).poke(0xfffd, 0xf1);
    const Console console(program.image());
    EXPECT_EQ(console.pc(), 0xf134);
    EXPECT_EQ(console.s(), 0xfd);
    EXPECT_EQ(console.p() & I, I);
    // No cycles are counted before the first step, and a fresh console holds no fault.
    EXPECT_EQ(console.cycle(), 0u);
    EXPECT_EQ(console.fault(), "");
}

TEST(Subroutines, NestAndReturn)
{
    Program program;
    // The $02 at $f005 is an opcode the console doesn't run, so reaching $f005 means stopping just
    // before it.
    program.bytes({0x20, 0x00, 0xf1, 0xa9, 0x55, 0x02});    // jsr $f100; lda #$55
    program.at(0xf100).bytes({0x20, 0x00, 0xf2, 0xe8, 0x60});  // jsr $f200; inx; rts
    program.at(0xf200).bytes({0xc8, 0x60});                   // iny; rts
    Console console(program.image());
    ASSERT_TRUE(consoletest::run_to(console, 0xf005));
    // In run order: jsr $f100 (6), jsr $f200 (6), iny (2), rts (6), inx (2), rts (6), lda (2).
    EXPECT_EQ(console.cycle(), 6u + 6 + 2 + 6 + 2 + 6 + 2);
    EXPECT_EQ(console.a(), 0x55);
    EXPECT_EQ(console.x(), 1);
    EXPECT_EQ(console.y(), 1);
    // S back at $fd shows that each pushed return address was pulled again.
    EXPECT_EQ(console.s(), 0xfd);
}

// The documented opcodes, listed here apart from the console's own table;
// all others fault without running.
const std::set<std::uint8_t> kDocumented = {
    0x00, 0x01, 0x05, 0x06, 0x08, 0x09, 0x0a, 0x0d, 0x0e, 0x10, 0x11, 0x15, 0x16, 0x18, 0x19, 0x1d, 0x1e, 0x20, 0x21,
    0x24, 0x25, 0x26, 0x28, 0x29, 0x2a, 0x2c, 0x2d, 0x2e, 0x30, 0x31, 0x35, 0x36, 0x38, 0x39, 0x3d, 0x3e, 0x40, 0x41,
    0x45, 0x46, 0x48, 0x49, 0x4a, 0x4c, 0x4d, 0x4e, 0x50, 0x51, 0x55, 0x56, 0x58, 0x59, 0x5d, 0x5e, 0x60, 0x61, 0x65,
    0x66, 0x68, 0x69, 0x6a, 0x6c, 0x6d, 0x6e, 0x70, 0x71, 0x75, 0x76, 0x78, 0x79, 0x7d, 0x7e, 0x81, 0x84, 0x85, 0x86,
    0x88, 0x8a, 0x8c, 0x8d, 0x8e, 0x90, 0x91, 0x94, 0x95, 0x96, 0x98, 0x99, 0x9a, 0x9d, 0xa0, 0xa1, 0xa2, 0xa4, 0xa5,
    0xa6, 0xa8, 0xa9, 0xaa, 0xac, 0xad, 0xae, 0xb0, 0xb1, 0xb4, 0xb5, 0xb6, 0xb8, 0xb9, 0xba, 0xbc, 0xbd, 0xbe, 0xc0,
    0xc1, 0xc4, 0xc5, 0xc6, 0xc8, 0xc9, 0xca, 0xcc, 0xcd, 0xce, 0xd0, 0xd1, 0xd5, 0xd6, 0xd8, 0xd9, 0xdd, 0xde, 0xe0,
    0xe1, 0xe4, 0xe5, 0xe6, 0xe8, 0xe9, 0xea, 0xec, 0xed, 0xee, 0xf0, 0xf1, 0xf5, 0xf6, 0xf8, 0xf9, 0xfd, 0xfe,
};

TEST(Fault, EveryOpcodeOutsideTheDocumentedOnesFaultsAndStaysFaulted)
{
    // The set collapses repeated entries, so its fixed size catches an opcode dropped from or
    // written twice into the list.
    ASSERT_EQ(kDocumented.size(), 151u);
    for (unsigned opcode = 0; opcode < 256; ++opcode) {
        Program program;
        // Each opcode is placed alone at $f100 with $90, $00 after it, giving every addressing
        // mode an operand: an absolute one reads $0090.
        program.at(0xf100).bytes({static_cast<std::uint8_t>(opcode), 0x90, 0x00});
        program.poke(0xfffc, 0x00).poke(0xfffd, 0xf1);
        Console console(program.image());
        const bool documented = kDocumented.count(static_cast<std::uint8_t>(opcode)) != 0;
        EXPECT_EQ(console.step(), documented) << std::hex << opcode << ": " << console.fault();
        if (documented) continue;
        char expected[64];
        // Two lowercase hex digits for the opcode, then the address where it sits.
        std::snprintf(expected, sizeof expected, "unknown opcode $%02x at $f100", opcode);
        EXPECT_EQ(console.fault(), expected);
        // A faulting opcode leaves PC on itself and counts no cycles, and later steps keep
        // failing.
        EXPECT_EQ(console.pc(), 0xf100);
        EXPECT_EQ(console.cycle(), 0u);
        EXPECT_FALSE(console.step());
    }
}

TEST(Fault, DecimalArithmeticIsNotModelled)
{
    Program program;
    // The first two steps run normally in 2 cycles each; the third faults on ADC with D set.
    program.bytes({0xf8, 0xa9, 0x09, 0x69, 0x01});  // sed; lda #9; adc #1
    Console console(program.image());
    ASSERT_TRUE(console.step());
    ASSERT_TRUE(console.step());
    EXPECT_FALSE(console.step());
    EXPECT_EQ(console.fault(), "decimal-mode ADC/SBC $69 at $f003");
    // A, PC and the cycle count stay as they were before the ADC, so nothing of the faulting
    // instruction is carried out.
    EXPECT_EQ(console.a(), 0x09);
    EXPECT_EQ(console.pc(), 0xf003);
    EXPECT_EQ(console.cycle(), 4u);
}

TEST(Fault, AnImageOfAnotherSizeDoesNotRun)
{
    // Program builds images of Console::kImageBytes; an image of half that size faults on its
    // first step, naming the size it got.
    Console console(std::vector<std::uint8_t>(2048, 0xea));
    EXPECT_FALSE(console.step());
    EXPECT_EQ(console.fault(), "cartridge image of 2048 bytes; it must have 4096");
}

}  // namespace
