/*
 * Builds the mono table: a pair's two volumes, 0 to 15 each, are added, and their sum (0 to 30)
 * indexes kMixedLevel.
 */
#include "mixing.h"

namespace varnel::rom {

std::array<float, 256> mixed_levels() {
    std::array<float, 256> levels{};
    for (unsigned pair = 0; pair < levels.size(); ++pair) levels[pair] = kMixedLevel[(pair & 15) + (pair >> 4)];
    return levels;
}

}  // namespace varnel::rom
