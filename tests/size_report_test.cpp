// The size budget report and the waveform symbols it shares its count with.
#include <gtest/gtest.h>

#include "musicdata/note_div.h"
#include "size_report.h"
#include "songs.h"

using namespace xmtest;

namespace {

// Searches for the label right after a newline, so the banner line never matches. Returns the rest
// of that line without its newline, or "" when the label is absent.
std::string line_of(const std::string& text, const std::string& label) {
    const auto at = text.find("\n" + label);
    if (at == std::string::npos) return {};
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

}  // namespace

// Three events take 5 + 3 + 3 = 11 bytes, and one used pattern gives tables of 2 + 2 + 1 = 5. The
// total is 290 + 11 + 5 + 9 + 8 = 323 = 0x143, leaving 4092 - 323 = 3769.
TEST(SizeReport, SixFiguresAndTheSuccessLine) {
    Module m;
    m.patterns[0].rows = 8;
    m.patterns[0].at(0, 0, note(49, 1)).at(4, 0, note(53, 1, 0x30)).at(2, 1, note(34, 3));
    const TempDir dir;
    const RunOutput run = convert(dir, m);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner +
                           "player:       290\n"
                           "patterns:      11\n"
                           "sequence:       5\n"
                           "instruments:    9\n"
                           "note_div:       8\n"
                           "total:        323\n"
                           "Success, player+data written from 0xf000 to 0xf143, 3769 bytes free.\n");
}

// report_size takes the pattern bytes as a number, so 12345 needs no song. The total 290 + 12345 +
// 5 + 4 + 2 = 12646 passes 4092 by 8554, and the five-digit figures end one column further right
// than the rest.
TEST(SizeReport, FiguresOfMoreThanFourDigitsWidenTheirField) {
    std::string out;
    const auto fits = varnel::report_size(parsed(Module{}), 12345, varnel::NoteDivMap{}, varnel::into(out),
                                         varnel::conversion_sink(stdout));
    ASSERT_TRUE(fits) << fits.error().message;
    // A size over the limit comes back as a false value, not as an error result.
    EXPECT_FALSE(fits.value());
    EXPECT_EQ(out,
              "player:       290\n"
              "patterns:    12345\n"
              "sequence:       5\n"
              "instruments:    4\n"
              "note_div:       2\n"
              "total:       12646\n"
              "ERROR: Maximum data size exceeded by 8554 bytes.\n");
}

TEST(SizeReport, ExactlyTheAvailable4092BytesFitAndOneMoreDoesNot) {
    // At tempo 63 each row is an event: a pattern of r rows without notes takes
    // 5 bytes for its first event and 1 for every further row.
    constexpr int kPatterns = 15;
    // For 15 patterns the tables take 16 + 16 + 8 = 40 bytes. That leaves total - 336 for the
    // patterns: 3756 for 4092 and 3757 for 4093.
    const std::uint64_t sequence = (kPatterns + 1) + (kPatterns + 1) + (kPatterns / 2 + 1);
    const std::uint64_t instruments = 4, note_div = 2;
    for (const std::uint64_t total : {4092, 4093}) {
        SCOPED_TRACE(total);
        const std::uint64_t patterns = total - 290 - sequence - instruments - note_div;
        // Each of the 14 full patterns takes 5 + 250 = 255 bytes, and r rows take r + 4. So the
        // last pattern gets 3756 - 3570 - 4 = 182 rows, or 183 for 4093.
        const std::uint64_t last_rows = patterns - (kPatterns - 1) * 255 - 4;
        // Keeps the last pattern between one row and the full 251.
        ASSERT_TRUE(last_rows >= 1 && last_rows <= 251) << last_rows;
        Module m = empty_song(kPatterns, 251, {});
        m.tempo = 63;
        for (std::uint8_t p = 0; p < kPatterns; ++p) m.order.push_back(p);
        m.patterns.back().rows = static_cast<std::uint16_t>(last_rows);

        const TempDir dir;
        const RunOutput run = convert(dir, m);
        const std::string figures = kBanner + report_lines(patterns, sequence, instruments, note_div);
        // 4092 bytes from 0xf000 end at 0xfffc.
        if (total == 4092) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, figures + "Success, player+data written from 0xf000 to 0xfffc, 0 bytes free.\n");
        } else {
            // Exceeding the size exits with 1, unlike the 101 of the fatal errors in these tests.
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(run.out, figures + "ERROR: Maximum data size exceeded by 1 bytes.\n");
            // Everything is written before the report measures it.
            const std::string music = dir.read("music.asm");
            EXPECT_EQ(music.substr(music.size() - 8), "\nptnEnd\n");
            EXPECT_TRUE(dir.exists("note_table_pal.h") && dir.exists("note_table_ntsc.h"));
        }
        // The overflow message goes to standard output, so standard error stays empty in both
        // cases.
        EXPECT_EQ(run.err, "");
    }
}

