// Measures how the console mixes its two channels, on Stella's output, for
// all 255 pairs of volumes but (0, 0), and prints the steps by the sum of
// the volumes, as a fraction of the step at 15 and 15, and of each channel
// alone: the measurement behind rom/wav/mixing.h. Takes about 80 seconds.
//
// Usage: measure_mixing
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "mixing_measure.h"

int main() {
    std::vector<playertest::VolumePair> pairs;
    for (unsigned pair = 1; pair < 256; ++pair) pairs.emplace_back(pair >> 4, pair & 15);
    std::string problem;
    const auto steps = playertest::measure_pairs(pairs, problem);
    if (!steps) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    const double full = steps->mixed.back();  // (15, 15)
    std::printf("sum  mean    min     max     (mixed, of the step at 15 and 15)\n");
    for (unsigned sum = 1; sum <= 30; ++sum) {
        double total = 0, low = 2, high = 0;
        unsigned count = 0;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (pairs[i].first + pairs[i].second != sum) continue;
            const double step = steps->mixed[i] / full;
            total += step;
            low = std::min(low, step);
            high = std::max(high, step);
            ++count;
        }
        std::printf("%3u  %.4f  %.4f  %.4f\n", sum, total / count, low, high);
    }
    // Each channel alone: pairs (v, 0) on the left, (0, v) on the right.
    const double left_full = steps->left[(15 << 4) - 1], right_full = steps->right[15 - 1];
    std::printf("volume  left    right   (alone, of its step at 15)\n");
    for (unsigned v = 1; v <= 15; ++v) {
        std::printf("%6u  %.4f  %.4f\n", v, steps->left[(v << 4) - 1] / left_full, steps->right[v - 1] / right_full);
    }
    return 0;
}
