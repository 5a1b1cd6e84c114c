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
            const Bits bits = played_bits(a, symbol);
            const std::size_t steps = varnel::kWaveforms[w].steps;
            EXPECT_EQ(bits.size() % steps, 0u) << bits.size() << " bits for a period of " << steps;
            EXPECT_EQ(bits, periods(w, bits.size())) << "not the TIA's pattern of " << steps << " bits, from its first";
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

// The schedule's checks count a waveform's ones in a stretch of steps as
// at most the player's ONES<n>_<waveform>, in percent, for n to 2n - 1
// steps: no stretch may have more.
TEST_F(PlayerImage, TheOnesCountedForEachWaveformBoundItsStretches) {
    xmtest::Module song;
    song.patterns[0].rows = 8;
    for (std::size_t w = 0; w < varnel::kWaveforms.size(); ++w) {
        song.patterns[0].at(static_cast<int>(w), 0, xmtest::note(13, static_cast<std::uint8_t>(w + 1)));
    }
    const xmtest::TempDir dir;
    ASSERT_EQ(xmtest::convert(dir, song).status, 0);
    const Assembly a = assemble_cartridge(acme, dir, false);
    ASSERT_EQ(a.status, 0) << a.messages;
    for (std::size_t w = 0; w < varnel::kWaveforms.size(); ++w) {
        const std::vector<std::uint8_t> bits = varnel::waveform_bits(w);
        for (std::size_t n = 8; n <= 128; n *= 2) {
            const std::string name = "ONES" + std::to_string(n) + "_" + std::string(varnel::kWaveforms[w].symbol);
            const std::uint32_t percent = a.symbol(name);
            for (std::size_t length = n; length < 2 * n; ++length) {
                for (std::size_t first = 0; first < bits.size(); ++first) {
                    unsigned ones = 0;
                    for (std::size_t i = 0; i < length; ++i) ones += bits[(first + i) % bits.size()];
                    ASSERT_LE(100 * ones, percent * length) << name << ": " << length << " steps from step " << first;
                }
            }
        }
    }
}

// The assembler holds the counted cycles against the schedule: a cycle
// more on the longest pass, or on the longest part of the song's work,
// than the schedule has room for stops the assembly with a message. The
// tempos are the two ends of the range: the fastest ticks cost the passes
// most, the slowest count ticks in two bytes.
TEST_F(PlayerImage, ACycleTooManyOnATimedPathStopsTheAssembly) {
    const std::vector<std::string> budget_messages = {
        "the passes can't keep up", "leaves too little room for the passes after it",
        "too little time before VSYNC for the schedule to catch up"};
    for (unsigned bpm : {1u, 255u}) {
        xmtest::Module song;
        song.bpm = static_cast<std::uint16_t>(bpm);
        song.patterns[0].rows = 1;
        song.patterns[0].at(0, 0, xmtest::note(49, 1));
        const xmtest::TempDir dir;
        ASSERT_EQ(xmtest::convert(dir, song).status, 0);
        for (bool pal : {false, true}) {
            for (const std::string path : {"PASS_EXTRA", "WORK_EXTRA"}) {
                SCOPED_TRACE(std::string(pal ? "PAL" : "NTSC") + ", BPM " + std::to_string(bpm) + ", " + path);
                Assembly a = assemble_cartridge(acme, dir, pal);
                ASSERT_EQ(a.status, 0) << a.messages;
                int extra = 0;
                while (a.status == 0 && extra < 100) {
                    ++extra;
                    a = assemble_cartridge(acme, dir, pal, "-D" + path + "=" + std::to_string(extra));
                }
                ASSERT_NE(a.status, 0) << "no limit found";
                bool budget = false;
                for (const std::string& message : budget_messages) budget |= a.messages.find(message) != std::string::npos;
                EXPECT_TRUE(budget) << extra << " cycles more: " << a.messages;
            }
        }
    }
}

// The player reads the pattern stream by its own names for the stream's
// layout: they must be the converter's.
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
