// How loud the console's audio output is for the two channels' levels (the
// volume registers, 0 to 15, where the player holds the TIA's output at 1).
//
// The console doesn't add the channels linearly: the output for volumes a
// and b depends on their sum alone, and grows ever more slowly with it.
// Measured on the Stella emulator's output, the reference the tests compare
// renders with: a cartridge (tests/player/mixing.asm) sets both channels'
// control registers to 0 and switches both volume registers between 0 and a
// pair (a, b) every 8 scan lines (a 981 Hz square wave), 6 frames for each
// of the 255 pairs but (0, 0), with 3 silent frames between; Stella
// recorded it in mono at 44100 Hz (-audio.stereo 0), and each pair's step
// is the mean of the loudest 30 % of its samples less the mean of the
// quietest 30 %, from 7 ms to 75 ms into its sound. Pairs with the same sum
// came out within 0.4 % of each other (a pair (s, 0) 0.1 % to 2 % below
// (0, s), the most at s = 1); the table holds their means, as a fraction of
// the step at volumes 15 and 15. They follow 2s / (s + 30) within 0.2 %
// from s = 2 on. Recorded in stereo (-audio.stereo 1), each channel alone
// follows the same curve: volume v gives kMixedLevel[v] / kMixedLevel[15]
// of the loudest it gets, within 0.3 %.
#pragma once

#include <array>

namespace varnel::rom {

inline constexpr std::array<float, 31> kMixedLevel{
    0.0000f, 0.0636f, 0.1245f, 0.1815f, 0.2350f, 0.2855f, 0.3332f, 0.3783f, 0.4209f, 0.4614f, 0.4998f,
    0.5365f, 0.5714f, 0.6046f, 0.6363f, 0.6666f, 0.6957f, 0.7231f, 0.7500f, 0.7753f, 0.8000f, 0.8233f,
    0.8461f, 0.8677f, 0.8883f, 0.9090f, 0.9281f, 0.9473f, 0.9654f, 0.9830f, 1.0000f,
};

// The output for both channels together, 0 to 1, by the pair of volumes
// (channel 1's in the low four bits, channel 2's in the high four).
std::array<float, 256> mixed_levels();

// The output of one channel alone, 0 to 1, by its volume.
std::array<float, 16> channel_levels();

}  // namespace varnel::rom
