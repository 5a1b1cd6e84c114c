// The song sequence and the pattern address tables at the start of "music.asm".
#include <gtest/gtest.h>

#include "musicdata/sequence_tables.h"
#include "output_file.h"
#include "songs.h"

using namespace xmtest;

namespace {

// A one-row pattern at the default tempo 6 with nothing in it.
const std::string kQuietRow = "\t!byte $14, $0 + SQUARE, $0, $0 + SQUARE, $0\n";

// Builds only the sequence and table text by calling write_sequence_tables directly rather than
// running the program. Each failing step returns a short marker text in place of the file, so a
// failure shows up in the EXPECT_EQ message instead of aborting the test.
std::string tables_of(const Module& module) {
    const TempDir dir;
    const std::string path = (dir / "music.asm").string();
    auto file = varnel::OutputFile::create(path);
    if (!file) return "create failed";
    const auto written =
        varnel::write_sequence_tables(parsed(module), varnel::into(file.value()), varnel::conversion_sink(stdout));
    if (!written) return "error: " + written.error().message;
    // The file is read back only after close succeeds, so a failed close is reported rather than
    // compared as a short file.
    if (!file.value().close()) return "close failed";
    return dir.read("music.asm");
}

}  // namespace

// Worked sizes: three quiet one-row patterns take 3 × 5 = 15 bytes and the tables 11. With the
// player's 290 and the 4 and 2 of instruments and note_div, the total is 322 = 0x142, leaving 4092
// - 322 = 3770.
TEST(SequenceTables, OrderListNamingPatternsTwiceAndSkippingSome) {
    // Patterns 0 to 5, order list 2, 0, 2, 5: patterns 0, 2 and 5 are used and
    // numbered by index, the labels keep the module's numbering.
    const Module m = empty_song(6, 1, {2, 0, 2, 5});
    const TempDir dir;
    const RunOutput run = convert(dir, m);
    ASSERT_EQ(run.status, 0) << run.err;
    // Each order entry becomes its pattern's number (2 → $2, 0 → $1, 5 → $3) and a 0 ends the
    // list; the lo table has one entry per used pattern plus ptnEnd.
    EXPECT_EQ(dir.read("music.asm"),
              "\nsequence\n"
              "\t!byte $2\n"
              "\t!byte $1\n"
              "\t!byte $2\n"
              "\t!byte $3\n"
              "\t!byte 0\n"
              "\npattern_lookup_lo\n"
              "\t!byte <ptn1\n"
              "\t!byte <ptn3\n"
              "\t!byte <ptn6\n"
              "\t!byte <ptnEnd\n"
              "\npattern_lookup_hi\n"
              "\t!byte (ptn1>>4)&$f0\n"
              "\t!byte ((ptn3>>8)&$f)|((ptn6>>4)&$f0)\n"
              "\nptn1\n" + kQuietRow +
              "\nptn3\n" + kQuietRow +
              "\nptn6\n" + kQuietRow +
              "\nptnEnd\n");
    // (4 + 1) + (3 + 1) + (3 / 2 + 1) bytes of tables.
    EXPECT_EQ(run.out, kBanner + report_lines(15, 11, 4, 2) +
                           "Success, player+data written from 0xf000 to 0xf142, 3770 bytes free.\n");
}

