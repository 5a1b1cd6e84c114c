/*
 * Turns TIA level pairs into interleaved float samples. The constructor builds one Channel per
 * output channel. Each has a 256-entry table from level pair to loudness, a DC blocker at the
 * TIA's audio clock rate and, unless the native rate is kept, a resampler to kFileRate. take maps
 * the pairs through each table, filters and resamples them, then interleaves the results.
 */
#include "audio_output.h"

#include <algorithm>
#include <cmath>

#include "mixing.h"
#include "tia_levels.h"

namespace varnel::rom {

namespace {

std::uint64_t colour_clock(console::Standard standard) {
    return static_cast<std::uint64_t>(standard == console::Standard::pal ? console::kPalColourClock
                                                                         : console::kNtscColourClock);
}

// The colour clocks of an audio clock: 3 a CPU cycle.
constexpr std::uint64_t kColourClocksPerAudioClock = 3 * kCyclesPerAudioClock;

// Channel `side` alone (0 or 1), by level pair.
std::array<float, 256> side_levels(unsigned side) {
    std::array<float, 256> levels{};
    // Side 0 reads the low four bits and side 1 the high four. For pair 0x5A, side 0 gets
    // kChannelLevel[10] and side 1 gets kChannelLevel[5].
    for (unsigned pair = 0; pair < levels.size(); ++pair) levels[pair] = kChannelLevel[(pair >> (4 * side)) & 15];
    return levels;
}

}  // namespace

double OutputFormat::rate() const {
    if (!native_rate) return kFileRate;
    // The native rate is the colour clock divided by the colour clocks per audio clock, left
    // unrounded. header_rate rounds it to whole hertz.
    return static_cast<double>(colour_clock(standard)) / kColourClocksPerAudioClock;
}

std::uint32_t OutputFormat::header_rate() const { return static_cast<std::uint32_t>(std::lround(rate())); }

AudioOutput::AudioOutput(const OutputFormat& format) {
    const double tia_rate = static_cast<double>(colour_clock(format.standard)) / kColourClocksPerAudioClock;
    for (unsigned side = 0; side < format.channels(); ++side) {
        // The DC blocker always runs at the TIA's rate, before any resampling.
        Channel channel{format.stereo ? side_levels(side) : mixed_levels(), DcBlocker(tia_rate), std::nullopt, {}};
        if (!format.native_rate) {
            channel.resampler.emplace(colour_clock(format.standard), kColourClocksPerAudioClock, kFileRate);
        }
        channels_.push_back(std::move(channel));
    }
}

void AudioOutput::take(std::span<const std::uint8_t> levels, std::vector<float>& samples) {
    for (Channel& channel : channels_) {
        in_.resize(levels.size());
        std::transform(levels.begin(), levels.end(), in_.begin(),
                       [&channel](std::uint8_t pair) { return channel.level[pair]; });
        channel.dc.filter(in_);
        channel.out.clear();
        if (channel.resampler) {
            channel.resampler->push(in_, channel.out);
        } else {
            // The swap hands the samples over without copying them; in_ gets the old buffer back
            // and is resized on the next pass.
            channel.out.swap(in_);
        }
    }
    // Every channel gets as many samples from the same input.
    const std::size_t count = channels_.front().out.size();
    const std::size_t before = samples.size();
    // With two channels of 3 samples each, the first channel's samples land at before+0, 2 and 4,
    // and the second's at before+1, 3 and 5.
    samples.resize(before + count * channels_.size());
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        for (std::size_t i = 0; i < count; ++i) samples[before + i * channels_.size() + c] = channels_[c].out[i];
    }
}

}  // namespace varnel::rom
