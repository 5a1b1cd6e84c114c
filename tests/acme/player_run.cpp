/*
 * Runs an assembled cartridge on the console model and records what the player does, then measures
 * its event timing against the decoded stream. run_player watches TIA writes through a hook and,
 * at the labels kA, kB, frame and channel_set, reads the player's RAM through the assembly's
 * symbols. due_sets and tick_cycle place each entry the stream asks for on the cycle timeline, and
 * event_lateness pairs them with the run's channel_set records.
 */
#include "player_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console.h"
#include "clocks.h"
#include "musicdata/waveforms.h"

namespace acmetest {

namespace {

constexpr std::uint8_t kVsync = 0x00, kAudv0 = 0x19, kAudv1 = 0x1a;

// The waveform index of each symbol's number, as def.h numbered them.
std::vector<std::uint8_t> waveform_of_rank(const Assembly& a) {
    // A waveform's symbol value is its rank in RAM and indexes this table, so a rank read back
    // maps to a waveform index; ranks of waveforms the song doesn't use stay 0.
    std::vector<std::uint8_t> by_rank(varnel::kWaveforms.size(), 0);
    for (std::size_t w = 0; w < varnel::kWaveforms.size(); ++w) {
        const std::string symbol(varnel::kWaveforms[w].symbol);
        if (a.defines(symbol)) by_rank.at(a.symbol(symbol)) = static_cast<std::uint8_t>(w);
    }
    return by_rank;
}

}  // namespace

PlayerRun run_player(const Assembly& assembly, bool pal, double seconds) {
    using varnel::console::Console;
    PlayerRun run;
    run.cpu_hz = varnel::console::cpu_hz(pal ? varnel::console::Standard::pal : varnel::console::Standard::ntsc);
    // Bytes past the assembled image read as 0xff, and an image longer than the console's is cut.
    std::vector<std::uint8_t> image(Console::kImageBytes, 0xff);
    std::copy_n(assembly.image.begin(), std::min(assembly.image.size(), image.size()), image.begin());
    Console console(image);
    const std::uint16_t kA = static_cast<std::uint16_t>(assembly.symbol("kA"));
    const std::uint16_t channel_set = static_cast<std::uint16_t>(assembly.symbol("channel_set"));
    const auto ch = static_cast<std::uint8_t>(assembly.symbol("CH"));
    const auto vol = static_cast<std::uint8_t>(assembly.symbol("vol"));
    const auto seg = static_cast<std::uint8_t>(assembly.symbol("seg"));
    const auto dlo = static_cast<std::uint8_t>(assembly.symbol("dlo"));
    const auto dhi = static_cast<std::uint8_t>(assembly.symbol("dhi"));
    const auto dtop = static_cast<std::uint8_t>(assembly.symbol("dtop"));
    const std::vector<std::uint8_t> waveform = waveform_of_rank(assembly);
    const auto pt = static_cast<std::uint8_t>(assembly.symbol("pt"));
    std::uint8_t pt_before[2] = {0, 0};
    const std::uint32_t sg_end = assembly.symbol("sg_end");
    const unsigned guard = assembly.symbol("GUARD");
    bool in_frame = false;
    const std::uint16_t kB = static_cast<std::uint16_t>(assembly.symbol("kB"));
    const std::uint16_t frame = static_cast<std::uint16_t>(assembly.symbol("frame"));

    std::uint8_t level[2] = {0, 0};
    console.on_tia_write = [&](std::uint64_t cycle, std::uint8_t reg, std::uint8_t value) {
        if (reg == kAudv0 || reg == kAudv1) {
            const unsigned channel = reg == kAudv1;
            run.level_writes[channel].push_back(cycle);
            value &= 15;
            // Only the low four bits are a level, so a rise is any write taking a channel from 0
            // to non-zero.
            if (level[channel] == 0 && value != 0) run.rises[channel].push_back(cycle);
            level[channel] = value;
        } else if (reg == kVsync) {
            (value & 2 ? run.vsync_on : run.vsync_off).push_back(cycle);
        }
    };
    const auto end = static_cast<std::uint64_t>(seconds * run.cpu_hz);
    bool started = false;
    while (console.cycle() < end) {
        if (!console.step()) {
            run.fault = console.fault();
            break;
        }
        if (console.held()) continue;
        const std::uint16_t pc = console.pc();
        if (pc == kA || pc == kB || pc == frame) {
            // kA moves the pointers on by the pair's steps, and a PAL frame's
            // start by its odd slot's; what moves them between kB and the
            // next kA otherwise is the song's work.
            if (pc == kA && !started) run.frame0 = console.cycle();
            for (unsigned channel = 0; channel < 2; ++channel) {
                const std::uint8_t now = console.ram(static_cast<std::uint8_t>(pt + channel * ch));
                // the guard: never GUARD steps past the segment's end
                const unsigned segment = console.ram(static_cast<std::uint8_t>(seg + channel * ch));
                const unsigned end = assembly.image.at(sg_end - kImageStart + segment);
                // A guard fault is kept only if no fault is recorded yet, and it is checked at
                // each kA after the first.
                if (pc == kA && started && now >= end && now - end >= guard && run.fault.empty())
                    run.fault = "channel " + std::to_string(channel + 1) + " ran past its table's guard at cycle " +
                                std::to_string(console.cycle());
                // Counted moves are measured from the previous checkpoint: at kB, what kA moved;
                // at kA right after frame, what the frame's start moved. Moves from kB onward are
                // the song's work and go uncounted, but pt_before is still updated so they don't
                // reach the next count.
                const bool counted = (pc == kB && started) || (pc == kA && in_frame);
                if (counted) {
                    // The pointer is a byte, so 0xfe to 0x03 counts 5 steps, each stamped with
                    // this cycle.
                    const unsigned moved = (now - pt_before[channel]) & 0xff;
                    run.steps_at[channel].insert(run.steps_at[channel].end(), moved, console.cycle());
                }
                pt_before[channel] = now;
            }
            in_frame = pc == frame;
            if (pc == kA) started = true;
        }
        if (pc == channel_set) {
            const std::uint8_t x = console.x();
            ChannelSet set;
            set.cycle = console.cycle();
            // X holds the channel's RAM offset, 0 or CH, and indexes vol, seg and the divider
            // bytes.
            set.channel = x == 0 ? 0 : 1;
            if (x != 0 && x != ch) run.fault = "channel_set with X = " + std::to_string(x);
            set.sound.volume = console.ram(static_cast<std::uint8_t>(vol + x));
            const unsigned rank = console.ram(static_cast<std::uint8_t>(seg + x));
            set.sound.waveform = rank < waveform.size() ? waveform[rank] : 0xff;
            const unsigned twice = console.ram(static_cast<std::uint8_t>(dlo + x)) |
                                   console.ram(static_cast<std::uint8_t>(dhi + x)) << 8 |
                                   console.ram(static_cast<std::uint8_t>(dtop + x)) << 16;
            // dlo, dhi and dtop form a 24-bit doubled value; halved and taken from 0x10000 it
            // gives the note value, e.g. 0x000400 gives 0xfe00.
            set.sound.note = static_cast<std::uint16_t>(0x10000 - (twice >> 1));
            run.sets.push_back(set);
        }
    }
    run.cycles = console.cycle();
    return run;
}

std::vector<Due> due_sets(const Playback& playback, unsigned channel, unsigned passes) {
    std::vector<Due> due;
    std::uint64_t tick = 0;
    for (unsigned pass = 0; pass < passes; ++pass) {
        for (const PlayedEvent& event : playback.events) {
            // Ticks keep counting across passes while the sound is read at the tick's place within
            // one pass.
            if (event.entry[channel]) due.push_back({tick, playback.ticks.at(tick % playback.ticks.size()).channel[channel]});
            tick += event.ticks;
        }
    }
    return due;
}

double tick_cycle(const Assembly& a, const PlayerRun& run, std::uint64_t tick) {
    const double frame_cycles = a.symbol("FRAME_CYCLES"), frame_pairs = a.symbol("FRAME_PAIRS");
    // Tick 0 lies TIMELINE_PAIRS pairs of FRAME_CYCLES / FRAME_PAIRS cycles after frame0; each
    // tick then adds 2.5 / BPM seconds, 0.02 s at BPM 125.
    const double origin = run.frame0 + a.symbol("TIMELINE_PAIRS") * frame_cycles / frame_pairs;
    return origin + static_cast<double>(tick) * 2.5 / a.symbol("BPM") * run.cpu_hz;
}

Lateness event_lateness(const Assembly& assembly, const PlayerRun& run, double until_ms) {
    Lateness result;
    const Playback playback = play(assembly);
    if (!playback.error.empty()) {
        ADD_FAILURE() << "the stream decoder: " << playback.error;
        return result;
    }
    const double until = static_cast<double>(run.cycles) - until_ms / 1000 * run.cpu_hz;
    std::uint64_t ticks_per_pass = 0;
    for (const PlayedEvent& e : playback.events) ticks_per_pass += e.ticks;
    const double pass_cycles = tick_cycle(assembly, run, ticks_per_pass) - tick_cycle(assembly, run, 0);
    // The max keeps a zero-length pass from dividing by zero, and two extra passes let the due
    // list outlast the run.
    const auto passes = static_cast<unsigned>(static_cast<double>(run.cycles) / std::max(pass_cycles, 1.0)) + 2;
    for (unsigned channel = 0; channel < 2; ++channel) {
        std::vector<ChannelSet> sets;
        for (const ChannelSet& s : run.sets)
            if (s.channel == channel) sets.push_back(s);
        const std::vector<Due> due = due_sets(playback, channel, passes);
        for (std::size_t i = 0; i < due.size(); ++i) {
            const double at = tick_cycle(assembly, run, due[i].tick);
            if (at > until) break;
            if (i >= sets.size()) {
                ADD_FAILURE() << "channel " << channel + 1 << ": the entry due at tick " << due[i].tick << " never comes";
                break;
            }
            // Sets pair with due entries by order alone, and the first sound mismatch ends the
            // whole check with what was measured so far.
            if (sets[i].sound != due[i].sound) {
                ADD_FAILURE() << "channel " << channel + 1 << ", tick " << due[i].tick << ": sounds " << sets[i].sound
                              << ", the song says " << due[i].sound;
                return result;
            }
            // Positive is late: a set 1.5 ms after its tick gives 1.5.
            const double ms = (static_cast<double>(sets[i].cycle) - at) / run.cpu_hz * 1000;
            result.worst_late = std::max(result.worst_late, ms);
            result.worst_early = std::min(result.worst_early, ms);
            ++result.entries;
        }
    }
    return result;
}

}  // namespace acmetest
