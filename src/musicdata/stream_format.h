// The pattern stream's bytes as the player reads them. An event is its
// duration byte and, for each channel that changes, a channel entry of two
// bytes: the volume field plus the waveform symbol's value, then the note
// index. Channel 1's entry comes first.
#pragma once

#include <cstdint>

namespace varnel {

// Duration byte: the event's ticks - 1 in bits 7 to 2.
inline constexpr unsigned kTicksShift = 2;

// Duration byte: the flag of a channel (1, 2) that is unchanged, which has no
// entry in the event.
inline constexpr std::uint8_t kUnchangedFlag[2] = {0x01, 0x02};

// First byte of an entry: the TIA volume, 0 to 15, in bits 6 to 3 (the
// volume field) and the value of the waveform's symbol, 0 to 6, in bits 2
// to 0.
inline constexpr unsigned kVolumeShift = 3;
inline constexpr std::uint8_t kVolumeMask = 0x78;
inline constexpr std::uint8_t kWaveformMask = 0x07;

inline constexpr unsigned kDurationBytes = 1;
inline constexpr unsigned kEntryBytes = 2;

// Ticks the player can't take wrap around within the byte.
constexpr std::uint8_t duration_byte(unsigned ticks) { return static_cast<std::uint8_t>((ticks - 1u) << kTicksShift); }

constexpr std::uint8_t volume_field(unsigned tia_volume) {
    return static_cast<std::uint8_t>(tia_volume << kVolumeShift);
}

}  // namespace varnel
