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

// Where sound starts after at least `gap` samples in which it moved by less
// than `step` from one sample to the next: the starts of notes, which the
// slow fall of a level that a DC blocker leaves after a note doesn't hide.
std::vector<std::size_t> edge_onsets(const Sound& sound, float step, std::size_t gap);

// How far apart a wave's high and low levels lie within `count` samples from
// `from`: the mean of the highest 30 % of them less that of the lowest 30 %.
double swing(const Sound& sound, std::size_t from, std::size_t count);

// The frequency that repeats best within `count` samples from `from`,
// looked for within 3 % of `expected` (or less, where the lag spans more
// than 13 periods: within 0.4 of a period), by the autocorrelation at whole
// periods about `lag` seconds apart, where the edges that a synthesized wave
// puts on sample boundaries average out. Nothing when the best match lies at the
// edge of that range, or when half a period matches about as well (a wave
// an octave up).
std::optional<double> pitch(const Sound& sound, std::size_t from, std::size_t count, double expected, double rate,
                            double lag = 0.025);

// The distance from `reference` to `frequency`, in cents.
double cents(double frequency, double reference);

}  // namespace playertest
