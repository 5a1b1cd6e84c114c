// Takes the DC out of the console's output, as the coupling capacitors of
// an audio input do: a first-order high-pass filter at 5 Hz, below the
// lowest note a waveform plays (16 Hz), so that a note's level settles
// around 0 in about 30 ms.
#pragma once

#include <cmath>
#include <numbers>
#include <span>

namespace varnel::rom {

class DcBlocker {
public:
    static constexpr double kCutoffHz = 5.0;

    explicit DcBlocker(double sample_rate) : pole_(std::exp(-2.0 * std::numbers::pi * kCutoffHz / sample_rate)) {}

    // Filters the samples in place.
    void filter(std::span<float> samples) {
        for (float& sample : samples) {
            const double in = sample;
            out_ = in - in_ + pole_ * out_;
            in_ = in;
            sample = static_cast<float>(out_);
        }
    }

private:
    double pole_;
    double in_ = 0;  // the console is silent before it starts
    double out_ = 0;
};

}  // namespace varnel::rom
