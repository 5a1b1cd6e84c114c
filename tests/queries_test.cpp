// The cell queries: row checks, the look-back of note, instrument and volume,
// and the tempo in force, on tracks decoded from XM bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xm_writer.h"
#include "xmreader/xmreader.h"

using namespace xmtest;
using xm::XModule;
using xm::XMTrack;

namespace {

using Byte8 = std::optional<std::uint8_t>;
// An empty optional, written wherever a cell field is absent.
const Byte8 _;

// A cell to write at one row and channel of the single pattern.
struct Placed {
    int row, channel;
    Cell cell;
};

// Writes a one-pattern module and parses it back, so each query runs on decoded bytes. On a parse
// failure the test is marked failed and an empty module comes back, which the callers'
// pattern-count assertions stop on.
XModule module_with(std::uint16_t rows, const std::vector<Placed>& cells, std::uint16_t channels = 2,
                    std::uint16_t tempo = 6) {
    Module m;
    m.channels = channels;
    m.tempo = tempo;
    m.patterns[0].rows = rows;
    for (const Placed& p : cells) m.patterns[0].at(p.row, p.channel, p.cell);
    auto parsed = XModule::parse(write_xm(m));
    if (!parsed) {
        ADD_FAILURE() << "parse failed: " << parsed.error().why;
        return XModule{};
    }
    return std::move(parsed).value();
}

// A cell with only the given fields present; effect and parameter default to absent.
Cell fields(Byte8 note, Byte8 instrument, Byte8 volume, Byte8 effect = _, Byte8 param = _) {
    return Cell{note, instrument, volume, effect, param};
}
// A cell with all five fields present and the trailing flag set, the form the cases call unpacked,
// used to store explicit zeros.
Cell unpacked(std::uint8_t note, std::uint8_t instrument, std::uint8_t volume, std::uint8_t effect,
              std::uint8_t param) {
    return Cell{note, instrument, volume, effect, param, true};
}

// The reader's message for a row at or past the end, built from the requested row and the pattern
// length.
std::string row_error(unsigned row, unsigned rows) {
    return "Row " + std::to_string(row) + " does not exist in pattern, pattern length = " + std::to_string(rows) +
           " rows.";
}

using ByteQuery = xm::XMResult<std::uint8_t> (XMTrack::*)(std::uint8_t) const;

// Each look-back query walks up its own channel to the nearest row that sets the field. It falls
// back to 0 for note and instrument and to 64 for volume.
TEST(TrackQueries, LookBack) {
    struct Case {
        std::string name;
        ByteQuery query;
        std::vector<Placed> cells;  // channel 0
        std::vector<unsigned> expected;  // from row 0 on
    };
    const ByteQuery instrument = &XMTrack::instrument_in_force;
    const ByteQuery note_q = &XMTrack::note_in_force;
    const ByteQuery volume = &XMTrack::volume_in_force;
    // Volume is the byte minus 0x10 for bytes 0x10 to 0x50. In the range case row 0's 0x10 gives
    // 0, and rows 1 and 2 (0x0F, 0x51) keep that 0. Row 3's 0x50 gives 64, and row 4's 0x11 gives
    // 1 for rows 4 and 5.
    const std::vector<Case> cases{
        {"instrument from the nearest row above", instrument, {{1, 0, fields(_, 5, _)}}, {0, 5, 5, 5}},
        {"a present instrument 0 stops the search", instrument,
         {{0, 0, fields(_, 5, _)}, {2, 0, fields(_, 0, _)}, {3, 0, fields(0x31, _, 0x40)}}, {5, 5, 0, 0, 0}},
        {"an unpacked note 0 stops the search", note_q,
         {{0, 0, note(0x31)}, {1, 0, fields(_, 3, 0x20)}, {2, 0, unpacked(0, 0, 0, 0, 0)}, {3, 0, note(0x61)}},
         {0x31, 0x31, 0, 0x61, 0x61}},
        {"no note at all", note_q, {{1, 0, fields(_, 2, 0x30, 0x0F, 3)}}, {0, 0, 0}},
        {"volume: note, then a value, then a value out of range", volume,
         {{0, 0, note(0x31)}, {1, 0, fields(_, _, 0x30)}, {2, 0, fields(_, _, 0x80)}}, {64, 32, 32, 32}},
        {"volume: nothing gives full volume", volume, {{1, 0, fields(_, 4, 0x0F, 0x0F, 3)}}, {64, 64, 64}},
        {"volume: the range ends 0x10 and 0x50", volume,
         {{0, 0, fields(_, _, 0x10)},
          {1, 0, fields(_, _, 0x0F)},
          {2, 0, fields(_, _, 0x51)},
          {3, 0, fields(_, _, 0x50)},
          {4, 0, fields(_, _, 0x11)}},
         {0, 0, 0, 64, 1, 1}},
        {"volume: a note without a value is full volume", volume,
         {{0, 0, fields(_, _, 0x20)}, {1, 0, note(0x31, 1)}, {3, 0, fields(0x31, _, 0x20)}, {4, 0, note(0x31, _, 0x60)}},
         {16, 64, 64, 16, 64, 64}},
        {"volume: an unpacked volume 0 counts as none", volume,
         {{0, 0, fields(_, _, 0x18)}, {1, 0, unpacked(0, 0, 0, 0, 0)}, {2, 0, fields(_, _, 0x00)}}, {8, 64, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The other channel holds the opposite entries, to show that the
        // query stays in its own track.
        std::vector<Placed> cells = c.cells;
        // Every row of channel 1 gets note 0x7F, instrument 0x7F and volume 0x3F, which match no
        // channel-0 expectation.
        for (int r = 0; r < static_cast<int>(c.expected.size()); ++r) {
            cells.push_back({r, 1, fields(0x7F, 0x7F, 0x3F)});
        }
        // The pattern has one row per expectation, so every row is queried and none lies past the
        // end.
        const XModule module = module_with(static_cast<std::uint16_t>(c.expected.size()), cells);
        ASSERT_EQ(module.patterns.size(), 1u);
        const XMTrack& track = module.patterns[0].tracks.at(0);
        for (std::size_t r = 0; r < c.expected.size(); ++r) {
            // Calls the member the case names through the pointer-to-member, so one loop covers
            // all three queries.
            const auto got = (track.*c.query)(static_cast<std::uint8_t>(r));
            ASSERT_TRUE(got.ok()) << got.error().why;
            EXPECT_EQ(got.value(), c.expected[r]) << "row " << r;
        }
    }
}

// Stored-entry queries report fields as written. The unpacked row 0 has a present note and effect
// and parameter 0, while absent fields give false or an empty optional.
TEST(TrackQueries, EntriesAsStored) {
    const XModule module = module_with(
        3, {{0, 0, unpacked(0, 0, 0, 0, 0)}, {1, 0, fields(_, 1, _, 0x0F, _)}, {2, 0, fields(0x31, _, _, _, 0x20)}});
    ASSERT_EQ(module.patterns.size(), 1u);
    const XMTrack& t = module.patterns[0].tracks[0];
    const std::vector<bool> note_present{true, false, true};
    const std::vector<Byte8> effect{0, 0x0F, _}, param{0, _, 0x20};
    for (std::uint8_t r = 0; r < 3; ++r) {
        EXPECT_EQ(t.note_present(r).value(), note_present[r]) << "row " << int(r);
        EXPECT_EQ(t.effect(r).value(), effect[r]) << "row " << int(r);
        EXPECT_EQ(t.effect_param(r).value(), param[r]) << "row " << int(r);
    }
}

// Every row query, look-back ones included, rejects a row at or past the length with the same
// message, even row 0 of a zero-row pattern.
TEST(TrackQueries, RowsBeyondTheTrackFail) {
    struct Case {
        std::uint16_t rows;
        std::uint8_t row;
    };
    for (const Case& c : {Case{64, 64}, Case{64, 200}, Case{1, 1}, Case{0, 0}, Case{255, 255}}) {
        SCOPED_TRACE(c.rows);
        const XModule module = module_with(c.rows, {});
        ASSERT_EQ(module.patterns.size(), 1u);
        const XMTrack& t = module.patterns[0].tracks[0];
        // The expected length is the row count's low byte, which equals the count for these cases.
        const std::string why = row_error(c.row, c.rows & 0xFF);
        EXPECT_EQ(t.validate_row(c.row).error().why, why);
        EXPECT_EQ(t.effect(c.row).error().why, why);
        EXPECT_EQ(t.effect_param(c.row).error().why, why);
        EXPECT_EQ(t.note_present(c.row).error().why, why);
        EXPECT_EQ(t.note_in_force(c.row).error().why, why);
        EXPECT_EQ(t.instrument_in_force(c.row).error().why, why);
        EXPECT_EQ(t.volume_in_force(c.row).error().why, why);
        // The zero-row case is skipped because it has no valid row and rows - 1 would wrap.
        if (c.row > 0) {
            EXPECT_TRUE(t.validate_row(static_cast<std::uint8_t>(c.rows - 1)).ok());
        }
    }
}

// A row's tempo comes from the latest row at or above it holding effect 0x0F with a parameter
// below 0x20. Within a row the highest channel wins, and with no such row the module default
// applies.
TEST(PatternTempo, LatestRowThenHighestChannel) {
    struct Case {
        std::string name;
        std::vector<Placed> cells;
        std::vector<unsigned> expected;  // from row 0 on
        std::uint16_t default_tempo = 6;
    };
    // In the last case the default 0x0307 gives 7 before row 2, so only its low byte counts. In
    // the second case row 2's 5 holds until row 4's 3.
    const std::vector<Case> cases{
        {"same row: the higher channel wins", {{4, 0, tempo(3)}, {4, 1, tempo(5)}}, {6, 6, 6, 6, 5, 5, 5}},
        {"the later row wins over a higher channel", {{4, 0, tempo(3)}, {2, 1, tempo(5)}}, {6, 6, 5, 5, 3, 3, 3}},
        {"a later row of a lower channel", {{1, 2, tempo(4)}, {2, 1, tempo(7)}, {3, 0, tempo(2)}}, {6, 4, 7, 2, 2}},
        {"an earlier row of a higher channel stays behind",
         {{5, 0, tempo(3)}, {3, 1, tempo(9)}},
         {6, 6, 6, 9, 9, 3, 3}},
        {"BPM values change nothing", {{1, 0, tempo(3)}, {3, 1, tempo(0x7D)}}, {6, 3, 3, 3, 3}},
        {"0x1f is a tempo, 0x20 is not", {{2, 0, tempo(0x1F)}, {4, 0, tempo(0x20)}}, {6, 6, 31, 31, 31, 31}},
        {"a tempo of 0", {{1, 1, tempo(0)}}, {6, 0, 0}},
        {"effect without parameter", {{1, 0, fields(_, _, _, 0x0F, _)}}, {6, 6, 6}},
        {"parameter without effect", {{1, 0, fields(_, _, _, _, 3)}}, {6, 6, 6}},
        {"another effect", {{1, 0, fields(_, _, _, 0x0E, 3)}, {2, 0, unpacked(0, 0, 0, 0, 3)}}, {6, 6, 6}},
        {"the default tempo's low byte", {{2, 0, tempo(4)}}, {7, 7, 4}, 0x0307},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XModule module = module_with(static_cast<std::uint16_t>(c.expected.size()), c.cells, 3, c.default_tempo);
        ASSERT_EQ(module.patterns.size(), 1u);
        for (std::size_t r = 0; r < c.expected.size(); ++r) {
            // The pattern takes the module to reach the default tempo.
            const auto got = module.patterns[0].tempo(module, static_cast<std::uint8_t>(r));
            ASSERT_TRUE(got.ok()) << got.error().why;
            EXPECT_EQ(got.value(), c.expected[r]) << "row " << r;
        }
    }
}

// A row past the end always reports the length as the missing row. Rows 64, 70 and 255 of a 64-row
// pattern share row 64's message, while row 63 still sees row 10's tempo.
TEST(PatternTempo, RowErrorNamesTheFirstMissingRow) {
    const XModule module = module_with(64, {{10, 1, tempo(3)}});
    ASSERT_EQ(module.patterns.size(), 1u);
    const xm::XMPattern& p = module.patterns[0];
    EXPECT_EQ(p.tempo(module, 63).value(), 3);
    EXPECT_EQ(p.tempo(module, 64).error().why, row_error(64, 64));
    EXPECT_EQ(p.tempo(module, 70).error().why, row_error(64, 64));
    EXPECT_EQ(p.tempo(module, 255).error().why, row_error(64, 64));

    const XModule empty = module_with(0, {});
    ASSERT_EQ(empty.patterns.size(), 1u);
    EXPECT_EQ(empty.patterns[0].tempo(empty, 0).error().why, row_error(0, 0));
}

// With zero channels the pattern has no tracks and returns the default for every row. This holds
// even past its 64 rows, with no row error.
TEST(PatternTempo, WithoutTracksTheDefault) {
    const XModule module = module_with(64, {}, 0, 9);
    ASSERT_EQ(module.patterns.size(), 1u);
    ASSERT_TRUE(module.patterns[0].tracks.empty());
    for (std::uint8_t row : {0, 64, 255}) EXPECT_EQ(module.patterns[0].tempo(module, row).value(), 9);
}

// The diagnostic wraps the message in quotes and escapes each double quote and backslash with a
// backslash; an empty message gives empty quotes.
TEST(ParseErrorDiagnostic, QuotesTheMessage) {
    struct Case {
        std::string why, diagnostic;
    };
    const std::vector<Case> cases{
        {row_error(64, 64),
         "XMParseError { why: \"Row 64 does not exist in pattern, pattern length = 64 rows.\" }"},
        {"", "XMParseError { why: \"\" }"},
        {"say \"hi\" \\ bye", "XMParseError { why: \"say \\\"hi\\\" \\\\ bye\" }"},
    };
    for (const Case& c : cases) EXPECT_EQ(xm::XMParseError{c.why}.diagnostic(), c.diagnostic);
}

}  // namespace