// The hi table holds bits 8 to 11 of each label. The first pattern sits alone in the high nibble
// of byte 0, then each byte holds two patterns, the earlier in the low nibble and the later in the
// high. So n used patterns take n / 2 + 1 bytes, e.g. 4 → 3 and 17 → 9.
TEST(SequenceTables, HighBitsTablePairsPatternsAfterTheFirst) {
    struct Case {
        const char* name;
        int patterns;
        std::vector<std::uint8_t> order;
        std::string expected;
    };
    // In the second case pattern 2 gets number 1 and pattern 5 number 2, though 5 comes first in
    // the order. The last case shows numbers and labels in lowercase hexadecimal with no leading
    // zero ($f, ptnf, $10).
    const Case cases[] = {
        {"one used pattern", 1, {0},
         "\nsequence\n\t!byte $1\n\t!byte 0\n"
         "\npattern_lookup_lo\n\t!byte <ptn1\n\t!byte <ptnEnd\n"
         "\npattern_lookup_hi\n\t!byte (ptn1>>4)&$f0\n"},
        {"two, the second alone; numbers follow index order, not first appearance", 6, {5, 2},
         "\nsequence\n\t!byte $2\n\t!byte $1\n\t!byte 0\n"
         "\npattern_lookup_lo\n\t!byte <ptn3\n\t!byte <ptn6\n\t!byte <ptnEnd\n"
         "\npattern_lookup_hi\n\t!byte (ptn3>>4)&$f0\n\t!byte (ptn6>>8)&$f\n"},
        {"three, the second and third paired", 3, {0, 1, 2},
         "\nsequence\n\t!byte $1\n\t!byte $2\n\t!byte $3\n\t!byte 0\n"
         "\npattern_lookup_lo\n\t!byte <ptn1\n\t!byte <ptn2\n\t!byte <ptn3\n\t!byte <ptnEnd\n"
         "\npattern_lookup_hi\n\t!byte (ptn1>>4)&$f0\n\t!byte ((ptn2>>8)&$f)|((ptn3>>4)&$f0)\n"},
        {"four, a pair and the last alone", 4, {3, 2, 1, 0},
         "\nsequence\n\t!byte $4\n\t!byte $3\n\t!byte $2\n\t!byte $1\n\t!byte 0\n"
         "\npattern_lookup_lo\n\t!byte <ptn1\n\t!byte <ptn2\n\t!byte <ptn3\n\t!byte <ptn4\n\t!byte <ptnEnd\n"
         "\npattern_lookup_hi\n\t!byte (ptn1>>4)&$f0\n\t!byte ((ptn2>>8)&$f)|((ptn3>>4)&$f0)\n"
         "\t!byte (ptn4>>8)&$f\n"},
        {"hexadecimal numbers and labels", 17, {9, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 16},
         "\nsequence\n"
         "\t!byte $a\n\t!byte $10\n\t!byte $1\n\t!byte $2\n\t!byte $3\n\t!byte $4\n\t!byte $5\n\t!byte $6\n"
         "\t!byte $7\n\t!byte $8\n\t!byte $9\n\t!byte $b\n\t!byte $c\n\t!byte $d\n\t!byte $e\n\t!byte $f\n"
         "\t!byte $11\n\t!byte 0\n"
         "\npattern_lookup_lo\n"
         "\t!byte <ptn1\n\t!byte <ptn2\n\t!byte <ptn3\n\t!byte <ptn4\n\t!byte <ptn5\n\t!byte <ptn6\n"
         "\t!byte <ptn7\n\t!byte <ptn8\n\t!byte <ptn9\n\t!byte <ptna\n\t!byte <ptnb\n\t!byte <ptnc\n"
         "\t!byte <ptnd\n\t!byte <ptne\n\t!byte <ptnf\n\t!byte <ptn10\n\t!byte <ptn11\n\t!byte <ptnEnd\n"
         "\npattern_lookup_hi\n"
         "\t!byte (ptn1>>4)&$f0\n"
         "\t!byte ((ptn2>>8)&$f)|((ptn3>>4)&$f0)\n"
         "\t!byte ((ptn4>>8)&$f)|((ptn5>>4)&$f0)\n"
         "\t!byte ((ptn6>>8)&$f)|((ptn7>>4)&$f0)\n"
         "\t!byte ((ptn8>>8)&$f)|((ptn9>>4)&$f0)\n"
         "\t!byte ((ptna>>8)&$f)|((ptnb>>4)&$f0)\n"
         "\t!byte ((ptnc>>8)&$f)|((ptnd>>4)&$f0)\n"
         "\t!byte ((ptne>>8)&$f)|((ptnf>>4)&$f0)\n"
         "\t!byte ((ptn10>>8)&$f)|((ptn11>>4)&$f0)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tables_of(empty_song(c.patterns, 1, c.order)), c.expected);
    }
}

// Expected size is (order entries + 1) + (used patterns + 1) + (used / 2 + 1): {1, 0, 1, 1} uses
// two patterns, so 5 + 3 + 2 = 10. An empty list still gives one byte per table and no error here.
TEST(SequenceTables, DataSizeCountsEveryOrderEntryAndEachUsedPatternOnce) {
    struct Case {
        std::vector<std::uint8_t> order;
        std::size_t bytes;
    };
    const Case cases[] = {
        {{2, 0, 2, 5}, 5 + 4 + 2},
        {{1, 0, 1, 1}, 5 + 3 + 2},
        {{}, 1 + 1 + 1},
    };
    for (const Case& c : cases) {
        const auto size = varnel::sequence_data_size(parsed(empty_song(6, 1, c.order)), varnel::conversion_sink(stdout));
        ASSERT_TRUE(size) << size.error().message;
        EXPECT_EQ(size.value(), c.bytes) << ::testing::PrintToString(c.order);
    }
}

TEST(SequenceTables, EmptyOrderListIsFatalOnceDefinitionsAreComplete) {
    Module m = empty_song(2, 1, {});
    // Pattern 0 holds a note on instrument 3, yet def.h below lists only SQUARE, since the order
    // list plays no pattern.
    m.patterns[0].at(0, 0, note(49, 3));
    const TempDir dir;
    const RunOutput run = convert(dir, m);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "Song order list is empty.\n");
    EXPECT_EQ(run.out, kBanner);
    // def.h is complete before the empty order list stops the run, while no note table file is
    // written.
    EXPECT_EQ(dir.read("def.h"), "\tBPM = 125\n\tSQUARE = 0\n");
    // read gives "" for a missing file too, so this shows only that no sequence text reached
    // music.asm.
    EXPECT_EQ(dir.read("music.asm"), "");
    EXPECT_FALSE(dir.exists("note_table_pal.h"));
}

