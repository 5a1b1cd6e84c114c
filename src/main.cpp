// varnel: converts an XM module into music data for a two-channel Atari 2600
// sound player.
#include <cstdio>
#include <string>
#include <string_view>

#include "driver.h"
#include "song_check.h"
#include "standard_output.h"
#include "utf8.h"

namespace {

// These values match the exit statuses the usage text promises.
constexpr int kExitFits = 0;
constexpr int kExitTooLarge = 1;
constexpr int kExitFatal = 101;

const char* const kUsage =
    "Usage: varnel [FILE]\n"
    "       varnel --check [FILE]\n"
    "Converts the XM module FILE (default: music.xm) into \"def.h\", \"music.asm\",\n"
    "\"note_table_pal.h\" and \"note_table_ntsc.h\" in the current directory and\n"
    "reports how much of the 4092 bytes from 0xf000 the player and data take.\n"
    "\n"
    "  --check        write nothing; list every problem the conversion would\n"
    "                 stop at or warn about, the bytes each pattern takes, the\n"
    "                 size report, and where the cartridge plays the song\n"
    "                 differently from the tracker\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "Exit status: 0 when everything fits, 1 when the data are too large,\n"
    "101 when the song can't be converted (with --check: as the conversion\n"
    "would end).\n";

// Prints the location on its own line only when there is one. Always returns the fatal status, so
// callers can use it as the exit status.
int report(const varnel::Fatal& error) {
    std::fprintf(stderr, "%s\n", error.message.c_str());
    if (!error.location.empty()) std::fprintf(stderr, "%s\n", error.location.c_str());
    return kExitFatal;
}

// An error passes through unchanged for main to report. cannot_convert maps to 101 without
// printing anything here.
varnel::Result<int> exit_status(const varnel::Result<varnel::RunEnd>& result) {
    if (!result) return result.error();
    switch (result.value()) {
        case varnel::RunEnd::fits: return kExitFits;
        case varnel::RunEnd::too_large: return kExitTooLarge;
        case varnel::RunEnd::cannot_convert: return kExitFatal;
    }
    return kExitFatal;
}

varnel::Result<int> run(int argc, char** argv) {
    // With no arguments the view is empty, so no option matches and the default file is converted.
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "-h" || first == "--help") {
        std::fputs(kUsage, stdout);
        return kExitFits;
    }
    // Printed before the --version test, so every run except --help starts with the version line.
    std::printf("varnel converter %s\n", VARNEL_VERSION);
    if (first == "-V" || first == "--version") return kExitFits;

    const bool check = first == "--check";
    const int file_argument = check ? 2 : 1;
    // Checks argv[0] up to the file argument, stopping at argc. For "varnel --check a.xm" that is
    // indices 0 to 2; later arguments are neither checked nor used.
    for (int i = 0; i < argc && i <= file_argument; ++i) {
        if (!varnel::valid_utf8(argv[i])) return varnel::Fatal{"Command line argument is not valid UTF-8 text."};
    }
    // With "--check" alone argc is 2, which is not above 2, so music.xm is used.
    const char* input = argc > file_argument ? argv[file_argument] : varnel::kDefaultInput;
    return exit_status(check ? varnel::check_song(input, stdout) : varnel::convert(input));
}

}  // namespace

// Standard output is complete before an error goes to standard error, so
// that both read in order where they meet.
int main(int argc, char** argv) {
    const varnel::Result<int> ended = run(argc, argv);
    // Flushes even after a failed run. A flush error then replaces the status with 101 and is
    // printed after the run's own error.
    const varnel::Status stored = varnel::flush_standard_output();
    int status = ended ? ended.value() : report(ended.error());
    if (!stored) status = report(stored.error());
    return status;
}
