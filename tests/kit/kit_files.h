// The TIA instrument kit as the build writes it, read back field by field as
// a tracker reads it: the instruments of the template song tia-kit.xm and
// the .xi instrument files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "xmreader/xmreader.h"

namespace kittest {

struct Sample {
    std::string name;
    std::uint32_t loop_start = 0;
    std::uint32_t loop_length = 0;
    std::uint8_t volume = 0;
    std::int8_t finetune = 0;
    std::uint8_t type = 0;  // loop kind in bits 0-1; bit 4 set for 16-bit frames
    std::uint8_t panning = 0;
    std::int8_t relative_note = 0;
    std::vector<std::int8_t> frames;

    bool operator==(const Sample&) const = default;
};

struct Instrument {
    std::string name;
    // Everything after the counts: the sample of each note, the envelopes,
    // vibrato and fadeout.
    xm::Bytes body;
    std::vector<Sample> samples;

    bool operator==(const Instrument&) const = default;
};

// The folder the build writes the kit into.
std::filesystem::path kit_dir();

// A whole file; empty when it can't be read.
xm::Bytes read_file(const std::filesystem::path& path);

// The instruments of a song.
std::vector<Instrument> instruments(const xm::XModule& song);

// The instrument of a FastTracker 2 instrument file; none when the bytes
// aren't one.
std::optional<Instrument> read_xi(const xm::Bytes& file);

// The waveform a sample of `steps` steps holds, one bit (1 for the positive
// level) per step; none unless every step is the same whole number of
// frames, all at one level, positive or negative.
std::optional<std::vector<std::uint8_t>> stepped_bits(const Sample& sample, std::size_t steps);

}  // namespace kittest
