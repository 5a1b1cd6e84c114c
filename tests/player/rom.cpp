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

double rate_of(Standard standard) { return standard == Standard::pal ? kPalRate : kNtscRate; }

xmtest::RunOutput run_varnel_rom(const xmtest::TempDir& dir, const std::vector<std::string>& args,
                                 const std::string& environment) {
    return xmtest::run_program(dir, VARNEL_ROM, args, environment);
}

fs::path build_image(const xmtest::TempDir& dir, const xmtest::Module& module, Standard standard) {
    dir.write("song.xm", xmtest::write_xm(module));
    std::vector<std::string> args{"song.xm"};
    if (standard == Standard::pal) args.insert(args.begin(), "--pal");
    const xmtest::RunOutput run = run_varnel_rom(dir, args);
    if (run.status != 0 || !dir.exists("song.bin")) {
        ADD_FAILURE() << "varnel-rom failed (status " << run.status << "):\n" << run.out << run.err;
        return {};
    }
    return dir / "song.bin";
}

unsigned note_value(unsigned note, unsigned doubled_div, double rate) {
    const double frequency = std::pow(1.059463094359, static_cast<double>(static_cast<int>(note) - 96)) * 3951.065;
    const double x = (doubled_div * -0.5) * (frequency * 65536.0 / rate) + 65536.0;
    return static_cast<unsigned>(std::clamp(std::round(x), 0.0, 65535.0));
}

}  // namespace playertest
