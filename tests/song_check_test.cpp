// `varnel --check`: every problem at once, where the bytes go, and the size
// report, all as the conversion itself would count them; no file written.
#include <gtest/gtest.h>

#include <filesystem>

#include "songs.h"

using namespace xmtest;
namespace fs = std::filesystem;

namespace {

// The files in the directory besides the song.
std::vector<std::string> written_files(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename() != "music.xm") names.push_back(entry.path().filename().string());
    }
    return names;
}

// The problem lines: everything between the banner and the first empty line.
std::string problems_of(const std::string& out) {
    if (out.rfind(kBanner, 0) != 0) return "(no banner)";
    return out.substr(kBanner.size(), out.find("\n\n") + 1 - kBanner.size());
}

// The size report, which ends the conversion's output, and the problems
// and table before it, which end with the check's.
std::string report_of(const std::string& out) {
    const auto at = out.find("player:");
    if (at == std::string::npos) return "";
    const auto end = out.find("\nWhere the cartridge plays differently", at);
    return end == std::string::npos ? out.substr(at) : out.substr(at, end - at);
}

// The bytes on the table's totals line.
std::uint64_t table_bytes(const std::string& out) {
    const auto at = out.find("\ntotal  ");
    if (at == std::string::npos) return ~std::uint64_t{0};
    const std::string line = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    return std::stoull(line.substr(line.find_last_of(' ') + 1));
}

std::uint64_t figure(const std::string& out, const std::string& label) {
    const auto at = out.find("\n" + label);
    return at == std::string::npos ? ~std::uint64_t{0} : std::stoull(out.substr(at + 1 + label.size()));
}

// A note on both channels on every row: 5 bytes an event.
void busy_rows(Pattern& pattern, int rows) {
    pattern.rows = static_cast<std::uint16_t>(rows);
    for (int r = 0; r < rows; ++r) {
        pattern.at(r, 0, note(static_cast<std::uint8_t>(49 + r % 2), 1));
        pattern.at(r, 1, note(static_cast<std::uint8_t>(37 + r % 2), 1));
    }
}

// Three events, 11 bytes: C-4 and E-4 on channel 1, A-2 on channel 2.
Pattern tune() {
    Pattern pattern;
    pattern.rows = 8;
    pattern.at(0, 0, note(49, 1)).at(4, 0, note(53, 1, 0x30)).at(2, 1, note(34, 3));
    return pattern;
}

// The lines between the table's totals and the empty line after it.
std::string after_table(const std::string& out) {
    auto at = out.find("\ntotal  ");
    if (at == std::string::npos) return "(no table)";
    at = out.find('\n', at + 1) + 1;
    return out.substr(at, out.find("\n\n", at - 1) + 1 - at);
}

}  // namespace

