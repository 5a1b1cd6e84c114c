// Cartridge images of songs built in code, made by varnel-rom.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "run_varnel.h"
#include "wav.h"
#include "xm_writer.h"

namespace playertest {

enum class Standard { ntsc, pal };
const char* name_of(Standard standard);
void PrintTo(Standard standard, std::ostream* out);

// Runs varnel-rom in `dir` with the arguments.
xmtest::RunOutput run_varnel_rom(const xmtest::TempDir& dir, const std::vector<std::string>& args,
                                 const std::string& environment = "");

// Writes the module as "song.xm" into `dir` and makes "song.bin" from it;
// records a test failure and gives an empty path when that fails.
std::filesystem::path build_image(const xmtest::TempDir& dir, const xmtest::Module& module, Standard standard);

// Writes the module as "song.xm" into `dir` and renders it with
// `varnel-rom --wav` and the options; records a test failure and gives
// nothing when that fails.
std::optional<Wav> render_wav(const xmtest::TempDir& dir, const xmtest::Module& module, Standard standard,
                              const std::vector<std::string>& options = {});

// Sample rate constants of the note tables, and the note value of a note
// number on a waveform of the given doubled divider, as varnel computes them.
inline constexpr double kNtscRate = 13550.461694614496;
inline constexpr double kPalRate = 13426.860438292964;
double rate_of(Standard standard);
unsigned note_value(unsigned note, unsigned doubled_div, double rate);

}  // namespace playertest
