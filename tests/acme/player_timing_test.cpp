// The player on the console model against the song's timeline: when each
// channel's entry sounds, how evenly the samples come, and the frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "acme.h"
#include "player_run.h"
#include "run_varnel.h"
#include "xm_writer.h"

namespace acmetest {
namespace {

// The highest note each waveform plays (as written, instrument w + 1).
constexpr std::uint8_t kTopNote[7] = {105, 93, 82, 69, 69, 22, 22};

xmtest::Module busy_song(unsigned w1, unsigned w2, std::uint8_t speed, std::uint16_t bpm, bool every_tick) {
    xmtest::Module song;
    song.tempo = speed;
    song.bpm = bpm;
    song.patterns[0].rows = 32;
    const auto i1 = static_cast<std::uint8_t>(w1 + 1), i2 = static_cast<std::uint8_t>(w2 + 1);
    for (int row = 0; row < 32; ++row) {
        song.patterns[0].at(row, 0, xmtest::note(static_cast<std::uint8_t>(kTopNote[w1] - (row & 1)), i1));
        song.patterns[0].at(row, 1, xmtest::note(static_cast<std::uint8_t>(kTopNote[w2] - ((row + 1) & 1)), i2));
    }
    (void)every_tick;
    return song;
}

using PlayerTiming = WithAcme;

TEST_F(PlayerTiming, DemoAndBusySongs) {
    for (bool pal : {false, true}) {
        const xmtest::TempDir dir;
        const xmtest::Module song = busy_song(3, 4, 1, 255, false);
        ASSERT_EQ(xmtest::convert(dir, song).status, 0);
        const Assembly a = assemble_cartridge(acme, dir, pal);
        ASSERT_EQ(a.status, 0) << a.messages;
        if (std::getenv("VARNEL_DUMP")) std::system(("cp -r " + dir.path().string() + " /tmp/dump" + (pal ? "pal" : "ntsc")).c_str());
        const PlayerRun run = run_player(a, pal, 3.0);
        ASSERT_EQ(run.fault, "");
        std::printf("vsync %zu/%zu, levels %zu %zu, sets %zu, frame0 %llu\n", run.vsync_on.size(), run.vsync_off.size(),
                    run.level_writes[0].size(), run.level_writes[1].size(), run.sets.size(), (unsigned long long)run.frame0);
        const Lateness l = event_lateness(a, run);
        std::printf("%s: %zu entries, %.3f to %.3f ms\n", pal ? "PAL" : "NTSC", l.entries, l.worst_early, l.worst_late);
    }
}

}  // namespace
}  // namespace acmetest
