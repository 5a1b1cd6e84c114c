// The TIA instrument kit: one tracker instrument per waveform, so that a song
// sounds in a tracker as the cartridge plays it. Each holds one looped sample
// of one whole period of its waveform, the player's bits from a note's start,
// tuned so that every note of the instrument's range plays at the pitch the
// cartridge gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::kit {

// The sample's levels for a 1 and a 0 of the waveform: half of full scale,
// so that two channels at full volume don't clip.
inline constexpr std::int8_t kHigh = 64;
inline constexpr std::int8_t kLow = -64;

// Every sample plays at full volume, its whole period looped forward, in
// 8-bit frames (the XM sample type 1).
inline constexpr std::uint8_t kSampleVolume = 64;
inline constexpr std::uint8_t kSampleType = 1;

// How a sample is tuned: each step of the waveform is held for a whole number
// of frames, and the relative note and finetune (in 1/128 semitone) make the
// tracker play the frames at that many times the cartridge's step rate.
struct Tuning {
    unsigned frames_per_step = 0;
    std::int8_t relative_note = 0;
    std::int8_t finetune = 0;
};

struct KitInstrument {
    std::string symbol;  // the waveform's, also the name of its .xi file
    std::string name;    // of the instrument and of its sample: "POLY4 up to A-6"
    Tuning tuning;
    std::vector<std::int8_t> sample;  // one period, looped whole
};

// The tuning of waveform 0 to 6.
Tuning tuning(std::size_t waveform);

// Instruments 1 to 7, in that order.
std::vector<KitInstrument> tia_kit();

}  // namespace varnel::kit
