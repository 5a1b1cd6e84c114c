#include "mixing.h"

namespace varnel::rom {

std::array<float, 256> mixed_levels() {
    std::array<float, 256> levels{};
    for (unsigned pair = 0; pair < levels.size(); ++pair) levels[pair] = kMixedLevel[(pair & 15) + (pair >> 4)];
    return levels;
}

std::array<float, 16> channel_levels() {
    std::array<float, 16> levels{};
    for (unsigned volume = 0; volume < levels.size(); ++volume) levels[volume] = kMixedLevel[volume] / kMixedLevel[15];
    return levels;
}

}  // namespace varnel::rom
