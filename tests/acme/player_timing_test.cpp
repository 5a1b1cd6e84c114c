// The player's images run on the console model and held against the song's
// timeline as varnel's own output files give it: each channel's entry
// starts within 2 ms of its tick and sounds as the entry says, a channel's
// samples come evenly, frames keep their lines, notes their pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "acme.h"
#include "musicdata/note_div.h"
#include "musicdata/waveforms.h"
#include "player_run.h"
#include "random_songs.h"
#include "run_varnel.h"
#include "xm_writer.h"

namespace acmetest {
namespace {

constexpr double kBoundMs = 2.0;

// The highest note each waveform plays, as written (instrument w + 1).
constexpr std::uint8_t kTopNote[7] = {105, 93, 82, 69, 69, 22, 22};

std::uint8_t instrument(unsigned waveform) { return static_cast<std::uint8_t>(waveform + 1); }

// Both channels at their waveforms' top notes, each changing note on every
// row, one a row after the other: an event on every row, both entries in it.
xmtest::Module busy_song(unsigned w1, unsigned w2, std::uint8_t speed, std::uint16_t bpm) {
    xmtest::Module song;
    song.tempo = speed;
    song.bpm = bpm;
    song.patterns[0].rows = 32;
    for (int row = 0; row < 32; ++row) {
        song.patterns[0].at(row, 0, xmtest::note(static_cast<std::uint8_t>(kTopNote[w1] - (row & 1)), instrument(w1)));
        song.patterns[0].at(row, 1, xmtest::note(static_cast<std::uint8_t>(kTopNote[w2] - (~row & 1)), instrument(w2)));
    }
    return song;
}

// Frames: every one of FRAME_LINES lines, VSYNC on for 3 of them.
void expect_frames(const Assembly& a, const PlayerRun& run) {
    const std::uint64_t frame = a.symbol("FRAME_CYCLES");
    ASSERT_GE(run.vsync_on.size(), 2u);
    for (std::size_t i = 0; i + 1 < run.vsync_on.size(); ++i) {
        ASSERT_EQ(run.vsync_on[i + 1] - run.vsync_on[i], frame) << "frame " << i;
        const auto off = std::upper_bound(run.vsync_off.begin(), run.vsync_off.end(), run.vsync_on[i]);
        ASSERT_NE(off, run.vsync_off.end());
        ASSERT_LT(*off, run.vsync_on[i + 1]);
        ASSERT_EQ(*off / 76 - run.vsync_on[i] / 76, 3u) << "lines of VSYNC in frame " << i;
    }
}

// A channel's samples, from the player's first: every interval within 4
// cycles of the mean, but for at most one place a frame.
void expect_even_samples(const PlayerRun& run) {
    for (unsigned channel = 0; channel < 2; ++channel) {
        std::vector<std::uint64_t> writes;
        for (std::uint64_t w : run.level_writes[channel])
            if (w >= run.frame0) writes.push_back(w);
        ASSERT_GE(writes.size(), 2u);
        const double mean = static_cast<double>(writes.back() - writes.front()) / static_cast<double>(writes.size() - 1);
        std::size_t frame = 0, uneven_in_frame = 0;
        for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
            while (frame < run.vsync_on.size() && run.vsync_on[frame] <= writes[i]) ++frame, uneven_in_frame = 0;
            const double interval = static_cast<double>(writes[i + 1] - writes[i]);
            if (std::abs(interval - mean) <= 4) continue;
            ASSERT_EQ(++uneven_in_frame, 1u) << "channel " << channel + 1 << ": a second uneven interval (" << interval
                                             << " cycles, mean " << mean << ") in frame " << frame;
        }
    }
}

struct Standard {
    bool pal;
    const char* name;
};
constexpr Standard kStandards[] = {{false, "NTSC"}, {true, "PAL"}};

// Runs the song converted in `dir` on both standards; the worst start
// against the bound.
void expect_on_time(const std::filesystem::path& acme, const xmtest::TempDir& dir, double seconds,
                    const std::string& name) {
    if (const char* dump = std::getenv("VARNEL_DUMP"); dump && name == dump)
        std::system(("rm -rf /tmp/dump && cp -r " + dir.path().string() + " /tmp/dump").c_str());
    for (const Standard& standard : kStandards) {
        SCOPED_TRACE(standard.name);
        const Assembly a = assemble_cartridge(acme, dir, standard.pal);
        ASSERT_EQ(a.status, 0) << a.messages;
        const PlayerRun run = run_player(a, standard.pal, seconds);
        ASSERT_EQ(run.fault, "");
        expect_frames(a, run);
        expect_even_samples(run);
        const Lateness lateness = event_lateness(a, run);
        ASSERT_GT(lateness.entries, 0u);
        std::printf("  %-28s %-4s %4zu entries, starts %+.2f to %+.2f ms from their ticks\n", name.c_str(),
                    standard.name, lateness.entries, lateness.worst_early, lateness.worst_late);
        EXPECT_LE(lateness.worst_late, kBoundMs);
        EXPECT_GE(lateness.worst_early, -kBoundMs);
    }
}

void expect_on_time(const std::filesystem::path& acme, const xmtest::Module& song, double seconds,
                    const std::string& name) {
    const xmtest::TempDir dir;
    const xmtest::RunOutput converted = xmtest::convert(dir, song);
    ASSERT_EQ(converted.status, 0) << converted.out << converted.err;
    expect_on_time(acme, dir, seconds, name);
}

using PlayerTiming = WithAcme;

std::string waveform_name(unsigned w) { return std::string(varnel::kWaveforms[w].symbol); }

// The demo song, its first 20 seconds.
TEST_F(PlayerTiming, TheDemoSong) {
    const xmtest::TempDir dir;
    const xmtest::RunOutput converted = xmtest::run_varnel(dir, {VARNEL_EXAMPLES_DIR "/demo.xm"});
    ASSERT_EQ(converted.status, 0) << converted.out << converted.err;
    expect_on_time(acme, dir, 20.0, "the demo song");
}

// Every ordered pairing of the waveforms at their top notes, an event on
// every tick (speed 1) at the fastest tempo.
TEST_F(PlayerTiming, EveryPairingOfTopNotesOnEveryTick) {
    for (unsigned w1 = 0; w1 < 7; ++w1) {
        for (unsigned w2 = 0; w2 < 7; ++w2) {
            expect_on_time(acme, busy_song(w1, w2, 1, 255), 2.0, waveform_name(w1) + "/" + waveform_name(w2));
        }
    }
}

// Speeds and tempos across their range, on the pairing with the most table
// ends (the long waveforms) and on a short one.
TEST_F(PlayerTiming, SpeedsAndTempos) {
    for (const auto& [w1, w2] : {std::pair{1u, 6u}, std::pair{0u, 2u}}) {
        for (std::uint8_t speed : {1, 2, 3, 6}) {
            for (std::uint16_t bpm : {1, 125, 255}) {
                const double seconds = bpm == 1 ? 10.0 : 3.0;
                expect_on_time(acme, busy_song(w1, w2, speed, bpm), seconds,
                               waveform_name(w1) + "/" + waveform_name(w2) + " speed " + std::to_string(speed) +
                                   " BPM " + std::to_string(bpm));
            }
        }
    }
}

// What the player's own reader meets in the stream: a stream over several
// pages (events across a page's end), the sequence's end and start again,
// patterns that the file doesn't store, a pattern of one row, rests,
// key-offs and silent channels.
TEST_F(PlayerTiming, TheStreamsCornersPlayAsWritten) {
    xmtest::Module long_stream;
    long_stream.tempo = 1;
    long_stream.bpm = 200;
    long_stream.patterns.assign(6, xmtest::Pattern{});
    long_stream.order = {0, 1, 2, 3, 4, 5, 2};
    for (int p = 0; p < 6; ++p) {
        long_stream.patterns[p].rows = 40;
        for (int row = 0; row < 40; ++row) {
            const auto n = static_cast<std::uint8_t>(30 + (row * 7 + p * 5) % 40);
            long_stream.patterns[p].at(row, 0, xmtest::note(n, instrument(static_cast<unsigned>(row + p) % 5)));
            long_stream.patterns[p].at(row, 1, xmtest::note(static_cast<std::uint8_t>(n + 3), instrument(static_cast<unsigned>(row) % 4)));
        }
    }
    expect_on_time(acme, long_stream, 6.0, "a stream over pages");

    xmtest::Module corners;
    corners.tempo = 2;
    corners.patterns.assign(3, xmtest::Pattern{});
    corners.order = {0, 7, 1, 9, 2};  // patterns 7 and 9 aren't in the file: 64 empty rows
    corners.patterns[0].rows = 8;
    corners.patterns[0]
        .at(0, 0, xmtest::note(49, 1))
        .at(0, 1, xmtest::note(37, 4, 0x10))  // a silent entry
        .at(2, 0, xmtest::note(97))           // key-off
        .at(3, 1, xmtest::note(40, 2, 0x30))
        .at(5, 0, xmtest::note(60, 3))
        .at(6, 1, xmtest::note(97));
    corners.patterns[1].rows = 1;
    corners.patterns[2].rows = 4;
    corners.patterns[2].at(0, 0, xmtest::note(22, 6)).at(1, 1, xmtest::note(22, 7)).at(3, 0, xmtest::note(0, 1, 0x40));
    expect_on_time(acme, corners, 8.0, "rests, key-offs, gaps");
}

// A song whose data reaches close to the cartridge's end: the stream runs to
// the last pages of the image.
TEST_F(PlayerTiming, ASongNearTheCartridgesEnd) {
    xmtest::Module song;
    song.tempo = 1;
    song.bpm = 255;
    const int patterns = 12;
    song.patterns.assign(patterns, xmtest::Pattern{});
    song.order.clear();
    for (int p = 0; p < patterns; ++p) {
        song.order.push_back(static_cast<std::uint8_t>(p));
        song.patterns[p].rows = 50;
        for (int row = 0; row < 50; ++row) {
            song.patterns[p].at(row, 0, xmtest::note(static_cast<std::uint8_t>(20 + (row * 3 + p) % 60), 1));
            song.patterns[p].at(row, 1, xmtest::note(static_cast<std::uint8_t>(25 + (row * 5 + p) % 50), 1));
        }
    }
    const xmtest::TempDir dir;
    ASSERT_EQ(xmtest::convert(dir, song).status, 0);
    const Assembly a = assemble_cartridge(acme, dir, false);
    ASSERT_EQ(a.status, 0) << a.messages;
    EXPECT_GT(a.symbol("image_bytes"), 4092u - 400u) << "the song doesn't reach the end";
    expect_on_time(acme, song, 4.0, "near the cartridge's end");
}

// Seeded random songs, as the round trips make them, each for a few seconds.
TEST_F(PlayerTiming, RandomSongs) {
    unsigned played = 0;
    for (unsigned seed = 1; played < 12 && seed < 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const xmtest::Module song = random_song(random);
        const xmtest::TempDir dir;
        if (xmtest::convert(dir, song).status != 0) continue;  // too big, or a tempo the player can't play
        if (assemble_cartridge(acme, dir, false).status != 0) continue;
        expect_on_time(acme, song, 4.0, "random song " + std::to_string(seed));
        ++played;
        if (HasFailure()) return;
    }
    EXPECT_EQ(played, 12u);
}

// A held note's pitch over 10 s, from the rising edges of its channel's
// levels: within 2 cents of what the note tables say.
// A note held on each channel for 64 rows of 31 ticks (40 s); `check`
// sees its run of 10 s on each standard, with the sound each channel plays.
template <typename Check>
void run_held(const std::filesystem::path& acme, unsigned w1, std::uint8_t n1, unsigned w2, std::uint8_t n2,
              Check check) {
    xmtest::Module song;
    song.tempo = 31;
    song.patterns[0].at(0, 0, xmtest::note(n1, instrument(w1))).at(0, 1, xmtest::note(n2, instrument(w2)));
    const xmtest::TempDir dir;
    ASSERT_EQ(xmtest::convert(dir, song).status, 0);
    for (const Standard& standard : kStandards) {
        SCOPED_TRACE(standard.name);
        const Assembly a = assemble_cartridge(acme, dir, standard.pal);
        ASSERT_EQ(a.status, 0) << a.messages;
        const PlayerRun run = run_player(a, standard.pal, 10.0);
        ASSERT_EQ(run.fault, "");
        const Playback playback = play(a);
        const double rate = standard.pal ? varnel::kRatePal : varnel::kRateNtsc;
        for (unsigned channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE("channel " + std::to_string(channel + 1));
            check(run, channel, playback.ticks.at(0).channel[channel], rate, standard.name);
        }
    }
}

// How often a channel's events come, from the first at or after `from` to
// the last, in events a second.
double per_second(const std::vector<std::uint64_t>& cycles, std::uint64_t from, double cpu_hz) {
    const auto first = std::lower_bound(cycles.begin(), cycles.end(), from);
    if (cycles.end() - first < 2) return 0;
    return static_cast<double>(cycles.end() - first - 1) / (static_cast<double>(cycles.back() - *first) / cpu_hz);
}

// A held note's pitch over 10 s, from the rising edges of its channel's
// levels: within 2 cents of what the note tables say. (Notes whose steps
// come slower than a sample's, so that every step shows in the levels.)
TEST_F(PlayerTiming, HeldNotesKeepTheTablesPitch) {
    for (const auto& [w1, n1, w2, n2] : {std::tuple{0u, 72, 3u, 60}, std::tuple{3u, 52, 0u, 40}}) {
        run_held(acme, w1, static_cast<std::uint8_t>(n1), w2, static_cast<std::uint8_t>(n2),
                 [](const PlayerRun& run, unsigned channel, const Sound& sound, double rate, const char* standard) {
                     const double steps = varnel::kWaveforms[sound.waveform].steps;
                     const double expected = rate * (65536.0 - sound.note) / 65536.0 / steps;
                     ASSERT_GT(run.rises[channel].size(), 100u);
                     const double measured = per_second(run.rises[channel], 0, run.cpu_hz);
                     const double cents = 1200 * std::log2(measured / expected);
                     std::printf("  %s channel %u, %s: %.2f Hz, %+.2f cents\n", standard, channel + 1,
                                 waveform_name(sound.waveform).c_str(), measured, cents);
                     EXPECT_LE(std::abs(cents), 2.0);
                 });
    }
}

// Each waveform at its top note, held on both channels for 10 s (where a
// channel steps on nearly every slot and its table ends come fastest):
// the steps the kernel takes, counted from the channels' table pointers,
// come at the note's rate, within 2 cents.
TEST_F(PlayerTiming, TopNotesHeldKeepTheirSteps) {
    for (unsigned w = 0; w < 7; ++w) {
        SCOPED_TRACE(waveform_name(w));
        run_held(acme, w, kTopNote[w], w, static_cast<std::uint8_t>(kTopNote[w] - 1),
                 [](const PlayerRun& run, unsigned channel, const Sound& sound, double rate, const char*) {
                     const double expected = rate * (65536.0 - sound.note) / 65536.0;
                     // from a second in, to the end
                     const std::vector<std::uint64_t>& steps = run.steps_at[channel];
                     const std::uint64_t from = run.frame0 + static_cast<std::uint64_t>(run.cpu_hz);
                     ASSERT_GT(steps.end() - std::lower_bound(steps.begin(), steps.end(), from), 1000);
                     const double measured = per_second(steps, from, run.cpu_hz);
                     EXPECT_NEAR(1200 * std::log2(measured / expected), 0.0, 2.0);
                 });
    }
}

}  // namespace
}  // namespace acmetest
