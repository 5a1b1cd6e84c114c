// varnel's player's waveform tables, read from an assembled image as the
// player reads them.
#pragma once

#include <string>
#include <vector>

#include "acme.h"

namespace acmetest {

// The bits (0 or 1) of a waveform that the song uses, in the order the
// player plays them from a note's start, as many as its table holds.
std::vector<int> played_bits(const Assembly& image, const std::string& symbol);

}  // namespace acmetest
