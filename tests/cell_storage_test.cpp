// The reader leaves the cells where the file has them and notes where each
// row's cell begins. Every entry must still read back as the file stores it,
// at any size: up to 255 rows, many channels, cells in both forms, cells that
// end right at the block's end, and patterns of different shapes one after
// the other.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "xm_writer.h"
#include "xmreader/xmreader.h"

using namespace xmtest;

namespace {

using Entry = std::optional<std::uint8_t>;

Cell random_cell(std::mt19937& random) {
    auto chance = [&](unsigned percent) { return random() % 100 < percent; };
    auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    Cell c;
    if (chance(50)) c.note = byte();
    if (chance(40)) c.instrument = byte();
    if (chance(40)) c.volume = byte();
    // Tempo effects often, with parameters on both sides of 0x20.
    if (chance(30)) c.effect = chance(50) ? 0x0F : byte();
    if (chance(30)) c.param = chance(50) ? static_cast<std::uint8_t>(0x1C + random() % 8) : byte();
    c.unpacked = chance(10);
    if (c.unpacked && c.note) *c.note &= 0x7F;  // an unpacked cell starts with its note, bit 7 clear
    return c;
}

// What the file says for a cell: unpacked cells store all five fields.
xm::XMCell expected(const Pattern& pattern, int row, int channel) {
    const auto it = pattern.cells.find({row, channel});
    if (it == pattern.cells.end()) return {};
    const Cell& c = it->second;
    if (!c.unpacked) return xm::XMCell{c.note, c.instrument, c.volume, c.effect, c.param};
    return xm::XMCell{c.note.value_or(0), c.instrument.value_or(0), c.volume.value_or(0), c.effect.value_or(0),
                      c.param.value_or(0)};
}

void expect_same_cells(const Module& m, const xm::XModule& module) {
    ASSERT_EQ(module.patterns.size(), m.patterns.size());
    for (std::size_t p = 0; p < m.patterns.size(); ++p) {
        const Pattern& written = m.patterns[p];
        const xm::XMPattern& read = module.patterns[p];
        const int rows = written.rows & 0xFF;
        ASSERT_EQ(read.tracks.size(), m.channels);
        for (int c = 0; c < m.channels; ++c) {
            const xm::XMTrack& track = read.tracks[c];
            ASSERT_EQ(track.rows(), static_cast<std::size_t>(rows)) << "pattern " << p << ", channel " << c;
            for (int r = 0; r < rows; ++r) {
                ASSERT_EQ(track.cell(r), expected(written, r, c))
                    << "pattern " << p << ", channel " << c << ", row " << r;
            }
            EXPECT_EQ(track.cell(rows), xm::XMCell{}) << "a row past the end";
        }
    }
}

TEST(CellStorage, EveryEntryReadsBackOnRandomModules) {
    std::mt19937 random(0x2600);
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE("module " + std::to_string(n));
        Module m;
        m.channels = static_cast<std::uint16_t>(1 + random() % 24);
        m.patterns.clear();
        const unsigned patterns = 1 + random() % 5;
        for (unsigned p = 0; p < patterns; ++p) {
            Pattern pattern;
            // Mostly long patterns; some with a single row or none.
            const unsigned shape = random() % 10;
            pattern.rows = static_cast<std::uint16_t>(shape == 0 ? random() % 2 : 1 + random() % 255);
            const unsigned density = random() % 100;
            for (int r = 0; r < pattern.rows; ++r) {
                for (int c = 0; c < m.channels; ++c) {
                    if (random() % 100 < density) pattern.at(r, c, random_cell(random));
                }
            }
            // A busy pattern would not fit the 16-bit packed size.
            if (encode_cells(pattern, m.channels).size() > 0xFFFF) pattern.cells.clear();
            if (shape == 1) pattern.data = Bytes{};  // stored without packed data: empty tracks
            m.patterns.push_back(pattern);
            if (shape == 1) m.patterns.back().cells.clear();
        }
        auto parsed = xm::XModule::parse(write_xm(m));
        ASSERT_TRUE(parsed.ok()) << parsed.error().why;
        expect_same_cells(m, parsed.value());
    }
}

TEST(CellStorage, CellsThatEndAtTheBlockEnd) {
    // The last cells of a block are read with less room after them than the
    // longest cell needs; each form must still come out whole.
    const std::vector<Cell> last_cells = {
        Cell{1, 2, 3, 4, 5},  // packed, all fields
        Cell{1, 2, 3, 4, 5, true},
        Cell{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0x42},
        Cell{},
    };
    for (const Cell& last : last_cells) {
        Module m;
        m.channels = 3;
        m.patterns[0].rows = 2;
        m.patterns[0].at(1, 1, Cell{9, std::nullopt, 0x40, std::nullopt, std::nullopt, true}).at(1, 2, last);
        auto parsed = xm::XModule::parse(write_xm(m));
        ASSERT_TRUE(parsed.ok()) << parsed.error().why;
        expect_same_cells(m, parsed.value());
    }
}

TEST(CellStorage, CellsRunningPastTheBlockFailInAnyPattern) {
    for (int damaged = 0; damaged < 3; ++damaged) {
        SCOPED_TRACE("damaged pattern " + std::to_string(damaged));
        Module m;
        m.patterns.resize(3);
        for (Pattern& p : m.patterns) p.rows = 4;
        m.patterns[1].rows = 200;
        // The last cell announces five fields; only four bytes follow it.
        Bytes cells = encode_cells(m.patterns[damaged], m.channels);
        cells.back() = 0x9F;
        cells.insert(cells.end(), {1, 2, 3, 4});
        m.patterns[damaged].data = cells;
        auto parsed = xm::XModule::parse(write_xm(m));
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().why, "XM Pattern data corrupt or incomplete.");
    }
}

// Tracks and patterns read the file's bytes in place; what is copied or moved
// out of a module must stay whole after the module is gone.
TEST(CellStorage, TracksAndPatternsOutliveTheirModule) {
    Module m;
    m.patterns.resize(3);
    for (int p = 0; p < 3; ++p) m.patterns[p].at(5, 1, note(static_cast<std::uint8_t>(49 + p), 3, 0x30));
    std::optional<xm::XMTrack> kept;
    xm::XMTrack moved;
    std::optional<xm::XMPattern> copied, taken;
    xm::XMPattern assigned, move_assigned;
    {
        auto parsed = xm::XModule::parse(write_xm(m));
        ASSERT_TRUE(parsed.ok());
        std::vector<xm::XMPattern>& patterns = parsed.value().patterns;
        kept = patterns[0].tracks[1];
        moved = std::move(patterns[0].tracks[1]);
        copied = patterns[1];
        taken = std::move(patterns[1]);
        assigned = patterns[2];
        move_assigned = std::move(patterns[2]);
        patterns[2] = *copied;  // over a pattern that was moved from
    }
    for (const xm::XMTrack* track : {&*kept, &moved, &copied->tracks[1], &taken->tracks[1], &assigned.tracks[1],
                                     &move_assigned.tracks[1]}) {
        EXPECT_EQ(track->rows(), 64u);
        const xm::XMCell cell = track->cell(5);
        EXPECT_TRUE(cell.note == Entry(49) || cell.note == Entry(50) || cell.note == Entry(51));
        EXPECT_EQ(cell.instrument, Entry(3));
        EXPECT_EQ(cell.volume, Entry(0x30));
        EXPECT_EQ(track->cell(4), xm::XMCell{});
    }
    EXPECT_EQ(copied->tracks[1].cell(5).note, Entry(50));
    EXPECT_EQ(move_assigned.tracks[1].cell(5).note, Entry(51));
}

}  // namespace
