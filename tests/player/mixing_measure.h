// How loud the console is for pairs of volumes, measured on Stella's
// output with the cartridge tests/player/mixing.asm (its comment says how
// it plays them).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stella.h"

namespace playertest {

// Volumes of channels 1 and 2.
using VolumePair = std::pair<unsigned, unsigned>;

// The step from silence to each pair, in the order played: mixed (Stella
// in mono), and each channel alone (Stella in stereo); nothing, with what
// went wrong in `problem`, when the recordings don't show every pair.
struct PairSteps {
    std::vector<double> mixed, left, right;
};
std::optional<PairSteps> measure_pairs(const std::vector<VolumePair>& pairs, std::string& problem);

}  // namespace playertest
