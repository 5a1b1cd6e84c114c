// varnel's player as the assembler builds it: its waveform tables hold the
// TIA's own bit patterns, read back as the player reads them, and a tempo
// it can't play stops the assembly.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "acme.h"
#include "musicdata/stream_format.h"
#include "musicdata/waveforms.h"
#include "player_tables.h"
#include "run_varnel.h"
#include "xm_writer.h"

namespace acmetest {
namespace {

using Bits = std::vector<int>;

// The first of the waveform's tables in the player.
std::string table_of(std::size_t waveform) {
    std::string name = "lv_";
    for (char c : varnel::kWaveforms[waveform].symbol) name += static_cast<char>(std::tolower(c));
    return varnel::kWaveforms[waveform].steps > 256 ? name + "_0" : name;
}

// Periods of the waveform, from its first step, `length` steps of them.
Bits periods(std::size_t waveform, std::size_t length) {
    const std::vector<std::uint8_t> period = varnel::waveform_bits(waveform);
    Bits bits;
    for (std::size_t i = 0; i < length; ++i) bits.push_back(period[i % period.size()]);
    return bits;
}

using PlayerImage = WithAcme;

// Walked as the player walks them, the tables play the TIA's own patterns,
// period after period, however late within its guard the song's work moves
// the walk on at a table's end.
TEST_F(PlayerImage, WaveformTablesPlayTheTiasPatterns) {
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
            const std::size_t steps = 3 * varnel::kWaveforms[w].steps + 7;
            for (bool late : {false, true}) EXPECT_EQ(played_levels(a, symbol, steps, late), periods(w, steps)) << "late " << late;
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

// The assembler holds every timed path against its budget: each hook adds
// cycles (the frame's, a unit's, the kernel's), pairs to an event's start
// or bytes before the code, one at a time, and the assembly must stop with
// the message that names what broke before the hook gets far. The tempos
// are the ends of the range (the slowest counts half ticks).
TEST_F(PlayerImage, EachTimedPathsBudgetStopsTheAssembly) {
    struct Hook {
        const char* define;
        const char* message;
    };
    const Hook hooks[] = {
        {"KERNEL_EXTRA", "kA takes"},
        {"UNIT_EXTRA", "too late for the sled"},
        {"FRAME_EXTRA", "the frame's start takes"},
        {"EVENT_EXTRA", "an event can start"},
        {"CODE_SHIFT", "a timed branch crosses a page"},
    };
    for (unsigned bpm : {1u, 255u}) {
        xmtest::Module song;
        song.bpm = static_cast<std::uint16_t>(bpm);
        song.patterns[0].rows = 1;
        song.patterns[0].at(0, 0, xmtest::note(49, 1));
        const xmtest::TempDir dir;
        ASSERT_EQ(xmtest::convert(dir, song).status, 0);
        for (bool pal : {false, true}) {
            for (const Hook& hook : hooks) {
                SCOPED_TRACE(std::string(pal ? "PAL" : "NTSC") + ", BPM " + std::to_string(bpm) + ", " + hook.define);
                Assembly a = assemble_cartridge(acme, dir, pal);
                ASSERT_EQ(a.status, 0) << a.messages;
                int extra = 0;
                while (a.status == 0 && extra < 256) {
                    ++extra;
                    a = assemble_cartridge(acme, dir, pal, "-D" + std::string(hook.define) + "=" + std::to_string(extra));
                }
                ASSERT_NE(a.status, 0) << "no limit found";
                EXPECT_NE(a.messages.find(hook.message), std::string::npos) << extra << " more: " << a.messages;
            }
        }
    }
}

// The player reads the pattern stream by its own names for the stream's
// layout: they must be the converter's. (And its RAM where the Stella tests
// look.)
TEST_F(PlayerImage, ReadsTheStreamAsTheConverterWritesIt) {
    xmtest::Module song;
    song.patterns[0].rows = 1;
    song.patterns[0].at(0, 0, xmtest::note(49, 1));
    const xmtest::TempDir dir;
    ASSERT_EQ(xmtest::convert(dir, song).status, 0);
    const Assembly a = assemble_cartridge(acme, dir, false);
    ASSERT_EQ(a.status, 0) << a.messages;
    EXPECT_EQ(a.symbol("DURATION_SHIFT"), varnel::kTicksShift);
    EXPECT_EQ(a.symbol("UNCHANGED_1"), varnel::kUnchangedFlag[0]);
    EXPECT_EQ(a.symbol("UNCHANGED_2"), varnel::kUnchangedFlag[1]);
    EXPECT_EQ(a.symbol("WAVEFORM_MASK"), varnel::kWaveformMask);
    EXPECT_EQ(a.symbol("VOLUME_SHIFT"), varnel::kVolumeShift);
    EXPECT_EQ(a.symbol("ENTRY_BYTES"), varnel::kEntryBytes);
    // (and the Stella tests find the channels' table pointers here)
    EXPECT_EQ(a.symbol("pt"), 0x80u);
    EXPECT_EQ(a.symbol("pt") + a.symbol("CH"), 0x8du);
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
