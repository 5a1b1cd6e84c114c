// The reader leaves the cells where the file has them and notes where each
// track's cells are; it walks two patterns side by side, and a large module
// on two threads. Every entry must still read back as the file stores it, at
// any size: up to 255 rows, many channels, cells in both forms, cells that
// end right at the block's end, patterns of different shapes walked as a
// pair, and modules large enough to be split between threads.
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

// What the file says for one field of a cell: unpacked cells store all five.
Entry expected(const Pattern& pattern, int row, int channel, int field) {
    const auto it = pattern.cells.find({row, channel});
    if (it == pattern.cells.end()) return std::nullopt;
    const Cell& c = it->second;
    const Entry fields[5] = {c.note, c.instrument, c.volume, c.effect, c.param};
    if (c.unpacked) return fields[field].value_or(0);
    return fields[field];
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
            const xm::XMColumn* columns[5] = {&track.notes, &track.instruments, &track.volumes, &track.effects,
                                              &track.effect_params};
            std::uint64_t tempo_rows[4] = {};
            for (int r = 0; r < rows; ++r) {
                xm::XMCell cell;
                std::uint8_t* const cell_values[5] = {&cell.note, &cell.instrument, &cell.volume, &cell.effect,
                                                      &cell.effect_param};
                for (int f = 0; f < 5; ++f) {
                    const Entry want = expected(written, r, c, f);
                    ASSERT_EQ((*columns[f])[r], want) << "pattern " << p << ", channel " << c << ", row " << r
                                                       << ", field " << f;
                    ASSERT_EQ(columns[f]->value(r), want.value_or(0));
                    if (want) cell.fields |= 1u << f;
                    *cell_values[f] = want.value_or(0);
                }
                ASSERT_EQ(track.present_fields(r), cell.fields) << "pattern " << p << ", channel " << c << ", row " << r;
                ASSERT_EQ(track.cell(r), cell) << "pattern " << p << ", channel " << c << ", row " << r;
                const bool sets_tempo = (cell.fields & 0x18) == 0x18 && cell.effect == 0x0F && cell.effect_param < 0x20;
                if (sets_tempo) tempo_rows[r / 64] |= std::uint64_t{1} << r % 64;
            }
            EXPECT_EQ(track.cell(rows), xm::XMCell{}) << "a row past the end";
            for (int first : {0, 1, 63, 64, 100, 128, 192, 254}) {
                const int word = first / 64, shift = first % 64;
                std::uint64_t want = first < rows ? tempo_rows[word] >> shift : 0;
                if (shift != 0 && word < 3 && first < rows) want |= tempo_rows[word + 1] << (64 - shift);
                ASSERT_EQ(track.tempo_rows(first), want)
                    << "pattern " << p << ", channel " << c << ", tempo rows from " << first;
            }
            for (unsigned wanted : {0x00u, 0x01u, 0x06u, 0x18u, 0x1Fu}) {
                for (int first = 0; first < 256; first += 64) {
                    std::uint64_t rows_with = 0;
                    for (int r = first; r < first + 64 && r < rows; ++r) {
                        if ((track.present_fields(r) & wanted) == wanted) rows_with |= std::uint64_t{1} << (r - first);
                    }
                    ASSERT_EQ(track.rows_with_fields(wanted, first), rows_with)
                        << "pattern " << p << ", channel " << c << ", fields " << wanted << " from row " << first;
                }
            }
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
        const unsigned patterns = 1 + random() % 5;  // odd counts leave a pattern without a partner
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

TEST(CellStorage, CellsRunningPastTheBlockFailInEitherOfTwoPatterns) {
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

// A module with more than a megabyte of pattern data: 64 busy channels in 48
// patterns of 255 rows, some odd in shape.
Module large_module(std::mt19937& random) {
    Module m;
    m.channels = 64;
    m.patterns.assign(48, Pattern{});
    for (std::size_t p = 0; p < m.patterns.size(); ++p) {
        Pattern& pattern = m.patterns[p];
        pattern.rows = p % 7 == 3 ? static_cast<std::uint16_t>(1 + random() % 255) : 255;
        if (p % 11 == 5) {
            pattern.data = Bytes{};  // stored without packed data
            continue;
        }
        for (int r = 0; r < pattern.rows; ++r) {
            for (int c = 0; c < m.channels; ++c) {
                if (random() % 100 < 80) pattern.at(r, c, random_cell(random));
            }
        }
    }
    return m;
}

TEST(CellStorage, ModulesLargeEnoughForTwoThreadsReadBackWhole) {
    std::mt19937 random(0x2601);
    const Module m = large_module(random);
    const Bytes file = write_xm(m);
    ASSERT_GT(file.size(), std::size_t{1} << 20);
    auto parsed = xm::XModule::parse(file);
    ASSERT_TRUE(parsed.ok()) << parsed.error().why;
    expect_same_cells(m, parsed.value());
}

TEST(CellStorage, DamageInEitherHalfOfALargeModuleIsFound) {
    std::mt19937 random(0x2602);
    const Module whole = large_module(random);
    for (std::size_t damaged : {std::size_t{1}, whole.patterns.size() - 1}) {
        SCOPED_TRACE("damaged pattern " + std::to_string(damaged));
        Module m = whole;
        // The last cell lacks its last byte.
        Bytes cells = encode_cells(m.patterns[damaged], m.channels);
        cells.pop_back();
        m.patterns[damaged].data = cells;
        auto parsed = xm::XModule::parse(write_xm(m));
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().why, "XM Pattern data corrupt or incomplete.");
    }
}

// Tracks and patterns live in memory that the module shares with them; what
// is copied or moved out of a module must stay whole after it is gone.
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
        EXPECT_EQ(patterns[0].tracks[1].rows(), 0u);  // left empty by the move
        copied = patterns[1];
        taken = std::move(patterns[1]);
        assigned = patterns[2];
        move_assigned = std::move(patterns[2]);
        patterns[2] = *copied;  // into a pattern whose tracks live in the module
    }
    for (const xm::XMTrack* track : {&*kept, &moved, &copied->tracks[1], &taken->tracks[1], &assigned.tracks[1],
                                     &move_assigned.tracks[1]}) {
        EXPECT_EQ(track->rows(), 64u);
        EXPECT_TRUE(track->notes[5] == Entry(49) || track->notes[5] == Entry(50) || track->notes[5] == Entry(51));
        EXPECT_EQ(track->instruments[5], Entry(3));
        EXPECT_EQ(track->volumes[5], Entry(0x30));
        EXPECT_FALSE(track->notes.present(4));
    }
    EXPECT_EQ(copied->tracks[1].notes[5], Entry(50));
    EXPECT_EQ(move_assigned.tracks[1].notes[5], Entry(51));
}

}  // namespace
