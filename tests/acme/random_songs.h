// Seeded random songs within what the player can play: instruments 0 to 7,
// notes 1 to 97, tempos 1 to 31, a few short patterns, now and then one that
// the order list names but the file lacks. Blocks may still come out longer
// than 255 bytes; the caller draws again for those.
#pragma once

#include <random>

#include "xm_writer.h"

namespace acmetest {

xmtest::Module random_song(std::mt19937& random);

}  // namespace acmetest
