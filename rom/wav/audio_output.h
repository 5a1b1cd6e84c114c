// The console's audio output as the samples of a sound file: the TIA's two
// levels, clock by clock, mixed as the console mixes them (or each channel
// on a side of its own), the DC taken out, and resampled to the file's rate
// unless the file keeps the TIA's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "clocks.h"
#include "dc_blocker.h"
#include "resampler.h"

namespace varnel::rom {

inline constexpr std::uint32_t kFileRate = 48000;

struct OutputFormat {
    console::Standard standard = console::Standard::ntsc;
    bool stereo = false;
    bool native_rate = false;  // the TIA's own rate instead of kFileRate

    unsigned channels() const { return stereo ? 2 : 1; }
    // Samples a second, exactly: the audio clock (the colour clock / 114)
    // or kFileRate.
    double rate() const;
    // As a WAV file's header gives it, in whole hertz.
    std::uint32_t header_rate() const;
};

class AudioOutput {
public:
    explicit AudioOutput(const OutputFormat& format);

    // Takes the level pairs of the next audio clocks (channel 1's volume in
    // the low four bits) and adds the samples that are now complete to
    // `samples`, the channels' interleaved.
    void take(std::span<const std::uint8_t> levels, std::vector<float>& samples);

private:
    struct Channel {
        std::array<float, 256> level;  // by level pair, 0 to 1
        DcBlocker dc;
        std::optional<Resampler> resampler;
        std::vector<float> out;
    };

    std::vector<Channel> channels_;
    std::vector<float> in_;
};

}  // namespace varnel::rom