TEST(Check, ListsEveryProblemThenThePatternsAndTheReport) {
    Module m = empty_song(4, 8, {0, 1, 2, 3, 5});  // the file has no pattern 5
    m.channels = 3;
    // Instrument 9 in three entries of channel 1, 8 in one of channel 2, and
    // a note above instrument 2's highest.
    m.patterns[0]
        .at(0, 0, note(49, 9))
        .at(2, 0, note(50, 9))
        .at(2, 1, note(40, 8))
        .at(4, 0, note(51, 9))
        .at(6, 1, note(94, 2));
    busy_rows(m.patterns[1], 52);  // 260 bytes
    m.patterns[2].rows = 4;
    m.patterns[2].at(0, 2, tempo(0));
    m.patterns[3].rows = 256;
    const TempDir dir;
    const RunOutput run = check(dir, m);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              kBanner +
                  "Invalid instrument 9 in pattern 0x0, channel 1: 3 entries, the first at row 0x0 (instruments 1 to "
                  "7 exist).\n"
                  "Invalid instrument 8 in pattern 0x0, channel 2: 1 entry, at row 0x2 (instruments 1 to 7 exist).\n"
                  "Out-of-range note in pattern 0x0, channel 2, row 0x6: A-7 on instrument 2, whose highest note is "
                  "G#7; it plays as a rest.\n"
                  "Pattern 0x1 takes 260 bytes, 5 more than 255.\n"
                  "Pattern 0x2, row 0x0: event of 0 ticks is outside 1 to 63.\n"
                  "Pattern 0x3 has no rows (patterns of 256 rows are not supported).\n"
                  "\n"
                  "pattern  label   rows  events  bytes of 255\n"
                  "0x0      ptn1       8       4            16\n"
                  "0x1      ptn2      52      52           260\n"
                  "0x2      ptn3       4       1             5\n"
                  "0x3      ptn4       0       0             0\n"
                  "0x5      ptn6      64       7            11  not in the file: played empty\n"
                  "total             128      64           292\n"
                  "\n" +
                  // Waveforms SQUARE and POLY9; the rest and four pitches.
                  report_lines(292, 6 + 6 + 3, 4 + 67, 10) +
                  "Success, player+data written from 0xf000 to 0xf2a6, 3414 bytes free.\n"
                  "\n"
                  "Where the cartridge plays differently from the tracker:\n"
                  "Events outside 1 to 63 ticks (speed 0, or a default speed above 63) can't be played by the "
                  "cartridge: varnel doesn't convert the song (1 place: order 0x2, pattern 0x2, row 0x0).\n"
                  "Speed F00 set in pattern 0x2 is not carried into pattern 0x5: the cartridge starts that pattern "
                  "at the song's speed, 6 (1 place: order 0x4, pattern 0x5).\n"
                  "A note sounding at the end of pattern 0x1 is not carried into pattern 0x2: the tracker holds "
                  "C#4, the cartridge is silent until the channel's next note (4 places, the first at order 0x2, "
                  "pattern 0x2, channel 1).\n"
                  "Speed 0 (F00) is not played by the cartridge (1 place: order 0x2, pattern 0x2, row 0x0, channel "
                  "3).\n"
                  "Instrument 1 has no sample: the tracker plays its notes silent, the cartridge as SQUARE.\n"
                  "Instrument 2 has no sample: the tracker plays its notes silent, the cartridge as POLY9.\n"
                  "In all: 9 places, 6 kinds of difference.\n");
    EXPECT_EQ(written_files(dir), std::vector<std::string>{});
}

// The note one above each instrument's highest, on the row it is struck.
TEST(Check, OutOfRangeNotesNameTheirInstrumentsHighestNote) {
    struct Case {
        std::uint8_t instrument, note;
        std::string line;
    };
    const Case cases[] = {
        {2, 94, "row 0x0: A-7 on instrument 2, whose highest note is G#7"},
        {3, 83, "row 0x1: A#6 on instrument 3, whose highest note is A-6"},
        {4, 70, "row 0x2: A-5 on instrument 4, whose highest note is G#5"},
        {5, 96, "row 0x3: B-7 on instrument 5, whose highest note is G#5"},
        {6, 23, "row 0x4: A#1 on instrument 6, whose highest note is A-1"},
        {7, 24, "row 0x5: B-1 on instrument 7, whose highest note is A-1"},
    };
    Module m = empty_song(1, 6, {0});
    std::string expected;
    for (int r = 0; r < 6; ++r) {
        m.patterns[0].at(r, 1, note(cases[r].note, cases[r].instrument));
        expected += "Out-of-range note in pattern 0x0, channel 2, " + cases[r].line + "; it plays as a rest.\n";
    }
    const TempDir dir;
    const RunOutput run = check(dir, m);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(problems_of(run.out), expected);
}

