// Songs that renders of the player are measured on, and what their rows say
// each channel plays when: the tracker's timeline, as varnel converts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rom.h"
#include "xm_writer.h"

namespace playertest {

struct RenderSong {
    std::string name;
    xmtest::Module module;
};

// Every waveform on both channels at once; volumes 0 to 15 on both; short
// notes, rests and key-offs at changing speeds, over two patterns.
std::vector<RenderSong> render_songs();

// A stretch of one channel's sound: from a tick on which it starts to sound
// after silence to the tick on which it falls silent.
struct Note {
    double start = 0;  // seconds from the song's start
    double end = 0;
    std::uint8_t waveform = 0;  // index
    std::uint8_t volume = 0;    // 1 to 15
    std::uint16_t value = 0;    // note value
};

// The notes of channel `channel` (0 or 1) over `passes` passes of the song.
// A note struck over a sounding one doesn't start a new stretch.
std::vector<Note> timeline(const xmtest::Module& module, Standard standard, unsigned channel, unsigned passes);

// The frequency the note value gives a pitched waveform; 0 for noise (a
// period of hundreds of steps).
double note_frequency(const Note& note, Standard standard);

}  // namespace playertest
