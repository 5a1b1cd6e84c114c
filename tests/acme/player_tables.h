// varnel's player's waveform tables, read from an assembled image as the
// player reads them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "acme.h"

namespace acmetest {

// The levels (0 or 1) that the player plays of a waveform the song uses,
// from a note's start, `steps` of them: its tables walked a step at a
// time, from each segment's end on to where the waveform goes on. The song's
// work moves the walk on as soon as it sees the end (`late` false) or, at
// the latest, GUARD steps past it (`late` true): both must play the same.
// Records a test failure for a level that is neither $ff nor 0, and for a
// walk that runs off its page.
std::vector<int> played_levels(const Assembly& image, const std::string& symbol, std::size_t steps, bool late);

}  // namespace acmetest
