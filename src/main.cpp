// varnel: converts an XM module into music data for a two-channel Atari 2600
// sound player.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "driver.h"
#include "utf8.h"

namespace {

constexpr int kExitFits = 0;
constexpr int kExitTooLarge = 1;
constexpr int kExitFatal = 101;

const char* const kUsage =
    "Usage: varnel [FILE]\n"
    "Converts the XM module FILE (default: music.xm) into \"def.h\", \"music.asm\",\n"
    "\"note_table_pal.h\" and \"note_table_ntsc.h\" in the current directory and\n"
    "reports how much of the 4092 bytes from 0xf000 the player and data take.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "Exit status: 0 when everything fits, 1 when the data are too large,\n"
    "101 when the song can't be converted.\n";

int fail(const varnel::Fatal& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", error.message.c_str());
    if (!error.location.empty()) std::fprintf(stderr, "%s\n", error.location.c_str());
    return kExitFatal;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        std::fputs(kUsage, stdout);
        return kExitFits;
    }
    std::printf("varnel converter %s\n", varnel::kVersion);
    if (first == "-V" || first == "--version") return kExitFits;

    for (int i = 0; i < argc && i < 2; ++i) {
        if (!varnel::valid_utf8(argv[i])) return fail({"Command line argument is not valid UTF-8 text."});
    }
    const auto result = varnel::convert(argc > 1 ? argv[1] : varnel::kDefaultInput);
    if (!result) return fail(result.error());
    return result.value() == varnel::RunEnd::fits ? kExitFits : kExitTooLarge;
}