// Symbols follow instrument order after SQUARE = 0, as the full case lists them. Instruments 2 and
// 7 give POLY9 = 1 and R1813_POLY4 = 2, and instrument 2, named twice, counts once.
TEST(SizeReport, WaveformsCountOnceAndRankTheirSymbols) {
    struct Entry {
        int pattern, row, channel;
        std::uint8_t number;
    };
    struct Case {
        const char* name;
        std::vector<Entry> instruments;
        std::string symbols;
        std::string figure;
    };
    const Case cases[] = {
        {"none", {}, "\tSQUARE = 0\n", "instruments:    4"},
        {"2 and 7", {{0, 0, 0, 7}, {0, 1, 1, 2}, {0, 2, 0, 2}},
         "\tSQUARE = 0\n\tPOLY9 = 1\n\tR1813_POLY4 = 2\n", "instruments:  133"},
        {"1, 3 and 5", {{0, 0, 1, 5}, {0, 1, 0, 3}, {0, 3, 1, 1}}, "\tSQUARE = 0\n\tPOLY4 = 1\n\tPOLY5 = 2\n",
         "instruments:   16"},
        {"all seven",
         {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 1, 0, 3}, {0, 1, 1, 4}, {0, 2, 0, 5}, {0, 2, 1, 6}, {0, 3, 0, 7}},
         "\tSQUARE = 0\n\tPOLY9 = 1\n\tPOLY4 = 2\n\tR1813 = 3\n\tPOLY5 = 4\n\tPOLY5_4 = 5\n\tR1813_POLY4 = 6\n",
         "instruments:  214"},
        {"channel 3, an unused pattern and instrument 0 don't count", {{0, 0, 2, 6}, {1, 1, 0, 4}, {0, 0, 0, 0}},
         "\tSQUARE = 0\n", "instruments:    4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The third channel and pattern 1 exist only so the last case can show that neither adds a
        // waveform.
        Module m = empty_song(2, 4, {0});  // pattern 1 is not played
        m.channels = 3;
        for (const Entry& e : c.instruments) {
            // Each entry sets only the instrument column, with no note.
            m.patterns[static_cast<std::size_t>(e.pattern)].at(
                e.row, e.channel, Cell{std::nullopt, e.number, std::nullopt, std::nullopt, std::nullopt});
        }
        const TempDir dir;
        const RunOutput run = convert(dir, m);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(dir.read("def.h"), "\tBPM = 125\n" + c.symbols);
        EXPECT_EQ(line_of(run.out, "instruments:"), c.figure);
    }
}

TEST(SizeReport, MoreThan254UsedPatternsStopTheReportAfterItsFirstTwoLines) {
    for (const int used : {254, 255}) {
        SCOPED_TRACE(used);
        Module m = empty_song(used, 1, {});
        for (int p = 0; p < used; ++p) m.order.push_back(static_cast<std::uint8_t>(p));
        const TempDir dir;
        const RunOutput run = convert(dir, m);
        // Each one-row pattern takes 5 bytes.
        const std::uint64_t patterns = 5u * static_cast<std::uint64_t>(used);
        if (used == 254) {
            EXPECT_EQ(run.status, 0) << run.err;
            // 254 patterns give tables of 255 + 255 + 128 = 638 and a total of 290 + 1270 + 638 +
            // 4 + 2 = 2204 = 0x89c, leaving 1888.
            EXPECT_EQ(run.out, kBanner + report_lines(patterns, 255 + 255 + 128, 4, 2) +
                                   "Success, player+data written from 0xf000 to 0xf89c, 1888 bytes free.\n");
        } else {
            EXPECT_EQ(run.status, 101);
            EXPECT_EQ(run.out, kBanner + "player:       290\npatterns:    1275\n");
            EXPECT_EQ(run.err, "More than 254 patterns used.\n");
            // The sequence still names all of them, and every file is complete.
            const std::string music = dir.read("music.asm");
            // The 255th used pattern gets number $ff, followed by the 0 that ends the sequence.
            EXPECT_NE(music.find("\t!byte $ff\n\t!byte 0\n"), std::string::npos);
            EXPECT_EQ(music.substr(music.size() - 8), "\nptnEnd\n");
            // The NTSC note table holds only its rest entry, since no pattern has a note.
            EXPECT_EQ(dir.read("note_table_ntsc.h"),
                      "note_table_hi\n\t!byte >$ffff\t; rest, div0\nnote_table_lo\n\t!byte <$ffff\t; rest, div0\n");
        }
    }
}
