// What varnel's player and a song take of the cartridge, from the labels of
// an assembly. varnel's size report counts a player of its own size; these
// are the bytes of the image as it is.
#pragma once

#include <optional>
#include <string>

#include "failure.h"
#include "labels.h"

namespace varnel::rom {

struct ImageSizes {
    unsigned player = 0;  // from $f000 to the player's end
    unsigned used = 0;    // player and song

    unsigned song() const { return used - player; }
    bool fits() const;
};

// The sizes, when the labels tell them (player_end and image_bytes).
std::optional<ImageSizes> image_sizes(const Labels& labels);

// "With varnel's player: player P bytes, song S bytes, U of the 4092 bytes
// from $f000 used, F free." or, when it doesn't fit, by how much.
std::string size_line(const ImageSizes& sizes);

// A song that doesn't fit, with how much too big it is (status 1).
Failure too_big(const ImageSizes& sizes);

}  // namespace varnel::rom
