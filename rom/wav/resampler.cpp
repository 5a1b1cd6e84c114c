#include "resampler.h"

#include <cmath>
#include <numbers>

namespace varnel::rom {

namespace {

constexpr double kKaiserBeta = 8.0;  // about 80 dB down in the stop band

// The modified Bessel function I0, by its series.
double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 50 && term > 1e-12 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

// The low-pass kernel at `t` input samples from its centre, cutting off at
// the input's Nyquist frequency: each input sample's share of an output.
double kernel_at(double t, double reach) {
    if (std::fabs(t) >= reach) return 0;
    static const double kWindowScale = 1 / bessel_i0(kKaiserBeta);
    const double sinc = t == 0 ? 1 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    const double r = t / reach;
    return sinc * bessel_i0(kKaiserBeta * std::sqrt(1 - r * r)) * kWindowScale;
}

}  // namespace

const std::vector<float>& Resampler::kernel() {
    // Row p serves an output at p / kPhases of the way from input sample i
    // to i + 1: tap t weighs input sample i - kReach + 1 + t. Each row sums
    // to 1, so that a steady level comes out as it went in.
    static const std::vector<float> table = [] {
        std::vector<float> rows((kPhases + 1) * kTaps);
        for (std::size_t p = 0; p <= kPhases; ++p) {
            float* row = &rows[p * kTaps];
            double sum = 0;
            for (std::size_t t = 0; t < kTaps; ++t) {
                const double offset = static_cast<double>(p) / kPhases + kReach - 1 - static_cast<double>(t);
                sum += row[t] = static_cast<float>(kernel_at(offset, kReach));
            }
            for (std::size_t t = 0; t < kTaps; ++t) row[t] = static_cast<float>(row[t] / sum);
        }
        return rows;
    }();
    return table;
}

Resampler::Resampler(std::uint64_t in_numerator, std::uint64_t in_denominator, std::uint64_t out_rate)
    : kernel_(kernel()), step_numerator_(in_numerator), step_denominator_(in_denominator * out_rate),
      input_(kReach, 0.0f) {}

std::size_t Resampler::phase() const {
    const std::uint64_t within = position_ % step_denominator_;
    return static_cast<std::size_t>((within * kPhases + step_denominator_ / 2) / step_denominator_);
}

void Resampler::push(std::span<const float> in, std::vector<float>& out) {
    input_.insert(input_.end(), in.begin(), in.end());
    const std::int64_t end = first_ + static_cast<std::int64_t>(input_.size());
    // An output needs the input up to kReach samples after its time.
    while (whole() + kReach < end) {
        const float* x = &input_[static_cast<std::size_t>(whole() - kReach + 1 - first_)];
        const float* h = &kernel_[phase() * kTaps];
        float sum[4] = {0, 0, 0, 0};
        for (std::size_t t = 0; t < kTaps; t += 4) {
            sum[0] += x[t] * h[t];
            sum[1] += x[t + 1] * h[t + 1];
            sum[2] += x[t + 2] * h[t + 2];
            sum[3] += x[t + 3] * h[t + 3];
        }
        out.push_back((sum[0] + sum[1]) + (sum[2] + sum[3]));
        position_ += step_numerator_;
    }
    // Keep what the next output needs.
    const std::int64_t keep_from = whole() - kReach + 1;
    if (keep_from > first_) {
        input_.erase(input_.begin(), input_.begin() + (keep_from - first_));
        first_ = keep_from;
    }
}

}  // namespace varnel::rom
