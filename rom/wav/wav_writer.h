// A WAV file of 16-bit PCM samples, written as they come: the header's
// sizes are filled in when the sound is complete.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "failure.h"
#include "pending_file.h"

namespace varnel::rom {

class WavWriter {
public:
    // Full scale (1.0) comes out at this fraction of the 16-bit range, and
    // louder samples are clipped: the band-limited edges of a full-scale
    // step overshoot it by up to 9 %.
    static constexpr double kHeadroom = 0.9;

    // Writes the header (sizes 0 until finish()).
    static Result<WavWriter> start(PendingFile& file, std::uint32_t sample_rate, unsigned channels);

    // Samples of -1 to 1, the channels' interleaved.
    Status append(std::span<const float> samples);
    // Writes what is left and the header's sizes.
    Status finish();

private:
    WavWriter(PendingFile& file, std::uint32_t sample_rate, unsigned channels)
        : file_(file), sample_rate_(sample_rate), channels_(channels) {}
    Status flush();

    PendingFile& file_;
    std::uint32_t sample_rate_;
    unsigned channels_;
    std::uint64_t data_bytes_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace varnel::rom
