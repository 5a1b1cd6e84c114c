// varnel's player run on the console model (player/console), cycle by
// cycle: what it writes to the TIA and when, and each channel's state at the
// moment the player says it sounds as an event asks ("channel_set"), read
// from its RAM through the labels that the assembly gives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acme.h"
#include "sound.h"
#include "stream_decoder.h"

namespace acmetest {

struct ChannelSet {
    std::uint64_t cycle = 0;
    unsigned channel = 0;  // 0 or 1
    Sound sound;
};

struct PlayerRun {
    double cpu_hz = 0;
    std::uint64_t frame0 = 0;                      // the cycle the first pair's kA starts
    std::vector<std::uint64_t> level_writes[2];    // AUDV0, AUDV1
    std::vector<std::uint64_t> rises[2];           // writes that raise a channel's level from 0
    std::vector<std::uint64_t> vsync_on, vsync_off;
    std::vector<ChannelSet> sets;
    // Each channel's steps: how far kA moves its table pointer each pair,
    // and a PAL frame's start for its odd slot (the song's work moves it
    // elsewhere between kB and kA). A cycle for each step.
    std::vector<std::uint64_t> steps_at[2];
    std::uint64_t cycles = 0;                      // how far it ran
    std::string fault;                             // a CPU fault, or another write than the player makes
};

PlayerRun run_player(const Assembly& assembly, bool pal, double seconds);

// What the song's timeline asks of each channel, event by event: the tick
// on which the channel's entry starts and the sound it asks for, over
// `passes` passes of the sequence.
struct Due {
    std::uint64_t tick = 0;
    Sound sound;
};
std::vector<Due> due_sets(const Playback& playback, unsigned channel, unsigned passes);

// The cycle of a tick on the player's timeline (tick 0 at TIMELINE_PAIRS
// pairs after frame 0's start, then the tempo's 2.5 / BPM seconds a tick).
double tick_cycle(const Assembly& assembly, const PlayerRun& run, std::uint64_t tick);

// How far from its tick each channel's entry starts, in milliseconds (late
// is positive), for the entries due up to `until_ms` before the run's end;
// records a test failure for an entry that sounds other than asked or that
// doesn't come at all.
struct Lateness {
    double worst_late = -1e9;
    double worst_early = 1e9;  // the least lateness
    std::size_t entries = 0;
};
Lateness event_lateness(const Assembly& assembly, const PlayerRun& run, double until_ms = 100);

}  // namespace acmetest
