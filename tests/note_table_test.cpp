// Note values and the two note table files.
#include <gtest/gtest.h>

#include <sstream>

#include "musicdata/note_div.h"
#include "songs.h"

using namespace xmtest;

namespace {

// One expected note value: the written note index, the waveform div times two, and the 16-bit
// values for the PAL and NTSC rates. The table test below names the doubled divs 4, 15, 31 and 465
// as div2, div7.5, div15.5 and div232.5.
struct Pitch {
    std::uint8_t note;
    std::uint16_t doubled_div;
    std::uint16_t pal;
    std::uint16_t ntsc;
};

// The values every player build relies on, to the digit.
const Pitch kPitches[] = {
    {0, 0, 0xffff, 0xffff},     {1, 4, 0xff60, 0xff62},    {58, 4, 0xef39, 0xef60},
    {96, 4, 0x6956, 0x6ab6},    {58, 15, 0xc115, 0xc1a8},  {49, 31, 0xb2af, 0xb363},
    {22, 465, 0x0c31, 0x0e6a},  {97, 4, 0xffff, 0xffff},
};

// The names in the high block of a note table file, after the rest entry.
std::vector<std::string> note_names(const std::string& table) {
    // Only the high block is read: the loop ends at the line that opens the low block. The header
    // line has no "; " and is skipped. So "\t!byte >$ff60\t; c-0, div2" gives "c-0", and the rest
    // entry gives "rest".
    std::vector<std::string> names;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line) && line != "note_table_lo";) {
        const auto from = line.find("; ");
        if (from == std::string::npos) continue;
        // The length runs up to the first comma. With no comma, find gives npos and substr takes
        // the rest of the line.
        names.push_back(line.substr(from + 2, line.find(',') - from - 2));
    }
    return names;
}

}  // namespace

// The rest entry (note 0) and note 97 at doubled div 4 both give 0xffff on both standards, while
// note 106 below gives 0.
TEST(NoteValue, ValueTableOnBothStandards) {
    for (const Pitch& p : kPitches) {
        SCOPED_TRACE(testing::Message() << "note " << int(p.note) << ", doubled div " << p.doubled_div);
        EXPECT_EQ(varnel::note_value(p.note, p.doubled_div, varnel::kRatePal), p.pal);
        EXPECT_EQ(varnel::note_value(p.note, p.doubled_div, varnel::kRateNtsc), p.ntsc);
    }
    EXPECT_EQ(varnel::note_value(106, 4, varnel::kRatePal), 0);
    EXPECT_EQ(varnel::note_value(106, 4, varnel::kRateNtsc), 0);
}

// Each pair is the last note an instrument plays and the first it refuses. Instruments 1 and 2 end
// at 105, 3 at 82, 4 and 5 at 69, and 6 and 7 at 22. Notes 97 and 1 on instrument 7 are expected
// in range.
TEST(NoteValue, HighestPlayableNoteOfEachDiv) {
    struct Case {
        std::uint8_t played;
        std::uint8_t instrument;
        bool out;
    };
    const Case cases[] = {
        {105, 1, false}, {106, 1, true}, {105, 2, false}, {106, 2, true}, {82, 3, false}, {83, 3, true},
        {69, 4, false},  {70, 4, true},  {69, 5, false},  {70, 5, true},  {22, 6, false}, {23, 6, true},
        {22, 7, false},  {23, 7, true},  {97, 7, false},  {1, 7, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(varnel::out_of_range(c.played, c.instrument), c.out)
            << "note " << int(c.played) << ", instrument " << int(c.instrument);
    }
}

TEST(NoteTableFiles, ListEntriesByNoteIndexWithValuesNamesAndDivs) {
    // Channel 1 plays one pitch per row, so the note indexes are 1 to 7 in row
    // order; note 85 on instrument 2 sounds as note 97.
    Module m;
    m.patterns[0].rows = 7;
    // Pairs of note and instrument, in the order of kPitches after its rest entry. Instrument 1
    // gives doubled div 4, 3 gives 15, 4 gives 31 and 6 gives 465. Note 85 on instrument 2 matches
    // the last entry, note 97 at div 4.
    const std::pair<int, int> notes[] = {{1, 1}, {58, 1}, {96, 1}, {58, 3}, {49, 4}, {22, 6}, {85, 2}};
    for (int row = 0; row < 7; ++row) {
        m.patterns[0].at(row, 0, note(static_cast<std::uint8_t>(notes[row].first),
                                      static_cast<std::uint8_t>(notes[row].second)));
    }
    const TempDir dir;
    const RunOutput run = convert(dir, m);
    ASSERT_EQ(run.status, 0) << run.err;

    const char* const names[] = {"rest, div0", "c-0, div2", "a-4, div2",     "b-7, div2",
                                 "a-4, div7.5", "c-4, div15.5", "a-1, div232.5", "c-8, div2"};
    // Both files list every entry twice: the whole high block first, then the low block with the
    // same names. The values are written in lowercase hex without padding, so 0x0c31 appears as
    // "c31".
    auto expected = [&](bool ntsc) {
        std::string hi = "note_table_hi\n";
        std::string lo = "note_table_lo\n";
        for (std::size_t i = 0; i < std::size(kPitches); ++i) {
            std::ostringstream value;
            value << std::hex << (ntsc ? kPitches[i].ntsc : kPitches[i].pal);
            hi += "\t!byte >$" + value.str() + "\t; " + names[i] + "\n";
            lo += "\t!byte <$" + value.str() + "\t; " + names[i] + "\n";
        }
        return hi + lo;
    };
    EXPECT_EQ(dir.read("note_table_pal.h"), expected(false));
    EXPECT_EQ(dir.read("note_table_ntsc.h"), expected(true));
    // Spot check of the text the expectation builds: no zero padding.
    EXPECT_NE(dir.read("note_table_pal.h").find("\t!byte <$c31\t; a-1, div232.5\n"), std::string::npos);
}

// Notes 13 to 24 are one octave. Naturals are written with '-' and sharps with '#', and a rest
// entry comes first.
TEST(NoteTableFiles, NamesOfOneOctave) {
    Module m;
    m.patterns[0].rows = 12;
    for (int row = 0; row < 12; ++row) m.patterns[0].at(row, 0, note(static_cast<std::uint8_t>(13 + row), 1));
    const TempDir dir;
    ASSERT_EQ(convert(dir, m).status, 0);
    const std::vector<std::string> expected = {"rest", "c-1", "c#1", "d-1", "d#1", "e-1", "f-1",
                                               "f#1",  "g-1", "g#1", "a-1", "a#1", "b-1"};
    EXPECT_EQ(note_names(dir.read("note_table_pal.h")), expected);
    EXPECT_EQ(note_names(dir.read("note_table_ntsc.h")), expected);
}

// With no notes played, each file holds just the rest entry, 0xffff, and both standards give the
// same text.
TEST(NoteTableFiles, SongWithoutNotesHasTheRestEntryAlone) {
    const TempDir dir;
    ASSERT_EQ(convert(dir, Module{}).status, 0);
    const std::string rest_only = "note_table_hi\n\t!byte >$ffff\t; rest, div0\nnote_table_lo\n\t!byte <$ffff\t; rest, div0\n";
    EXPECT_EQ(dir.read("note_table_pal.h"), rest_only);
    EXPECT_EQ(dir.read("note_table_ntsc.h"), rest_only);
}
