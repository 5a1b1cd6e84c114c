// A song made into a cartridge image with varnel's player: converted by
// varnel in this process, assembled by ACME, both in a private folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "acme.h"
#include "failure.h"
#include "result.h"

namespace varnel::rom {

// What making an image needs: the assembler, the player's sources and a
// folder of the run's own for the files.
struct Workshop {
    const Acme& acme;
    std::filesystem::path player;
    std::filesystem::path folder;
};

// Where the player starts the song over: it reads the sequence's end marker
// at `sequence_end` (while the pass's last event plays), and the next event
// it starts, at `event`, is the next pass's first.
struct StartOver {
    std::uint16_t sequence_end = 0;
    std::uint16_t event = 0;
};

struct Cartridge {
    std::vector<std::uint8_t> image;  // 4096 bytes
    std::optional<StartOver> start_over;  // if the player's labels say
};

// varnel's banner, report and messages go to standard output as varnel
// gives them, then the line with the sizes of the image.
Result<Cartridge> make_cartridge(const std::string& song, bool pal, const Workshop& workshop);

// The size line of the song whose sources are in the workshop's folder, or
// why there is none; the failure of a song too big.
Status report_image_sizes(bool pal, const Workshop& workshop);

// A fatal error of varnel's, as varnel prints it (status 101).
Failure from_varnel(const Fatal& fatal);

// Prints varnel's banner, as a run of varnel begins.
void print_varnel_banner();

}  // namespace varnel::rom
