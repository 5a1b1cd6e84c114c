// How loud the console's audio output is for the two channels' levels (the
// volume registers, 0 to 15, while the player holds the TIA's output at 1).
//
// The console doesn't add its channels linearly: the output for volumes a
// and b depends on their sum alone, and grows ever more slowly with it.
// The tables are measured on the Stella emulator's output, the reference
// the tests compare renders with: tests/player/measure_mixing plays a
// cartridge (tests/player/mixing.asm) that holds both channels' control
// registers at 0 and switches both volume registers between 0 and a pair
// (a, b) every 8 scan lines, a 981 Hz square wave, for each of the 255
// pairs but (0, 0) in turn, and has Stella record it at 44100 Hz; a pair's
// step is the mean of the highest 30 % of its samples less that of the
// lowest 30 %, from 7 to 75 ms into its sound.
//
// Recorded in mono (-audio.stereo 0), pairs with the same sum came out
// within 2 % of each other (1 % from a sum of 4 on); kMixedLevel holds
// their mean, as a fraction of the step at 15 and 15. It follows
// 2s / (s + 30) within 0.4 % from a sum of 2 on (1.3 % at 1). Recorded in
// stereo (-audio.stereo 1), each channel on its own side, a channel's step
// at volume v is kChannelLevel[v] of its step at 15, alike on both sides:
// 3v / (v + 30) within 0.3 %.
#pragma once

#include <array>

namespace varnel::rom {

inline constexpr std::array<float, 31> kMixedLevel{
    0.0000f, 0.0637f, 0.1245f, 0.1811f, 0.2351f, 0.2856f, 0.3332f, 0.3783f, 0.4208f, 0.4615f, 0.5001f,
    0.5365f, 0.5714f, 0.6047f, 0.6363f, 0.6664f, 0.6955f, 0.7233f, 0.7502f, 0.7755f, 0.7998f, 0.8237f,
    0.8460f, 0.8678f, 0.8890f, 0.9088f, 0.9287f, 0.9476f, 0.9656f, 0.9834f, 1.0000f,
};

inline constexpr std::array<float, 16> kChannelLevel{
    0.0000f, 0.0971f, 0.1877f, 0.2730f, 0.3531f, 0.4287f, 0.5001f, 0.5677f,
    0.6316f, 0.6923f, 0.7501f, 0.8048f, 0.8572f, 0.9070f, 0.9545f, 1.0000f,
};

// The output of both channels together, 0 to 1, by the pair of volumes
// (channel 1's in the low four bits, channel 2's in the high four).
std::array<float, 256> mixed_levels();

}  // namespace varnel::rom
