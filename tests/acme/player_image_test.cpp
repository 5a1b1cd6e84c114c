// varnel's player as the assembler builds it: its waveform tables hold the
// TIA's own bit patterns, read back as the player reads them, and a tempo
// it can't play stops the assembly.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acme.h"
#include "player_tables.h"
#include "run_varnel.h"
#include "xm_writer.h"

namespace acmetest {
namespace {

using Bits = std::vector<int>;

// The TIA's counters, stepped as the chip steps them; each gives the bit it
// puts out before its step.
struct Counters {
    unsigned p4 = 1, p5 = 1, p9 = 1, d31 = 0;
    void step4() { p4 = (p4 >> 1) | (((p4 ^ (p4 >> 1)) & 1) << 3); }
    void step5() { p5 = (p5 >> 1) | (((p5 ^ (p5 >> 2)) & 1) << 4); }
    void step9() { p9 = (p9 >> 1) | (((p9 ^ (p9 >> 4)) & 1) << 8); }
    void step31() { d31 = (d31 + 1) % 31; }
};

Bits pattern(unsigned period, const std::function<int(Counters&)>& next) {
    Counters c;
    Bits bits;
    for (unsigned i = 0; i < period; ++i) bits.push_back(next(c));
    return bits;
}

struct Waveform {
    const char* symbol;
    const char* table;
    std::uint8_t instrument;
    Bits bits;  // one period, from any starting point
};

std::vector<Waveform> waveforms() {
    return {
        {"SQUARE", "tab_square", 1, pattern(6, [](Counters& c) { int b = 1 - int(c.d31 & 1); c.step31(); return b; })},
        {"POLY9", "tab_poly9", 2, pattern(511, [](Counters& c) { int b = c.p9 & 1; c.step9(); return b; })},
        {"POLY4", "tab_poly4", 3, pattern(15, [](Counters& c) { int b = c.p4 & 1; c.step4(); return b; })},
        {"R1813", "tab_r1813", 4, pattern(31, [](Counters& c) { int b = c.d31 < 18; c.step31(); return b; })},
        {"POLY5", "tab_poly5", 5, pattern(31, [](Counters& c) { int b = c.p5 & 1; c.step5(); return b; })},
        // The five-bit counter clocks the four-bit one.
        {"POLY5_4", "tab_poly5_4", 6, pattern(465, [](Counters& c) {
             int b = c.p4 & 1;
             if (c.p5 & 1) c.step4();
             c.step5();
             return b;
         })},
        // The edges of the 31-step tone clock the four-bit counter.
        {"R1813_POLY4", "tab_r1813_poly4", 7, pattern(465, [](Counters& c) {
             int b = c.p4 & 1;
             if (c.d31 == 0 || c.d31 == 18) c.step4();
             c.step31();
             return b;
         })},
    };
}

bool is_rotation(const Bits& a, const Bits& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t shift = 0; shift < a.size(); ++shift) {
        bool same = true;
        for (std::size_t i = 0; i < a.size() && same; ++i) same = a[(i + shift) % a.size()] == b[i];
        if (same) return true;
    }
    return false;
}

using PlayerImage = WithAcme;

TEST_F(PlayerImage, WaveformTablesHoldTheTiasPatterns) {
    xmtest::Module song;
    song.patterns[0].rows = 8;
    for (const Waveform& w : waveforms()) song.patterns[0].at(w.instrument - 1, 0, xmtest::note(13, w.instrument));
    const xmtest::TempDir dir;
    ASSERT_EQ(xmtest::convert(dir, song).status, 0);
    for (bool pal : {false, true}) {
        const Assembly a = assemble_cartridge(acme, dir, pal);
        ASSERT_EQ(a.status, 0) << a.messages;
        for (const Waveform& w : waveforms()) {
            SCOPED_TRACE(w.symbol);
            const unsigned bytes = static_cast<unsigned>((w.bits.size() + 7) / 8);
            // The player finds the table through the symbol's entries.
            const std::uint32_t rank = a.symbol(w.symbol);
            const std::uint32_t table = a.symbol(w.table);
            EXPECT_EQ(a.image.at(a.symbol("wave_lo") - kImageStart + rank), table & 0xff);
            EXPECT_EQ(a.image.at(a.symbol("wave_hi") - kImageStart + rank), table >> 8);
            EXPECT_EQ(a.image.at(a.symbol("wave_top") - kImageStart + rank), bytes - 1);
            const Bits bits = played_bits(a, w.symbol);
            EXPECT_TRUE(is_rotation(bits, w.bits)) << "not the TIA's pattern of " << w.bits.size() << " bits";
        }
    }
}

TEST_F(PlayerImage, OnlyTheWaveformsTheSongUsesAreAssembledIn) {
    xmtest::Module song;
    song.patterns[0].rows = 2;
    song.patterns[0].at(0, 0, xmtest::note(49, 3)).at(1, 1, xmtest::note(49, 4));
    const xmtest::TempDir dir;
    ASSERT_EQ(xmtest::convert(dir, song).status, 0);
    const Assembly a = assemble_cartridge(acme, dir, false);
    ASSERT_EQ(a.status, 0) << a.messages;
    for (const Waveform& w : waveforms()) {
        const bool used = w.instrument == 1 || w.instrument == 3 || w.instrument == 4;
        EXPECT_EQ(a.defines(w.table), used) << w.table;
    }
}

TEST_F(PlayerImage, ATempoOfZeroStopsTheAssembly) {
    xmtest::Module song;
    song.bpm = 0;
    song.patterns[0].rows = 1;
    song.patterns[0].at(0, 0, xmtest::note(49, 1));
    const xmtest::TempDir dir;
    ASSERT_EQ(xmtest::convert(dir, song).status, 0);
    const Assembly a = assemble_cartridge(acme, dir, false);
    EXPECT_NE(a.status, 0);
    EXPECT_NE(a.messages.find("BPM 0 can't be played"), std::string::npos) << a.messages;
    EXPECT_TRUE(a.image.empty());
}

}  // namespace
}  // namespace acmetest
