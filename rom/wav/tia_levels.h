// The TIA's two sound channels as the console model's writes set them, taken
// at the TIA's audio clock: two clocks a scan line, every 38 CPU cycles from
// cycle 0. A clock takes the registers as written before its cycle.
//
// A channel's output is its volume register (AUDV, 4 bits) while its control
// register (AUDC) is 0 or 11, which hold the TIA's waveform output at 1: so
// varnel's player plays its waveforms, writing the volume register. The
// TIA's own waveforms (the other control values) are not modelled; a write
// of one is noted, and the render fails on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::rom {

inline constexpr std::uint64_t kCyclesPerAudioClock = 38;

class TiaLevels {
public:
    // Call with every TIA write, in the order of their cycles.
    void write(std::uint64_t cycle, std::uint8_t reg, std::uint8_t value);

    // Takes the level pairs of the clocks before `cycle` that haven't been
    // taken yet into `out` (after what it holds): channel 1's volume in the
    // low four bits, channel 2's in the high four.
    void take_until(std::uint64_t cycle, std::vector<std::uint8_t>& out);

    // The clocks since the last take.
    std::size_t pending() const { return pending_.size(); }

    // The first write of a control value that isn't modelled, described.
    const std::optional<std::string>& unmodelled() const { return unmodelled_; }

private:
    void clock_until(std::uint64_t cycle);

    std::uint8_t levels_ = 0;
    std::uint64_t next_clock_ = 0;  // the clock whose level comes next
    std::vector<std::uint8_t> pending_;
    std::optional<std::string> unmodelled_;
};

}  // namespace varnel::rom
