// The ACME assembler, which puts varnel's player and a converted song
// together into a cartridge image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "failure.h"
#include "labels.h"

namespace varnel::rom {

struct Assembly {
    bool ok = false;
    std::string messages;  // what acme said, as it said it
    std::vector<std::uint8_t> image;  // the 4096 bytes, when ok
    Labels labels;  // from an assembly that got as far as its labels
};

class Acme {
public:
    // acme on PATH; a failure with status 2 that says how to install it.
    // `verbose`: each run shows its command and what acme said.
    static Result<Acme> find(bool verbose);

    // Assembles `player`/cart.asm with the four files in `folder`, for PAL
    // machines or NTSC ones; `sizes_only` makes the labels that tell the
    // sizes, without an image (so also of a song too big for one). The
    // files it writes stay in `folder`.
    Result<Assembly> assemble(const std::filesystem::path& folder, const std::filesystem::path& player, bool pal,
                              bool sizes_only) const;

private:
    Acme(std::filesystem::path program, bool verbose) : program_(std::move(program)), verbose_(verbose) {}

    std::filesystem::path program_;
    bool verbose_;
};

// The first message of the player's own (an `!error` in its sources), if
// acme gave one.
std::string player_message(const std::string& messages);

}  // namespace varnel::rom
