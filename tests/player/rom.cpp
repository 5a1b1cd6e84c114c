/*
 * Makes cartridge images and WAV renders of modules built in code by running varnel-rom in a
 * temporary folder, and gives the note tables' rates and note values that checks compare against.
 * build_image and render_wav both go through make, which writes the module as song.xm, builds the
 * argument list and records a gtest failure when the run fails. render_wav then parses the WAV
 * file that the run left behind.
 */
#include "rom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <unistd.h>

namespace playertest {

namespace fs = std::filesystem;

const char* name_of(Standard standard) { return standard == Standard::pal ? "PAL" : "NTSC"; }

// gtest finds this overload by argument-dependent lookup, so failure messages and parameter lists
// show "NTSC" or "PAL" rather than raw bytes.
void PrintTo(Standard standard, std::ostream* out) { *out << name_of(standard); }

double rate_of(Standard standard) { return standard == Standard::pal ? kPalRate : kNtscRate; }

xmtest::RunOutput run_varnel_rom(const xmtest::TempDir& dir, const std::vector<std::string>& args,
                                 const std::string& environment) {
    return xmtest::run_program(dir, VARNEL_ROM, args, environment);
}

namespace {

// Makes `out` from the module as "song.xm" with varnel-rom and the options;
// false (and a test failure) when that fails.
bool make(const xmtest::TempDir& dir, const xmtest::Module& module, Standard standard, std::vector<std::string> args,
          const std::string& out) {
    dir.write("song.xm", xmtest::write_xm(module));
    // --pal goes at the very front, ahead of the caller's options such as --wav, so the positional
    // arguments stay last.
    if (standard == Standard::pal) args.insert(args.begin(), "--pal");
    // The song and the output name come last, as the SONG.xm and OUT arguments of varnel-rom's
    // usage.
    args.insert(args.end(), {"song.xm", out});
    const xmtest::RunOutput run = run_varnel_rom(dir, args);
    // A zero status alone isn't taken as success: the output file must also exist.
    if (run.status == 0 && dir.exists(out)) return true;
    ADD_FAILURE() << "varnel-rom failed (status " << run.status << "):\n" << run.out << run.err;
    return false;
}

}  // namespace

fs::path build_image(const xmtest::TempDir& dir, const xmtest::Module& module, Standard standard) {
    if (!make(dir, module, standard, {}, "song.bin")) return {};
    return dir / "song.bin";
}

std::optional<Wav> render_wav(const xmtest::TempDir& dir, const xmtest::Module& module, Standard standard,
                              const std::vector<std::string>& options) {
    std::vector<std::string> args{"--wav"};
    args.insert(args.end(), options.begin(), options.end());
    if (!make(dir, module, standard, args, "song.wav")) return std::nullopt;
    auto wav = parse_wav(dir.read("song.wav"));
    if (!wav) ADD_FAILURE() << "song.wav is no WAV file of 16-bit PCM";
    return wav;
}

// Each note number is a semitone step from note 96, which maps to 3951.065 Hz. For example, note
// 96 with doubled_div 2 at the NTSC rate gives 3951.065 * 65536 / 13550.46 ≈ 19109, so x ≈ 65536 −
// 19109 = 46427.
unsigned note_value(unsigned note, unsigned doubled_div, double rate) {
    const double frequency = std::pow(1.059463094359, static_cast<double>(static_cast<int>(note) - 96)) * 3951.065;
    const double x = (doubled_div * -0.5) * (frequency * 65536.0 / rate) + 65536.0;
    // A high frequency, a large divider or a low rate can push x below 0, so the result is clamped
    // into the 16-bit range.
    return static_cast<unsigned>(std::clamp(std::round(x), 0.0, 65535.0));
}

}  // namespace playertest
