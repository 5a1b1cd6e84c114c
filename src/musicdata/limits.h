// What the player can take of a song. Every message that names one of these
// limits is built from it, so a limit and its message can't disagree.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varnel {

// The player finds where a block ends by the low byte of the next block's
// address, so a block can't reach 256 bytes.
inline constexpr std::uint64_t kMaxBlockBytes = 255;

// Used patterns that the sequence and its two address tables can name.
inline constexpr std::size_t kMaxPatterns = 254;

// The note index that the stream holds for a pitch is one byte.
inline constexpr std::size_t kMaxPitches = 256;

// The ticks an event can last.
inline constexpr unsigned kMinTicks = 1;
inline constexpr unsigned kMaxTicks = 63;

// The BPM that the player can play a song at. "def.h" holds one byte of the
// song's BPM, so only 0 lies outside.
inline constexpr unsigned kMinBpm = 1;
inline constexpr unsigned kMaxBpm = 255;

// Rows are numbered by a byte, so a pattern's row count is taken modulo 256:
// one of 256 rows has none.
inline constexpr std::size_t kMaxPatternRows = 255;

}  // namespace varnel
