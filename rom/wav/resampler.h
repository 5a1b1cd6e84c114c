// Band-limited resampling from the TIA's audio clock up to a common sample
// rate: every output sample is the input's band-limited signal (windowed
// sinc, 64 input samples wide, Kaiser window) at the output sample's time.
// The rates are exact fractions, so that the output keeps the console's time
// to the sample however long it runs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::rom {

class Resampler {
public:
    // Input samples on either side of an output sample's time that it takes.
    static constexpr std::int64_t kReach = 32;

    // From in_numerator / in_denominator samples a second up to `out_rate`
    // (which must be the higher rate). Input sample 0 and output sample 0
    // are at the same time; the input is silent before it.
    Resampler(std::uint64_t in_numerator, std::uint64_t in_denominator, std::uint64_t out_rate);

    // Takes the next input samples and adds the output samples whose input
    // is now complete to `out`.
    void push(std::span<const float> in, std::vector<float>& out);

private:
    static constexpr std::uint64_t kPhases = 4096;  // kernel positions between two input samples
    static constexpr std::size_t kTaps = 2 * kReach;

    // Output sample next_'s place in the input: a whole sample and the
    // phase's table row.
    std::int64_t whole() const { return static_cast<std::int64_t>(position_ / step_denominator_); }
    std::size_t phase() const;

    // The kernel at kPhases + 1 positions, a row of kTaps each.
    static const std::vector<float>& kernel();

    const std::vector<float>& kernel_;
    std::uint64_t step_numerator_;
    std::uint64_t step_denominator_;
    std::uint64_t position_ = 0;  // output sample's time in input samples, times step_denominator_

    std::vector<float> input_;  // from input sample first_ on
    std::int64_t first_ = -kReach;
};

}  // namespace varnel::rom
