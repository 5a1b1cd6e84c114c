// Plays an assembled image the way the player reads it: the sequence, the
// two pattern lookup tables, the event stream and the note tables, found
// through their labels and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acme.h"
#include "sound.h"

namespace acmetest {

struct PatternVisit {
    unsigned sequence_number;
    std::uint32_t start;  // address the lookup tables gave
    std::uint32_t end;    // address where reading stopped
};

struct PlayedEvent {
    unsigned ticks;
    bool entry[2];  // whether the channel had an entry, or was flagged unchanged
};

struct Playback {
    std::vector<Tick> ticks;
    std::vector<PlayedEvent> events;
    std::vector<PatternVisit> patterns;  // one per sequence entry, in playing order
    std::string error;                   // why playing stopped early; empty when the song ended normally
};

Playback play(const Assembly& assembly);

}  // namespace acmetest
