// The pattern stream: events, channel entries, note indexes and the errors
// that stop a conversion inside it.
#include <gtest/gtest.h>

#include "musicdata/pattern_stream.h"
#include "output_file.h"
#include "songs.h"

using namespace xmtest;

namespace {

// The entry the expected streams use for a channel that rests, whether its cell was empty, a
// key-off, a silent cell or a note replaced by a rest.
const std::string kRest = "$0 + SQUARE, $0";

// Everything one conversion leaves behind: the run's status and output, and the four generated
// files as read back after the run.
struct Outcome {
    RunOutput run;
    std::string music, def, pal, ntsc;
    bool tables_written = false;
};

// Converts in a fresh TempDir and reads every file before the directory goes out of scope.
// tables_written comes from exists() rather than from the read text, so failing cases can assert
// that neither note table file was created at all.
Outcome run_song(const Module& m) {
    const TempDir dir;
    Outcome o;
    o.run = convert(dir, m);
    o.music = dir.read("music.asm");
    o.def = dir.read("def.h");
    o.pal = dir.read("note_table_pal.h");
    o.ntsc = dir.read("note_table_ntsc.h");
    o.tables_written = dir.exists("note_table_pal.h") || dir.exists("note_table_ntsc.h");
    return o;
}

// Turns each entry into an assembler data line, so expected streams can be written as their
// entries: lines({"$ef"}) gives "\t!byte $ef\n".
std::string lines(std::initializer_list<std::string> list) {
    std::string text;
    for (const std::string& line : list) text += "\t!byte " + line + "\n";
    return text;
}

// The "; name, div" parts of the high block of a note table file.
std::vector<std::string> table_entries(const std::string& table) {
    std::vector<std::string> entries;
    std::size_t at = 0;
    // Stops at the first "; " at or after the "note_table_lo" label, so only the high block's
    // entries count. If the label is missing, find gives npos and every "; " counts.
    while ((at = table.find("; ", at)) != std::string::npos && at < table.find("note_table_lo")) {
        const auto end = table.find('\n', at);
        // The entry is the text after "; " up to the line's end. Without a newline, end is npos,
        // substr takes the rest, and the next find from npos ends the loop.
        entries.push_back(table.substr(at + 2, end - at - 2));
        at = end;
    }
    return entries;
}

bool ends_with(const std::string& text, const std::string& tail) {
    // The size check comes first so that the offset passed to compare can't wrap below zero.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Sets only the channel count and pattern 0's rows; tempo, order and every other field keep
// Module's defaults, which most tests rely on.
Module one_pattern(std::uint16_t rows, int channels = 2) {
    Module m;
    m.channels = static_cast<std::uint16_t>(channels);
    m.patterns[0].rows = rows;
    return m;
}

// Only the third Cell field is set, which these tests use as the volume value. instrument_only
// sets only the second.
Cell volume_only(std::uint8_t volume) { return Cell{std::nullopt, std::nullopt, volume, std::nullopt, std::nullopt}; }
Cell instrument_only(std::uint8_t instrument) {
    return Cell{std::nullopt, instrument, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

// Eight rows give three events: row 0 strikes both channel slots, row 2 strikes channel 2, and row
// 4 restrikes channel 1 at volume 0x30. Each later line carries only the entry of the channel that
// changed.
TEST(PatternStream, WorkedExample) {
    Module m = one_pattern(8);
    m.patterns[0].at(0, 0, note(49, 1)).at(4, 0, note(53, 1, 0x30)).at(2, 1, note(34, 3));
    const Outcome o = run_song(m);
    ASSERT_EQ(o.run.status, 0) << o.run.err;
    EXPECT_EQ(stream_of(o.music), "\nptn1\n" + lines({"$2c, $78 + SQUARE, $1, " + kRest,
                                                      "$2d, $78 + POLY4, $2",
                                                      "$5e, $38 + SQUARE, $3"}) +
                                      "\nptnEnd\n");
    // 11 bytes is 5 + 3 + 3. The first line has a header and two two-byte entries, the others a
    // header and one entry, as the byte list in the next test spells out.
    EXPECT_NE(o.run.out.find("\npatterns:      11\n"), std::string::npos) << o.run.out;
    // Table entries follow first use, after the rest entry: C-4 on instrument 1, A-2 on instrument
    // 3, then E-4.
    EXPECT_EQ(table_entries(o.pal), (std::vector<std::string>{"rest, div0", "c-4, div2", "a-2, div7.5", "e-4, div2"}));
}

// The worked example's block as the encoder hands it on, for --check to
// compare: the bytes the assembler makes of its lines, POLY4 as the 1 that
// "def.h" gives it, not as its place in the waveform table.
TEST(PatternStream, BlocksKeepTheBytesTheAssemblerMakes) {
    Module m = one_pattern(8);
    m.patterns[0].at(0, 0, note(49, 1)).at(4, 0, note(53, 1, 0x30)).at(2, 1, note(34, 3));
    varnel::NoteDivMap note_div;
    std::string text;
    const auto blocks =
        varnel::encode_patterns(parsed(m), varnel::into(text), note_div, varnel::conversion_sink(stdout));
    // Asserted before value() is touched, so a failed encode reports its message instead.
    ASSERT_TRUE(blocks) << blocks.error().message;
    ASSERT_EQ(blocks.value().size(), 1u);
    // kRest's "$0 + SQUARE, $0" becomes 0, 0, since def.h sets SQUARE to 0 (see the symbols in the
    // invalid-instrument test).
    EXPECT_EQ(blocks.value()[0].bytes,
              (std::vector<std::uint8_t>{0x2c, 0x78, 1, 0, 0, 0x2d, 0x78 + 1, 2, 0x5e, 0x38, 3}));
}

// Rows are never split: an event ends at the last row that keeps its tick sum at or under 63. Each
// case holds one note struck at row 0, so only tick counts drive the stream.
TEST(PatternStream, EventsLastAtMost63TicksAndAddUpTheTempoOfEachRow) {
    struct Case {
        const char* name;
        Module song;
        std::string stream;
    };
    auto held_note = [](std::uint16_t rows, std::uint16_t tempo, int channels = 2) {
        Module m = one_pattern(rows, channels);
        m.tempo = tempo;
        m.patterns[0].at(0, 0, note(49, 1));
        return m;
    };
    // The tail of each case's first line: channel 1's entry and channel 2's rest.
    const std::string first = ", $78 + SQUARE, $1, " + kRest;

    // At tempo 6, 60 ticks is 10 rows, since 11 would reach 66. 64 rows give six events of 10 rows
    // and one of 4 (24 ticks).
    Case cases[] = {
        {"64 rows at tempo 6: six events of 60 ticks and one of 24", held_note(64, 6),
         lines({"$ec" + first, "$ef", "$ef", "$ef", "$ef", "$ef", "$5f"})},
        {"three rows at tempo 21 fill 63 ticks, a fourth starts an event", held_note(4, 21),
         lines({"$f8" + first, "$53"})},
        {"tempo 3 from row 3, set on channel 3", held_note(8, 6, 3), lines({"$80" + first})},
        {"latest row wins, the highest channel within a row; BPM values don't count", held_note(8, 6, 4),
         lines({"$50" + first})},
        {"tempo 0 inside an event adds no ticks", held_note(4, 6), lines({"$14" + first})},
    };
    cases[2].song.patterns[0].at(3, 2, tempo(3));  // 6 + 6 + 6 + 5 * 3 = 33 ticks
    cases[3].song.patterns[0]                      // 6 + 6 + 2 + 2 + 2 + 1 + 1 + 1 = 21 ticks
        .at(2, 0, tempo(5))
        .at(2, 3, tempo(2))
        .at(5, 2, tempo(1))
        .at(6, 1, Cell{std::nullopt, std::nullopt, std::nullopt, 0x0F, 0x7D});
    // Tempo 0 from row 1 on makes rows 1 to 3 add nothing. The event stays at row 0's 6 ticks,
    // with the same $14 header as a single row at tempo 6 in ChannelEntryOfOneCell.
    cases[4].song.patterns[0].at(1, 1, tempo(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run_song(c.song);
        ASSERT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_EQ(stream_of(o.music), "\nptn1\n" + c.stream + "\nptnEnd\n");
    }
}

TEST(PatternStream, ChannelsAreFlaggedUnchangedUnlessStruckOrChanged) {
    struct Case {
        const char* name;
        std::uint16_t tempo;
        std::uint16_t rows;
        std::vector<std::pair<std::pair<int, int>, Cell>> cells;  // ((row, channel), cell)
        std::string stream;
    };
    // A restruck note on a channel with an unchanged entry only gets a new entry where an event
    // starts anyway. Volume or instrument changes without a note force a new event. In the 63-tick
    // case, tempo 32 makes two rows 64 ticks, so row 1 begins its own event.
    const Case cases[] = {
        {"a note struck again inside an event joins it", 6, 4, {{{0, 0}, note(49, 1)}, {{2, 0}, note(49, 1)}},
         lines({"$5c, $78 + SQUARE, $1, " + kRest})},
        {"struck again where the other channel starts an event", 6, 4,
         {{{0, 0}, note(49, 1)}, {{2, 0}, note(49, 1)}, {{2, 1}, note(61, 1)}},
         lines({"$2c, $78 + SQUARE, $1, " + kRest, "$2c, $78 + SQUARE, $1, $78 + SQUARE, $2"})},
        {"struck again where the 63-tick limit starts an event", 32, 2,
         {{{0, 0}, note(49, 1)}, {{1, 0}, note(49, 1)}},
         lines({"$7c, $78 + SQUARE, $1, " + kRest, "$7e, $78 + SQUARE, $1"})},
        {"a volume change without a note", 6, 4, {{{0, 0}, note(49, 1)}, {{2, 0}, volume_only(0x20)}},
         lines({"$2c, $78 + SQUARE, $1, " + kRest, "$2e, $18 + SQUARE, $1"})},
        {"an instrument change without a note", 6, 4, {{{0, 0}, note(49, 1)}, {{2, 0}, instrument_only(3)}},
         lines({"$2c, $78 + SQUARE, $1, " + kRest, "$2e, $78 + POLY4, $2"})},
        {"a note without a volume value is back at full volume", 6, 4,
         {{{0, 0}, note(49, 1, 0x20)}, {{2, 0}, note(49, 1)}},
         lines({"$2c, $18 + SQUARE, $1, " + kRest, "$2e, $78 + SQUARE, $1"})},
        {"volume 0x50 is full volume: the note struck with it joins the event", 6, 4,
         {{{0, 0}, note(49, 1)}, {{0, 1}, note(37, 1)}, {{2, 0}, note(49, 1, 0x50)}},
         lines({"$5c, $78 + SQUARE, $1, $78 + SQUARE, $2"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module m = one_pattern(c.rows);
        m.tempo = c.tempo;
        // Cells are placed in list order; a later cell at the same place would replace an earlier
        // one.
        for (const auto& [place, cell] : c.cells) m.patterns[0].at(place.first, place.second, cell);
        const Outcome o = run_song(m);
        ASSERT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_EQ(stream_of(o.music), "\nptn1\n" + c.stream + "\nptnEnd\n");
    }
}

// A one-row pattern with the cell on channel 1, so the stream is a single $14 line: the cell's
// entry, then channel 2's rest. The volume values 0x10 to 0x50 scale the entry's level, 0x51 is
// ignored, and 0x14 or less is silent. A silent cell still adds its instrument's pitch to the
// table.
TEST(PatternStream, ChannelEntryOfOneCell) {
    struct Case {
        const char* name;
        Cell cell;
        std::string entry;
        std::vector<std::string> table;  // after the rest entry
    };
    // Note value 0 with the unpacked flag set is expected to encode as a rest and add no table
    // entry, like a key-off.
    Cell unpacked_zero{0, 1, std::nullopt, std::nullopt, std::nullopt};
    unpacked_zero.unpacked = true;
    const Case cases[] = {
        {"key-off", note(97, 1), kRest, {}},
        {"key-off on instrument 2", note(97, 2), kRest, {}},
        {"unpacked note 0", unpacked_zero, kRest, {}},
        {"no instrument: square wave", note(49), "$78 + SQUARE, $1", {"c-4, div2"}},
        {"volume 0x50", note(49, 3, 0x50), "$78 + POLY4, $1", {"c-4, div7.5"}},
        {"volume 0x4c", note(49, 3, 0x4c), "$70 + POLY4, $1", {"c-4, div7.5"}},
        {"volume 5", note(49, 3, 0x15), "$8 + POLY4, $1", {"c-4, div7.5"}},
        {"volume 4: silent, the pitch stays the instrument's", note(49, 3, 0x14), "$0 + SQUARE, $1", {"c-4, div7.5"}},
        {"volume 1", note(49, 3, 0x11), "$0 + SQUARE, $1", {"c-4, div7.5"}},
        {"volume 0 is silent too", note(49, 3, 0x10), "$0 + SQUARE, $1", {"c-4, div7.5"}},
        {"volume 0x51 is no volume", note(49, 3, 0x51), "$78 + POLY4, $1", {"c-4, div7.5"}},
        {"instrument 7", note(10, 7, 0x30), "$38 + R1813_POLY4, $1", {"a-0, div232.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module m = one_pattern(1);
        m.patterns[0].at(0, 0, c.cell);
        const Outcome o = run_song(m);
        ASSERT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_EQ(stream_of(o.music), "\nptn1\n" + lines({"$14, " + c.entry + ", " + kRest}) + "\nptnEnd\n");
        // Every note table starts with the rest entry, before any pitch the case adds.
        std::vector<std::string> table{"rest, div0"};
        table.insert(table.end(), c.table.begin(), c.table.end());
        EXPECT_EQ(table_entries(o.pal), table);
    }
}

// Two rows on channel 1. The second entry reuses table index $1 when its (note, div) pair matches
// the first, and both PAL and NTSC tables then hold one pitch entry.
TEST(PatternStream, PitchesShareEntriesWhenNoteAndDivAreEqual) {
    struct Case {
        const char* name;
        Cell first, second;
        std::string first_entry, second_entry;
        std::vector<std::string> table;  // after the rest entry
    };
    const Case cases[] = {
        {"C-4 on instrument 2 sounds as C-5 on instrument 1", note(49, 2), note(61, 1), "$78 + POLY9, $1",
         "$78 + SQUARE, $1", {"c-5, div2"}},
        {"instruments 4 and 5 share a div", note(49, 4), note(49, 5), "$78 + R1813, $1", "$78 + POLY5, $1",
         {"c-4, div15.5"}},
        {"instruments 6 and 7 share a div", note(10, 6), note(10, 7), "$78 + POLY5_4, $1",
         "$78 + R1813_POLY4, $1", {"a-0, div232.5"}},
        {"instruments 3 and 4 don't", note(49, 3), note(49, 4), "$78 + POLY4, $1", "$78 + R1813, $2",
         {"c-4, div7.5", "c-4, div15.5"}},
        {"no instrument is keyed as the square wave", note(49), note(49, 1), "$78 + SQUARE, $1",
         "$78 + SQUARE, $1", {"c-4, div2"}},
        {"C-7 on instrument 2 sounds as note 97, which is no key-off", note(85, 2), note(97, 1),
         "$78 + POLY9, $1", kRest, {"c-8, div2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module m = one_pattern(2);
        m.patterns[0].at(0, 0, c.first).at(1, 0, c.second);
        const Outcome o = run_song(m);
        ASSERT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_EQ(stream_of(o.music),
                  "\nptn1\n" + lines({"$14, " + c.first_entry + ", " + kRest, "$16, " + c.second_entry}) +
                      "\nptnEnd\n");
        std::vector<std::string> table{"rest, div0"};
        table.insert(table.end(), c.table.begin(), c.table.end());
        EXPECT_EQ(table_entries(o.pal), table);
        EXPECT_EQ(table_entries(o.ntsc), table);
    }
}

// Blocks and warnings come in pattern index order (ptn4 for pattern 3 before ptnb for pattern 10),
// although the order plays 10 first. A warning's row counts events, not pattern rows: row 12 is
// reported as 0x3.
TEST(PatternStream, OutOfRangeNotesAreWarnedAboutByEventAndReplacedByRests) {
    Module m;
    m.patterns.assign(11, Pattern{});
    m.order = {10, 3};
    // Pattern 3: G#7 on instrument 2 sounds an octave up, out of range.
    m.patterns[3].rows = 4;
    m.patterns[3].at(0, 1, note(94, 2));
    // Pattern 10: the fourth event starts at row 12, where both channels play
    // notes too high for their instruments; channel 2 holds its note on.
    m.patterns[10].rows = 16;
    m.patterns[10]
        .at(0, 0, note(49, 1))
        .at(2, 0, note(50, 1))
        .at(4, 0, note(51, 1))
        .at(12, 0, note(70, 4))
        .at(12, 1, note(23, 7))
        .at(14, 0, note(49, 1));
    const Outcome o = run_song(m);
    ASSERT_EQ(o.run.status, 0) << o.run.err;
    // Pattern 10's blocks are 5, 3, 3, 5 and 3 bytes, 19 in all; pattern 3's single line is 5.
    // Together they give the 5 + 19 passed to report_lines.
    EXPECT_EQ(stream_of(o.music), "\nptn4\n" + lines({"$5c, " + kRest + ", " + kRest}) +
                                      "\nptnb\n" +
                                      lines({"$2c, $78 + SQUARE, $1, " + kRest,
                                             "$2e, $78 + SQUARE, $2",
                                             "$be, $78 + SQUARE, $3",
                                             "$2c, " + kRest + ", " + kRest,
                                             "$2e, $78 + SQUARE, $1"}) +
                                      "\nptnEnd\n");
    // Instruments 1, 2, 4 and 7: 4 + 67 + 7 + 62 bytes; four note entries.
    EXPECT_EQ(o.run.out, kBanner +
                             "Replaced out-of-range note in pattern 0x3, channel 2, row 0x0 with a rest.\n"
                             "Replaced out-of-range note in pattern 0xa, channel 1, row 0x3 with a rest.\n"
                             "Replaced out-of-range note in pattern 0xa, channel 2, row 0x3 with a rest.\n" +
                             report_lines(5 + 19, 3 + 3 + 2, 140, 8) +
                             "Success, player+data written from 0xf000 to 0xf1d6, 3622 bytes free.\n");
}

TEST(PatternStream, BlockOf255BytesFitsAnd256IsFatal) {
    // At tempo 63 every row is an event: 5 bytes for the first with both
    // entries, 1 byte for each further row.
    for (const std::uint16_t rows : {251, 252}) {
        SCOPED_TRACE(rows);
        Module m;
        m.tempo = 63;
        m.patterns.assign(11, Pattern{});
        m.order = {10};
        m.patterns[10].rows = rows;
        // 251 rows give 5 + 250 = 255 bytes, which fits. 252 rows give 256, one over the limit
        // named in the error.
        const std::uint64_t bytes = 5 + (rows - 1u);
        // $f8 is the same header the tempo-21 case gives its 63-tick event; each further row
        // repeats one header byte.
        std::string block = "\nptnb\n\t!byte $f8, " + kRest + ", " + kRest + "\n";
        for (int r = 1; r < rows; ++r) block += "\t!byte $fb\n";

        const Outcome o = run_song(m);
        if (bytes == 255) {
            EXPECT_EQ(o.run.status, 0) << o.run.err;
            EXPECT_EQ(stream_of(o.music), block + "\nptnEnd\n");
            EXPECT_NE(o.run.out.find("\npatterns:     255\n"), std::string::npos) << o.run.out;
        } else {
            // On failure the block has already been written without its ptnEnd, stdout has only
            // the banner with no report, and no note table file exists.
            EXPECT_EQ(o.run.status, 101);
            EXPECT_EQ(o.run.err, "\n Pattern 0xa: Maximum length exceeded by 0x1 bytes.\n");
            EXPECT_EQ(stream_of(o.music), block);
            EXPECT_EQ(o.run.out, kBanner);
            EXPECT_FALSE(o.tables_written);
        }
    }
}

// def.h keeps the symbols written before the error. In the third case, POLY9 is listed because
// instrument 2 was used, even though its note became a rest. A music tail ending in a header byte
// shows the event header is written before its entries are checked.
TEST(PatternStream, InstrumentAbove7InAWrittenEntryIsFatalAndSaysWhere) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::pair<int, int>, Cell>> cells;
        std::string err;
        std::string music_tail;  // everything written before the error
        std::string warnings;
        std::string symbols = "\tSQUARE = 0\n";  // instruments above 7 have none
    };
    const Case cases[] = {
        {"with a note, on channel 2",
         {{{0, 0}, note(49, 1)}, {{2, 1}, note(49, 8)}},
         "Invalid instrument used\nInstrument 8 in pattern 0x0, channel 2, row 0x2 (instruments 1 to 7 exist).\n",
         "\nptn1\n\t!byte $2c, $78 + SQUARE, $1, " + kRest + "\n\t!byte $2d", ""},
        {"without a note", {{{0, 0}, instrument_only(255)}},
         "Invalid instrument used\nInstrument 255 in pattern 0x0, channel 1, row 0x0 (instruments 1 to 7 exist).\n",
         "\nptn1\n\t!byte $5c", ""},
        {"after a warning in the same event", {{{0, 0}, note(94, 2)}, {{0, 1}, note(1, 9)}},
         "Invalid instrument used\nInstrument 9 in pattern 0x0, channel 2, row 0x0 (instruments 1 to 7 exist).\n",
         "\nptn1\n\t!byte $5c, " + kRest,
         "Replaced out-of-range note in pattern 0x0, channel 1, row 0x0 with a rest.\n", "\tSQUARE = 0\n\tPOLY9 = 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module m = one_pattern(4);
        for (const auto& [place, cell] : c.cells) m.patterns[0].at(place.first, place.second, cell);
        const Outcome o = run_song(m);
        EXPECT_EQ(o.run.status, 101);
        EXPECT_EQ(o.run.err, c.err);
        EXPECT_EQ(o.run.out, kBanner + c.warnings);
        EXPECT_EQ(o.def, "\tBPM = 125\n" + c.symbols);
        EXPECT_TRUE(ends_with(o.music, c.music_tail)) << o.music;
        EXPECT_FALSE(o.tables_written);
    }
}

// Rows 0 and 256 give the same error. Pattern 0's block and the "\nptn2\n" label are already
// written when pattern 1 is checked.
TEST(PatternStream, UsedPatternWithoutRowsIsFatal) {
    for (const std::uint16_t rows : {0, 256}) {
        SCOPED_TRACE(rows);
        Module m = empty_song(3, 1, {0, 1, 2});
        m.patterns[1].rows = rows;
        const Outcome o = run_song(m);
        EXPECT_EQ(o.run.status, 101);
        EXPECT_EQ(o.run.err, "Pattern 0x1 has no rows (patterns of 256 rows are not supported).\n");
        EXPECT_EQ(stream_of(o.music), "\nptn1\n" + lines({"$14, " + kRest + ", " + kRest}) + "\nptn2\n");
        EXPECT_EQ(o.run.out, kBanner);
        EXPECT_FALSE(o.tables_written);
    }
}

// In every case the stream holds only the pattern's label, even where the bad event is not the
// first. Tempo 64 fails on a single row, because a row can't be split to fit.
TEST(PatternStream, EventOutside1To63TicksIsFatal) {
    struct Case {
        std::uint16_t tempo;
        std::vector<std::pair<std::pair<int, int>, Cell>> cells;
        std::string err;
    };
    const Case cases[] = {
        {6, {{{0, 0}, tempo(0)}}, "Pattern 0x1, row 0x0: event of 0 ticks is outside 1 to 63.\n"},
        {6, {{{8, 0}, note(49, 1)}, {{8, 2}, tempo(0)}}, "Pattern 0x1, row 0x8: event of 0 ticks is outside 1 to 63.\n"},
        {64, {}, "Pattern 0x1, row 0x0: event of 64 ticks is outside 1 to 63.\n"},
        // Two rows of 130 ticks: an 8-bit sum would make them one event of 4.
        {130, {}, "Pattern 0x1, row 0x0: event of 130 ticks is outside 1 to 63.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        Module m = empty_song(2, 16, {1});
        // Three channels, so the tempo cell on channel 3 in the second case counts.
        m.channels = 3;
        m.tempo = c.tempo;
        for (const auto& [place, cell] : c.cells) m.patterns[1].at(place.first, place.second, cell);
        const Outcome o = run_song(m);
        EXPECT_EQ(o.run.status, 101);
        EXPECT_EQ(o.run.err, c.err);
        EXPECT_EQ(stream_of(o.music), "\nptn2\n");
        EXPECT_EQ(o.run.out, kBanner);
        EXPECT_FALSE(o.tables_written);
    }
}

// 255 cells need 256 table entries with the rest and fit; 256 cells need 257 and fail.
TEST(PatternStream, NoteTableHoldsAtMost256Entries) {
    // Distinct playable pitches, one per row on channel 1, 64 rows to a pattern.
    std::vector<Cell> pitches;
    for (int n = 1; n <= 96; ++n) pitches.push_back(note(static_cast<std::uint8_t>(n), 1));
    for (int n = 85; n <= 93; ++n) pitches.push_back(note(static_cast<std::uint8_t>(n), 2));
    for (int n = 1; n <= 82; ++n) pitches.push_back(note(static_cast<std::uint8_t>(n), 3));
    for (int n = 1; n <= 69; ++n) pitches.push_back(note(static_cast<std::uint8_t>(n), 4));
    ASSERT_EQ(pitches.size(), 256u);

    for (const std::size_t count : {255, 256}) {
        SCOPED_TRACE(count);
        Module m;
        // Rounds the pattern count up: 4 patterns for either count. Each write sets rows to the
        // cell's row + 1, so the last pattern ends at its last cell: 63 rows for 255. Each pattern
        // joins the order once, at its first cell.
        m.patterns.assign((count + 63) / 64, Pattern{});
        m.order.clear();
        for (std::size_t i = 0; i < count; ++i) {
            m.patterns[i / 64].at(static_cast<int>(i % 64), 0, pitches[i]);
            m.patterns[i / 64].rows = static_cast<std::uint16_t>(i % 64 + 1);
            if (i % 64 == 0) m.order.push_back(static_cast<std::uint8_t>(i / 64));
        }
        const Outcome o = run_song(m);
        if (count == 255) {
            ASSERT_EQ(o.run.status, 0) << o.run.err;
            // Index $ff is the 255th pitch, index 0 being the rest. note_div 512 is 256 entries
            // times 2, matching the high and low blocks of each table.
            EXPECT_TRUE(ends_with(o.music, "\t!byte $16, $78 + R1813, $ff\n\nptnEnd\n"));
            EXPECT_EQ(table_entries(o.pal).size(), 256u);
            EXPECT_EQ(table_entries(o.pal).back(), "g-5, div15.5");
            EXPECT_EQ(o.run.out.find("Replaced"), std::string::npos);
            EXPECT_NE(o.run.out.find("\nnote_div:     512\n"), std::string::npos) << o.run.out;
        } else {
            EXPECT_EQ(o.run.status, 101);
            EXPECT_EQ(o.run.err, "More than 256 note table entries needed.\n");
            // The fatal pitch leaves the music ending at the header of its event.
            EXPECT_TRUE(ends_with(o.music, "\t!byte $16")) << o.music.substr(o.music.size() - 100);
            EXPECT_FALSE(o.tables_written);
        }
    }
}

// Channels 3 to 8 get notes, instrument 8, volume-only and key-off cells but no tempo cells. Every
// output must match the two-channel song, so none of these add entries, table pitches or the
// instrument error that instrument 8 gives on channels 1 and 2.
TEST(PatternStream, ChannelsFrom3OnChangeNothingButTheTempo) {
    Module two = one_pattern(16);
    two.patterns[0].at(0, 0, note(49, 1)).at(4, 0, note(53, 3, 0x30)).at(2, 1, note(34, 2)).at(8, 1, note(97));
    Module eight = two;
    eight.channels = 8;
    for (int c = 2; c < 8; ++c) {
        eight.patterns[0]
            .at(0, c, note(static_cast<std::uint8_t>(20 + c), static_cast<std::uint8_t>(c)))
            .at(3, c, note(60, 8, 0x20))
            .at(6, c, instrument_only(7))
            .at(9, c, volume_only(0x10))
            .at(11, c, note(97));
    }
    const Outcome expected = run_song(two);
    ASSERT_EQ(expected.run.status, 0) << expected.run.err;
    const Outcome o = run_song(eight);
    EXPECT_EQ(o.run.status, 0) << o.run.err;
    EXPECT_EQ(o.run.out, expected.run.out);
    EXPECT_EQ(o.music, expected.music);
    EXPECT_EQ(o.def, expected.def);
    EXPECT_EQ(o.pal, expected.pal);
    EXPECT_EQ(o.ntsc, expected.ntsc);
}
