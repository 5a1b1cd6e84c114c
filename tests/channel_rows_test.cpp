// The one-pass row states and the module's own queries against the rules
// worked out here from the cells as written, looking back row by row: on
// random patterns all must agree on every row.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "musicdata/channel_rows.h"
#include "xm_writer.h"
#include "xmreader/xmreader.h"

using namespace xmtest;

namespace {

class RandomCells {
public:
    explicit RandomCells(std::uint32_t seed) : random_(seed) {}

    unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }
    std::uint8_t byte_from(unsigned low, unsigned high) { return static_cast<std::uint8_t>(low + below(high - low + 1)); }

    // Values cluster around the edges the queries care about: the volume
    // range 0x10..0x50 and the tempo limit 0x20.
    Cell cell() {
        Cell c;
        if (chance(30)) c.note = chance(10) ? 0 : byte_from(1, 97);
        if (chance(30)) c.instrument = byte_from(0, 8);
        if (chance(40)) {
            const unsigned edge = chance(50) ? 0x10 : 0x50;
            c.volume = chance(80) ? byte_from(edge - 2, edge + 2) : byte_from(0, 0xFF);
        }
        if (chance(30)) c.effect = chance(75) ? 0x0F : byte_from(0x0D, 0x10);
        if (chance(35)) c.param = chance(70) ? byte_from(0x1E, 0x22) : byte_from(0, 0x21);
        c.unpacked = chance(5);
        return c;
    }

private:
    std::mt19937 random_;
};

// A cell as the file stores it: an unpacked cell has all five entries.
Cell stored(const Pattern& pattern, int row, int channel) {
    const auto it = pattern.cells.find({row, channel});
    if (it == pattern.cells.end()) return Cell{};
    Cell c = it->second;
    if (c.unpacked) {
        for (Byte* entry : {&c.note, &c.instrument, &c.volume, &c.effect, &c.param}) *entry = entry->value_or(0);
    }
    return c;
}

struct Expected {
    bool note_present;
    unsigned note, instrument, volume;
};

// Each query's rule as it is stated: look back from the row for the nearest
// row that decides.
Expected look_back(const Pattern& p, int channel, int row) {
    Expected e{stored(p, row, channel).note.has_value(), 0, 0, 64};
    for (int r = row; r >= 0; --r) {
        if (const Byte note = stored(p, r, channel).note) {
            e.note = *note;
            break;
        }
    }
    for (int r = row; r >= 0; --r) {
        if (const Byte instrument = stored(p, r, channel).instrument) {
            e.instrument = *instrument;
            break;
        }
    }
    for (int r = row; r >= 0; --r) {
        const Cell c = stored(p, r, channel);
        if (c.volume && *c.volume >= 0x10 && *c.volume <= 0x50) {
            e.volume = *c.volume - 0x10u;
            break;
        }
        if (c.note) break;
    }
    return e;
}

// Channel by channel, each row up to this one; a later row, or on the same
// row a higher channel, replaces the tempo.
unsigned tempo_at(const Module& m, int row) {
    unsigned tempo = m.tempo & 0xFF;
    int start = 0;
    for (int c = 0; c < m.channels; ++c) {
        for (int r = start; r <= row; ++r) {
            const Cell cell = stored(m.patterns[0], r, c);
            if (cell.effect == Byte(0x0F) && cell.param && *cell.param < 0x20) {
                tempo = *cell.param;
                start = r;
            }
        }
    }
    return tempo;
}

TEST(ChannelRows, AgreeWithTheQueriesOnRandomPatterns) {
    RandomCells random(0x2600);
    for (int n = 0; n < 400; ++n) {
        SCOPED_TRACE("pattern " + std::to_string(n));
        Module m;
        m.channels = static_cast<std::uint16_t>(2 + random.below(3));
        m.tempo = random.byte_from(0, 0x21);
        Pattern& p = m.patterns[0];
        p.rows = static_cast<std::uint16_t>(random.below(33));
        if (random.chance(5)) {
            p.data = Bytes{};  // stored empty
        } else {
            const unsigned density = 10 + random.below(60);
            for (int r = 0; r < p.rows; ++r) {
                for (int c = 0; c < m.channels; ++c) {
                    if (random.chance(density)) p.at(r, c, random.cell());
                }
            }
        }
        auto parsed = xm::XModule::parse(write_xm(m));
        ASSERT_TRUE(parsed.ok()) << parsed.error().why;
        const xm::XModule& module = parsed.value();
        const xm::XMPattern& pattern = module.patterns.at(0);

        const auto tempos = pattern.tempos(module.default_tempo());
        ASSERT_EQ(tempos.size(), p.rows);
        for (std::size_t r = 0; r < tempos.size(); ++r) {
            const unsigned expected = tempo_at(m, static_cast<int>(r));
            EXPECT_EQ(tempos[r], expected) << "row " << r;
            EXPECT_EQ(pattern.tempo(module, static_cast<std::uint8_t>(r)).value(), expected) << "row " << r;
        }
        for (std::size_t c = 0; c < pattern.tracks.size(); ++c) {
            const xm::XMTrack& track = pattern.tracks[c];
            const auto rows = varnel::channel_rows(track);
            ASSERT_EQ(rows.size(), p.rows);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                SCOPED_TRACE("channel " + std::to_string(c) + ", row " + std::to_string(r));
                const auto row = static_cast<std::uint8_t>(r);
                const Expected e = look_back(p, static_cast<int>(c), static_cast<int>(r));
                EXPECT_EQ(rows[r].note_present, e.note_present);
                EXPECT_EQ(rows[r].sound.note, e.note);
                EXPECT_EQ(rows[r].sound.volume, e.volume);
                EXPECT_EQ(rows[r].sound.instrument, e.instrument);
                EXPECT_EQ(track.note_present(row).value(), e.note_present);
                EXPECT_EQ(track.note_in_force(row).value(), e.note);
                EXPECT_EQ(track.volume_in_force(row).value(), e.volume);
                EXPECT_EQ(track.instrument_in_force(row).value(), e.instrument);
            }
        }
    }
}

}  // namespace