TEST(Check, SaysByHowMuchALimitIsPassed) {
    struct Case {
        const char* name;
        Module song;
        std::string problems;
        int status;
    };
    std::vector<std::uint8_t> every_index;
    for (int p = 0; p < 256; ++p) every_index.push_back(static_cast<std::uint8_t>(p));
    // Pitches of instruments 1, 3, 4 and 6: 96 + 82 + 69 + 22 and the rest.
    Module pitches = empty_song(5, 64, {0, 1, 2, 3, 4});
    int row = 0;
    for (const auto& [instrument, highest] : {std::pair{1, 96}, {3, 82}, {4, 69}, {6, 22}}) {
        for (int n = 1; n <= highest; ++n, ++row) {
            pitches.patterns[static_cast<std::size_t>(row / 64)].at(
                row % 64, 0, note(static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(instrument)));
        }
    }
    Module too_large = empty_song(15, 251, {});
    too_large.tempo = 63;  // every row an event
    for (std::uint8_t p = 0; p < 15; ++p) too_large.order.push_back(p);

    const Case cases[] = {
        {"empty order list", empty_song(1, 1, {}), "Song order list is empty.\n", 101},
        {"256 patterns, of which the file stores one", empty_song(1, 1, every_index),
         "More than 254 patterns used: 256, 2 too many.\n", 101},
        {"270 pitches", pitches, "More than 256 note table entries needed: 270, 14 too many.\n", 101},
        // 15 blocks of 255 bytes: the report says it.
        {"too large", too_large, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const RunOutput run = check(dir, c.song);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(problems_of(run.out), c.problems);
        EXPECT_EQ(written_files(dir), std::vector<std::string>{});
    }
}

// What --check counts is what the conversion counts: the same report, the
// same exit status, its warnings at the same places, and a table whose bytes
// add up to the report's patterns line.
TEST(Check, CountsAsTheConversionCounts) {
    struct Case {
        const char* name;
        Module song;
    };
    Module warnings = empty_song(3, 16, {2, 0, 2});
    warnings.patterns[0].at(0, 0, note(70, 4)).at(4, 1, note(23, 7)).at(5, 1, note(12, 7));
    warnings.patterns[2].at(3, 0, note(49, 2)).at(3, 1, note(94, 2));
    Module missing = empty_song(2, 20, {3, 0, 1, 2});
    busy_rows(missing.patterns[1], 20);
    Module too_large = empty_song(0, 1, {});
    for (int p = 0; p < 16; ++p) {
        too_large.patterns.emplace_back();
        busy_rows(too_large.patterns.back(), 51);
        too_large.order.push_back(static_cast<std::uint8_t>(p));
    }
    const Case cases[] = {
        {"plain", empty_song(1, 1, {0})},
        {"out-of-range notes", warnings},
        {"patterns not in the file", missing},
        {"too large", too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir converted, checked;
        const RunOutput conversion = convert(converted, c.song);
        const RunOutput run = check(checked, c.song);
        EXPECT_EQ(run.status, conversion.status);
        EXPECT_EQ(run.err, conversion.err);
        EXPECT_EQ(report_of(run.out), report_of(conversion.out));
        EXPECT_EQ(table_bytes(run.out), figure(conversion.out, "patterns:"));
        // A warning for each out-of-range note, on the same channel of the same pattern.
        std::size_t warned = 0;
        for (std::size_t at = 0; (at = conversion.out.find("Replaced out-of-range note in ", at)) != std::string::npos;
             ++warned, ++at) {
            const std::string place = conversion.out.substr(at + 30, conversion.out.find(", row", at) - at - 30);
            EXPECT_NE(run.out.find("Out-of-range note in " + place + ", row"), std::string::npos) << place;
        }
        std::size_t listed = 0;
        for (std::size_t at = 0; (at = run.out.find("Out-of-range note in ", at)) != std::string::npos; ++at) ++listed;
        EXPECT_EQ(listed, warned);
    }
}

// A pattern copied in the tracker instead of played again: what it costs,
// which is what the report's total loses when the order list names the
// first pattern in its copies' places. Only the same bytes make a copy.
TEST(Check, NamesPatternsThatEncodeToTheSameBytes) {
    struct Case {
        const char* name;
        Module song;
        std::string lines;
        std::vector<std::uint8_t> order_without_copies;  // empty: not tried
        std::uint64_t saved;
    };
    Module two = empty_song(3, 8, {0, 1, 2, 0});
    two.patterns[0] = two.patterns[2] = tune();
    busy_rows(two.patterns[1], 4);

    // Pattern 2 differs from 1 and 4 only on channel 3, which isn't played.
    Module three = empty_song(5, 8, {0, 1, 2, 3, 4});
    three.channels = 3;
    three.patterns[1] = three.patterns[2] = three.patterns[4] = tune();
    three.patterns[2].at(1, 2, note(60, 5));
    busy_rows(three.patterns[0], 4);
    three.patterns[3] = tune();
    three.patterns[3].at(4, 0, note(53, 1, 0x40));

    // Pattern 1 is pattern 0 and one more event; pattern 2 has another volume.
    Module none = empty_song(3, 8, {0, 1, 2});
    none.patterns[0] = none.patterns[1] = none.patterns[2] = tune();
    none.patterns[1].rows = 9;
    none.patterns[1].at(8, 0, note(97));
    none.patterns[2].at(4, 0, note(53, 1, 0x40));

    // Only the copy names instrument 2, where channel 2 plays no note: its
    // waveform's code goes with it.
    Module waveform = empty_song(2, 8, {0, 1});
    waveform.patterns[0] = waveform.patterns[1] = tune();
    waveform.patterns[1].at(0, 1, Cell{std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt});

    // Copies in a row are named by the first and the last.
    Module runs = empty_song(8, 8, {0, 1, 2, 3, 4, 5, 6, 7});
    for (std::size_t p : {0, 1, 2, 3, 5, 6, 7}) runs.patterns[p] = tune();
    busy_rows(runs.patterns[4], 4);

    // Listed by their first patterns, whichever block sorts first.
    Module groups = empty_song(4, 8, {3, 2, 1, 0});
    groups.patterns[0] = groups.patterns[2] = tune();
    busy_rows(groups.patterns[1], 4);
    busy_rows(groups.patterns[3], 4);

    const Case cases[] = {
        {"two", two,
         "Pattern 0x2 encodes to the same 11 bytes as pattern 0x0: playing 0x0 in its place saves 12 bytes.\n",
         {0, 1, 0, 0}, 11 + 1},
        {"three", three,
         "Patterns 0x2 and 0x4 encode to the same 11 bytes as pattern 0x1: playing 0x1 in their place saves 25 "
         "bytes.\n",
         {0, 1, 1, 3, 1}, 2 * 11 + 3},
        {"none", none, "", {}, 0},
        {"a waveform only the copy names", waveform,
         "Pattern 0x1 encodes to the same 11 bytes as pattern 0x0: playing 0x0 in its place saves 80 bytes.\n",
         {0, 0}, 11 + 2 + 67},
        {"runs", runs,
         "Patterns 0x1 to 0x3 and 0x5 to 0x7 encode to the same 11 bytes as pattern 0x0: playing 0x0 in their "
         "place saves 75 bytes.\n",
         {0, 0, 0, 0, 4, 0, 0, 0}, 6 * 11 + 9},
        {"two groups", groups,
         "Pattern 0x2 encodes to the same 11 bytes as pattern 0x0: playing 0x0 in its place saves 13 bytes.\n"
         "Pattern 0x3 encodes to the same 20 bytes as pattern 0x1: playing 0x1 in its place saves 22 bytes.\n",
         {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        const RunOutput run = check(dir, c.song);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(problems_of(run.out), "");
        EXPECT_EQ(after_table(run.out), c.lines);
        if (c.order_without_copies.empty()) continue;
        Module played_again = c.song;
        played_again.order = c.order_without_copies;
        const TempDir again;
        const RunOutput converted = convert(again, played_again);
        EXPECT_EQ(figure(run.out, "total:") - figure(converted.out, "total:"), c.saved);
    }
}

TEST(Check, SongThatDoesNotLoadIsAnErrorAsInAConversion) {
    const TempDir dir;
    const RunOutput run = run_varnel(dir, {"--check"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, kBanner);
    EXPECT_EQ(run.err, "Couldn't open music.xm: entity not found\n");
}