// Trackers play a pattern that the order list names but the file doesn't
// store as 64 empty rows; so does the player, after every stored pattern.
TEST(SequenceTables, PatternsTheFileDoesNotStorePlayAs64EmptyRows) {
    // Patterns 3 and 2 are named but not stored. Used patterns 0 to 3 get numbers 1 to 4 by index,
    // so the sequence reads 1, 4, 2, 3, 1 and the two missing ones are labelled ptn3 and ptn4.
    Module m = empty_song(2, 1, {0, 3, 1, 2, 0});
    m.patterns[0].rows = 2;
    m.patterns[0].at(0, 0, note(49, 1));
    m.patterns[1].at(0, 1, note(50, 4));
    const TempDir dir;
    const RunOutput run = convert(dir, m);
    ASSERT_EQ(run.status, 0) << run.err;
    // Each pattern the file lacks encodes as one 5-byte event and six single bytes, 11 bytes in
    // all.
    const std::string empty64 = "\t!byte $ec, $0 + SQUARE, $0, $0 + SQUARE, $0\n" + std::string() +
                                "\t!byte $ef\n\t!byte $ef\n\t!byte $ef\n\t!byte $ef\n\t!byte $ef\n\t!byte $5f\n";
    EXPECT_EQ(dir.read("music.asm"),
              "\nsequence\n"
              "\t!byte $1\n"
              "\t!byte $4\n"
              "\t!byte $2\n"
              "\t!byte $3\n"
              "\t!byte $1\n"
              "\t!byte 0\n"
              "\npattern_lookup_lo\n"
              "\t!byte <ptn1\n"
              "\t!byte <ptn2\n"
              "\t!byte <ptn3\n"
              "\t!byte <ptn4\n"
              "\t!byte <ptnEnd\n"
              "\npattern_lookup_hi\n"
              "\t!byte (ptn1>>4)&$f0\n"
              "\t!byte ((ptn2>>8)&$f)|((ptn3>>4)&$f0)\n"
              "\t!byte (ptn4>>8)&$f\n"
              "\nptn1\n\t!byte $2c, $78 + SQUARE, $1, $0 + SQUARE, $0\n"
              "\nptn2\n\t!byte $14, $0 + SQUARE, $0, $78 + R1813, $2\n"
              "\nptn3\n" + empty64 +
              "\nptn4\n" + empty64 +
              "\nptnEnd\n");
    // Blocks of 5 + 5 + 11 + 11 bytes, tables of (5 + 1) + (4 + 1) + (4 / 2 + 1).
    EXPECT_EQ(run.out, kBanner + report_lines(32, 14, 4 + 7, 6) +
                           "Success, player+data written from 0xf000 to 0xf161, 3739 bytes free.\n");
    // The report's total is 290 + 32 + 14 + 11 + 6 = 353 = 0x161, leaving 4092 - 353 = 3739. The
    // missing patterns add nothing to standard error.
    EXPECT_EQ(run.err, "");
}

// A pattern that the file doesn't store goes through every check a stored
// one does: here the default speed is too slow for an event.
TEST(SequenceTables, PatternsTheFileDoesNotStoreHaveTheDefaultSpeed) {
    // Only pattern 1 is played, and the file stores just pattern 0; the default speed of 64 makes
    // that pattern's first event 64 ticks long, past the limit of 63.
    Module m = empty_song(1, 1, {1});
    m.tempo = 64;
    const TempDir dir;
    const RunOutput run = convert(dir, m);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "Pattern 0x1, row 0x0: event of 64 ticks is outside 1 to 63.\n");
    // The pattern stream ends at the played pattern's label, ptn2, with none of its event bytes.
    EXPECT_EQ(stream_of(dir.read("music.asm")), "\nptn2\n");
}
