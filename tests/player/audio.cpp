/*
 * Takes measurements on a recorded float sample vector: level, onsets by level or by
 * sample-to-sample change, peak-to-peak swing, autocorrelation pitch and distance in cents. Each
 * window is clamped to the end of the sound, and an empty window gives 0 or nothing rather than
 * dividing by zero.
 */
#include "audio.h"

#include <algorithm>
#include <cmath>

namespace playertest {

double rms(const Sound& sound, std::size_t from, std::size_t count) {
    double sum = 0;
    const std::size_t end = std::min(sound.size(), from + count);
    // Squares are taken in double, so long windows of small floats keep their precision.
    for (std::size_t i = from; i < end; ++i) sum += double(sound[i]) * sound[i];
    return end > from ? std::sqrt(sum / double(end - from)) : 0.0;
}

std::vector<std::size_t> onsets(const Sound& sound, float threshold, std::size_t gap) {
    std::vector<std::size_t> found;
    // Because quiet starts at gap, a loud first sample counts as an onset. Each loud sample resets
    // the run, so only the first loud sample after gap quiet samples is reported.
    std::size_t quiet = gap;  // the recording starts in silence
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (std::fabs(sound[i]) < threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= gap) found.push_back(i);
        quiet = 0;
    }
    return found;
}

std::vector<std::size_t> edge_onsets(const Sound& sound, float step, std::size_t gap) {
    std::vector<std::size_t> found;
    std::size_t still = gap;  // the sound starts in silence
    // Starts at 1 to compare each sample with the one before, so sample 0 is never reported.
    for (std::size_t i = 1; i < sound.size(); ++i) {
        if (std::fabs(sound[i] - sound[i - 1]) < step) {
            ++still;
            continue;
        }
        if (still >= gap) found.push_back(i);
        still = 0;
    }
    return found;
}

double swing(const Sound& sound, std::size_t from, std::size_t count) {
    const std::size_t end = std::min(sound.size(), from + count);
    if (end <= from) return 0.0;
    std::vector<float> sorted(sound.begin() + static_cast<std::ptrdiff_t>(from),
                              sound.begin() + static_cast<std::ptrdiff_t>(end));
    std::sort(sorted.begin(), sorted.end());
    // At least one sample per side. For 10 samples, part is 3: the mean of the top 3 less the mean
    // of the bottom 3.
    const std::size_t part = std::max<std::size_t>(1, sorted.size() * 3 / 10);
    double low = 0, high = 0;
    for (std::size_t i = 0; i < part; ++i) {
        low += sorted[i];
        high += sorted[sorted.size() - 1 - i];
    }
    return (high - low) / double(part);
}

namespace {

// Normalized correlation of the window with itself `lag` samples later.
double correlation(const Sound& s, std::size_t from, std::size_t count, std::size_t lag) {
    double xy = 0, xx = 0, yy = 0;
    // Pairs sample i with i + lag only while both lie inside the window and the sound. The result
    // lies in -1 to 1, and 0 when either side has no energy.
    for (std::size_t i = from; i + lag < from + count && i + lag < s.size(); ++i) {
        xy += double(s[i]) * s[i + lag];
        xx += double(s[i]) * s[i];
        yy += double(s[i + lag]) * s[i + lag];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

}  // namespace

std::optional<double> pitch(const Sound& sound, std::size_t from, std::size_t count, double expected, double rate,
                            double lag_seconds) {
    const double period = rate / expected;
    // For example, rate 44100 and expected 441 give a period of 100 samples and 11 periods in
    // 0.025 s. within is min(0.03, 0.036) = 0.03, so the lags 1067 to 1134 are searched.
    const double periods = std::max(1.0, std::round(lag_seconds * expected));
    // Within 3 %, or less where 3 % of the lag would reach a neighbouring
    // whole number of periods.
    const double within = std::min(0.03, 0.4 / periods);
    const auto low = static_cast<std::size_t>(periods * period * (1 - within));
    const auto high = static_cast<std::size_t>(periods * period * (1 + within)) + 1;
    std::size_t best = low;
    // -2 lies below any correlation, so the first lag is always taken.
    double best_c = -2;
    for (std::size_t lag = low; lag <= high; ++lag) {
        const double c = correlation(sound, from, count, lag);
        if (c > best_c) {
            best_c = c;
            best = lag;
        }
    }
    // A peak at either end may belong to a better lag outside the range.
    if (best == low || best == high) return std::nullopt;
    const double before = correlation(sound, from, count, best - 1);
    const double after = correlation(sound, from, count, best + 1);
    const double bend = before - 2 * best_c + after;
    // Fits a parabola through the peak and its two neighbours. Only a downward bend (bend < 0)
    // gives a sub-sample offset.
    const double offset = bend < 0 ? 0.5 * (before - after) / bend : 0.0;
    const double lag = double(best) + offset;
    // The lag shortened by half a period. A correlation there within 0.3 of the peak points to a
    // wave an octave up, so the result is refused.
    const auto half = static_cast<std::size_t>(std::lround(lag * (periods - 0.5) / periods));
    if (correlation(sound, from, count, half) > best_c - 0.3) return std::nullopt;
    // For example, a lag of 1100 with 11 periods at 44100 gives 441 Hz.
    return periods * rate / lag;
}

// 1200 cents per octave: twice the reference gives 1200, half gives -1200.
double cents(double frequency, double reference) { return 1200.0 * std::log2(frequency / reference); }

}  // namespace playertest
