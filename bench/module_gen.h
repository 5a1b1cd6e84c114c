// Synthetic XM modules for the benchmarks, written byte by byte so that any
// size the format allows can be made without a tracker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnel_bench {

struct Shape {
    unsigned channels = 64;  // 2 to 64 (a pattern's packed data must stay within 64 KiB)
    unsigned rows = 255;     // 1 to 255
    unsigned patterns = 254; // 1 to 254, all of them in the order list
};

// Channels 1 and 2 carry a note every 16 rows, so that every block stays
// within the player's 255 bytes; every other channel has a note, an
// instrument or a volume in each cell, and tempo effects (0x0F below 0x20) in
// a quarter of them, some in unpacked cells. Seven instruments with a short
// sample each follow the patterns.
std::vector<std::uint8_t> large_module(const Shape& shape);

// A song of the usual kind: four channels, six patterns of 64 rows, a few
// kilobytes, and seven instruments with short samples; or, given
// `sample_bytes`, with 28 samples that hold that many bytes between them, as
// a song made of recorded sounds has.
std::vector<std::uint8_t> small_song(std::size_t sample_bytes = 0);

// Writes the bytes to a file; false on failure.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace varnel_bench
