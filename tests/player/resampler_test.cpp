// The resampler from the TIA's audio clock up to 48000 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "resampler.h"

namespace playertest {
namespace {

// A sine well inside the band comes out as the same sine at the output's
// times, to 60 dB: no images of it, no lag, no loss, however the input is
// cut into pieces.
TEST(Resampler, GivesABandLimitedSineAtTheOutputsTimes) {
    constexpr double kInRate = 3579545.0 / 114;
    for (const double frequency : {100.0, 3000.0, 13500.0}) {
        SCOPED_TRACE(std::to_string(frequency) + " Hz");
        varnel::rom::Resampler resampler(3579545, 114, 48000);
        const auto wave = [frequency](double t) { return 0.5 * std::sin(2 * std::numbers::pi * frequency * t); };
        std::vector<float> in(static_cast<std::size_t>(kInRate));  // a second
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(wave(i / kInRate));
        std::vector<float> out;
        for (std::size_t at = 0, piece = 1; at < in.size(); at += piece, piece = piece * 7 % 1000 + 1) {
            resampler.push(std::span(in).subspan(at, std::min(piece, in.size() - at)), out);
        }
        ASSERT_GT(out.size(), 47900u);
        double worst = 0;
        // (The input starts from silence: its first millisecond is left out.)
        for (std::size_t n = 100; n < out.size(); ++n) worst = std::max(worst, std::fabs(out[n] - wave(n / 48000.0)));
        EXPECT_LT(worst, 0.0005);
    }
}

}  // namespace
}  // namespace playertest
