// Small measurements on recorded sound.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace playertest {

using Sound = std::vector<float>;

// Root mean square of `count` samples from `from`.
double rms(const Sound& sound, std::size_t from, std::size_t count);

// Where sound starts after at least `gap` samples below `threshold`: the
// first sample of each such start, from the first sample on.
std::vector<std::size_t> onsets(const Sound& sound, float threshold, std::size_t gap);

// The frequency that repeats best within `count` samples from `from`,
// looked for within 3 % of `expected` (the autocorrelation at a few whole
// periods, where the edges that a synthesized wave puts on sample
// boundaries average out). Nothing when the best match lies at the edge of
// that range, or when half a period matches about as well (a wave an
// octave up).
std::optional<double> pitch(const Sound& sound, std::size_t from, std::size_t count, double expected, double rate);

// The distance from `reference` to `frequency`, in cents.
double cents(double frequency, double reference);

}  // namespace playertest
