/*
 * Turns an assembly's labels into the player's and the song's byte counts and puts them into
 * words. image_sizes reads player_end and image_bytes, size_line sets the bytes used against
 * kBytesAvailable, and too_big builds the status-1 failure for an image that doesn't fit.
 */
#include "image_sizes.h"

#include "size_report.h"

namespace varnel::rom {

namespace {

std::string bytes(unsigned count) { return std::to_string(count) + " bytes"; }

}  // namespace

bool ImageSizes::fits() const { return used <= kBytesAvailable; }

std::optional<ImageSizes> image_sizes(const Labels& labels) {
    const auto end = labels.find("player_end");
    const auto used = labels.find("image_bytes");
    // Both labels must be present. A player_end below kStartAddress would make the unsigned
    // subtraction wrap, so such labels give no sizes.
    if (end == labels.end() || used == labels.end() || end->second < kStartAddress) return std::nullopt;
    ImageSizes sizes{static_cast<unsigned>(end->second - kStartAddress), used->second};
    // A total below the player's share would make song() wrap around, so such labels give no sizes
    // either.
    if (sizes.used < sizes.player) return std::nullopt;
    return sizes;
}

std::string size_line(const ImageSizes& sizes) {
    const std::string shares = "With varnel's player: player " + bytes(sizes.player) + ", song " + bytes(sizes.song());
    const unsigned available = kBytesAvailable;
    if (sizes.fits()) {
        return shares + ", " + std::to_string(sizes.used) + " of the " + std::to_string(available) +
               " bytes from $f000 used, " + std::to_string(available - sizes.used) + " free.";
    }
    return shares + ", " + bytes(sizes.used) + ": " + std::to_string(sizes.used - available) + " too many for the " +
           std::to_string(available) + " of the cartridge.";
}

// Meant for sizes that don't fit; it takes used to be above kBytesAvailable, or the unsigned
// difference would wrap.
Failure too_big(const ImageSizes& sizes) {
    return failure(kExitDoesNotFit, "the song doesn't fit: player and song take " + bytes(sizes.used) + ", " +
                                        std::to_string(sizes.used - kBytesAvailable) + " more than the " +
                                        std::to_string(kBytesAvailable) + " of the cartridge (player " +
                                        bytes(sizes.player) + ", song " + bytes(sizes.song()) +
                                        "); make the song smaller");
}

}  // namespace varnel::rom
