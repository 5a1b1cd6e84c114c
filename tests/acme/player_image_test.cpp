// varnel's player as the assembler builds it: its waveform tables hold the
// TIA's own bit patterns, read back as the player reads them, and a tempo
// it can't play stops the assembly.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "acme.h"
#include "musicdata/waveforms.h"
#include "run_varnel.h"
#include "xm_writer.h"

namespace acmetest {
namespace {

using Bits = std::vector<int>;

// The waveform's table in the player.
std::string table_of(std::size_t waveform) {
    std::string name = "tab_";
    for (char c : varnel::kWaveforms[waveform].symbol) name += static_cast<char>(std::tolower(c));
    return name;
}

// One period of the waveform, repeated to make `length` bits.
Bits periods(std::size_t waveform, std::size_t length) {
    const std::vector<std::uint8_t> period = varnel::waveform_bits(waveform);
    Bits bits;
    for (std::size_t i = 0; i < length; ++i) bits.push_back(period[i % period.size()]);
    return bits;
}

// A table as the player plays it: from its last byte down to its first,
// each bit 0 first; the first byte holds its bits below a 1.
Bits played(const Assembly& a, std::uint32_t table, unsigned bytes) {
    Bits bits;
    for (unsigned i = bytes; i-- > 0;) {
        const unsigned byte = a.image.at(table - kImageStart + i);
        unsigned count = 8;
        if (i == 0) {
            count = 0;
            while (count < 8 && (byte >> (count + 1)) != 0) ++count;
            if ((byte >> count) != 1) ADD_FAILURE() << "the first byte has no 1 above its bits: " << byte;
        }
        for (unsigned b = 0; b < count; ++b) bits.push_back(int(byte >> b & 1));
    }
    return bits;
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

// A table may hold several periods of a short waveform, whole ones.
TEST_F(PlayerImage, WaveformTablesHoldTheTiasPatterns) {
    xmtest::Module song;
    song.patterns[0].rows = 8;
    for (std::size_t w = 0; w < varnel::kWaveforms.size(); ++w) {
        const auto instrument = static_cast<std::uint8_t>(w + 1);
        song.patterns[0].at(static_cast<int>(w), 0, xmtest::note(13, instrument));
    }
    const xmtest::TempDir dir;
    ASSERT_EQ(xmtest::convert(dir, song).status, 0);
    for (bool pal : {false, true}) {
        const Assembly a = assemble_cartridge(acme, dir, pal);
        ASSERT_EQ(a.status, 0) << a.messages;
        for (std::size_t w = 0; w < varnel::kWaveforms.size(); ++w) {
            const std::string symbol(varnel::kWaveforms[w].symbol);
            SCOPED_TRACE(symbol);
            // The player finds the table through the symbol's entries.
            const std::uint32_t rank = a.symbol(symbol);
            const std::uint32_t table = a.symbol(table_of(w));
            EXPECT_EQ(a.image.at(a.symbol("wave_lo") - kImageStart + rank), table & 0xff);
            EXPECT_EQ(a.image.at(a.symbol("wave_hi") - kImageStart + rank), table >> 8);
            const unsigned bytes = a.image.at(a.symbol("wave_top") - kImageStart + rank) + 1u;
            const Bits bits = played(a, table, bytes);
            const std::size_t steps = varnel::kWaveforms[w].steps;
            EXPECT_EQ(bits.size() % steps, 0u) << bits.size() << " bits for a period of " << steps;
            EXPECT_TRUE(is_rotation(bits, periods(w, bits.size()))) << "not the TIA's pattern of " << steps << " bits";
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
    for (std::size_t w = 0; w < varnel::kWaveforms.size(); ++w) {
        const bool used = w == 0 || w == 2 || w == 3;  // instruments 1, 3 and 4
        EXPECT_EQ(a.defines(table_of(w)), used) << table_of(w);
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
