// The effects and volume-column commands that a tracker plays and the
// cartridge doesn't, by kind, named as trackers name them. Of the effect
// column the cartridge plays only the speed (F01 to F1F); of the volume
// column only volumes (0x10 to 0x50).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel {

struct EffectKind {
    std::uint8_t effect;
    std::uint8_t lowest, highest;  // of the parameter
    std::string name;  // "Pattern break (Dxx)"
    // What the cartridge does instead, where that is more than leaving it
    // out: "plays every row of the pattern".
    std::string instead;
    // Whether it acts on the whole song from any channel, as the flow of
    // rows and the global volume do; other effects act on their own channel
    // only, so those on channels the cartridge doesn't play don't count.
    bool global;
};

// All kinds, in the order of their effect numbers.
const std::vector<EffectKind>& effect_kinds();

// The kind of an effect column entry; none for the speed from 1 to 0x1f,
// for an empty entry (effect 0 with parameter 0) and for effects trackers
// don't play.
std::optional<std::size_t> effect_kind(std::uint8_t effect, std::uint8_t parameter);

// The volume-column commands, 0x60 to 0xff, one kind per 16 values.
inline constexpr std::uint8_t kFirstVolumeCommand = 0x60;
inline constexpr std::size_t kVolumeCommandKinds = 10;

// "slide down (0x60 to 0x6f)" for a value from kFirstVolumeCommand on.
std::string volume_command_name(std::size_t kind);

}  // namespace varnel
