// The console's clocks, as player/clocks.asm defines them for the player's
// sources (the build reads them from there): the CPU runs at a third of
// the TIA's colour clock.
#pragma once

namespace varnel::console {

enum class Standard { ntsc, pal };

inline constexpr double kNtscColourClock = VARNEL_NTSC_COLOUR_CLOCK;
inline constexpr double kPalColourClock = VARNEL_PAL_COLOUR_CLOCK;

// CPU cycles a second.
constexpr double cpu_hz(Standard standard)
{
    return (standard == Standard::pal ? kPalColourClock : kNtscColourClock) / 3.0;
}

// Scan lines a frame, and CPU cycles a line.
inline constexpr unsigned kCyclesPerLine = 76;
constexpr unsigned lines_per_frame(Standard standard) { return standard == Standard::pal ? 312 : 262; }

}  // namespace varnel::console
