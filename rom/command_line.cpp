/*
 * Turns the program's arguments into a Request. One pass reads options and names in any order:
 * "--" makes every later argument a name, and help returns at once. After the pass come the checks
 * that depend on the whole line: the wav-only options need --wav, the number of names depends on
 * the task, and names must be UTF-8. The output name is taken from the second name or made from
 * the song's name. Each usage error carries the usage text through `wrong`.
 */
#include "command_line.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <vector>

#include "render.h"
#include "utf8.h"

namespace varnel::rom {

// Printed after each usage error and for help; the statuses it lists are the ones the code
// returns.
const char* const kUsage =
    "Usage: varnel-rom [--pal] SONG.xm [OUT.bin]\n"
    "       varnel-rom --check [--pal] SONG.xm\n"
    "       varnel-rom --wav [--pal] [--stereo] [--native-rate] [--seconds N] SONG.xm [OUT.wav]\n"
    "\n"
    "Converts SONG.xm with varnel and assembles it with varnel's player into a\n"
    "4 KB cartridge image OUT.bin (default: the song's file name with .bin, in\n"
    "the current folder), for NTSC machines, or PAL ones with --pal (default\n"
    "name: with -pal.bin). Nothing else is written in the current folder.\n"
    "Needs the ACME assembler (acme).\n"
    "\n"
    "  --pal          for PAL machines\n"
    "  --check        write nothing: varnel's check of the song, then what\n"
    "                 varnel's player and the song take of the cartridge\n"
    "  --wav          write what the console plays into OUT.wav (default: the\n"
    "                 song's file name with .wav, or -pal.wav): one pass of the\n"
    "                 song's sequence and a second of its loop, 48000 Hz mono\n"
    "  --stereo       with --wav: channel 1 left, channel 2 right\n"
    "  --native-rate  with --wav: at the TIA's own rate (31400 Hz NTSC, 31113 Hz\n"
    "                 PAL) instead of 48000 Hz\n"
    "  --seconds N    with --wav: the first N seconds instead (at most 3600)\n"
    "  --verbose      show the assembler's command and messages\n"
    "  -h, --help     show this text\n"
    "\n"
    "Exit status: 0 written; 1 the song doesn't fit, or the player can't play\n"
    "it; 101 the song can't be converted (varnel's own statuses); 2 wrong\n"
    "arguments, acme missing, or OUT can't be written.\n";

namespace {

Failure wrong(const std::string& message) { return failure(kExitUsage, message + "\n" + kUsage); }

// The whole text must parse: "2.5" passes, but "2.5s" fails because parsing stops before the end.
// "0" fails by the lower bound, and "inf" or "nan" parse but fail isfinite.
Result<double> seconds_from(std::string_view text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > kMaxSeconds) {
        return wrong("--seconds takes a number of seconds above 0, up to 3600, not \"" + std::string(text) + "\"");
    }
    return seconds;
}

// The song's file name without its extension, with `ending`, in the
// current folder.
std::string default_out(const std::string& song, const Request& request) {
    // "songs/tune.xm" gives "tune.bin", "tune-pal.bin" with --pal, or "tune-pal.wav" with --wav
    // and --pal. Only the last extension goes, so "a.b.xm" gives "a.b.bin".
    std::string ending = request.task == Task::wav ? ".wav" : ".bin";
    if (request.pal) ending = "-pal" + ending;
    return std::filesystem::path(song).filename().stem().string() + ending;
}

}  // namespace

Result<Request> parse_command_line(int argc, char** argv) {
    Request request;
    std::vector<std::string> names;
    bool wav_option = false;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" is shorter than 2 characters, so it counts as a name, as does anything not
        // starting with '-'.
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            names.emplace_back(arg);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "-h" || arg == "--help") {
            // Help wins over everything, and arguments after it aren't even looked at, including
            // bad ones.
            request.task = Task::help;
            return request;
        } else if (arg == "--pal") {
            request.pal = true;
        } else if (arg == "--verbose") {
            request.verbose = true;
        } else if (arg == "--check" || arg == "--wav") {
            // The task starts as image, so a second --check or --wav is refused, even a repeat of
            // the same one.
            if (request.task != Task::image) return wrong("--check and --wav go alone");
            request.task = arg == "--check" ? Task::check : Task::wav;
        } else if (arg == "--stereo") {
            // Wav-only options are only noted here, because --wav may come later on the line; the
            // check waits until after the loop.
            request.stereo = wav_option = true;
        } else if (arg == "--native-rate") {
            request.native_rate = wav_option = true;
        } else if (arg == "--seconds") {
            // --seconds takes the next argument as its number, which is then skipped by the loop.
            if (i + 1 == argc) return wrong("--seconds needs a number of seconds");
            auto seconds = seconds_from(argv[++i]);
            if (!seconds) return seconds.error();
            request.seconds = seconds.value();
            wav_option = true;
        } else {
            return wrong("unknown option " + std::string(arg));
        }
    }
    if (wav_option && request.task != Task::wav) return wrong("--stereo, --native-rate and --seconds go with --wav");
    // --check writes nothing, so it takes the song alone; the other tasks also take an output
    // name.
    const std::size_t most = request.task == Task::check ? 1 : 2;
    if (names.empty() || names.size() > most) return wrong(names.empty() ? "name a song" : "too many names");
    for (const std::string& name : names) {
        // A name that isn't UTF-8 fails with the cannot-convert status, not the usage one, and
        // without the usage text.
        if (!valid_utf8(name)) return Failure{kExitCannotConvert, "Command line argument is not valid UTF-8 text."};
    }
    request.song = names[0];
    request.out = names.size() == 2 ? names[1] : default_out(request.song, request);
    return request;
}

}  // namespace varnel::rom
