/*
 * Runs the Stella emulator under `timeout` and `xvfb-run` in a temporary directory, then reads
 * back what the run left there or printed. `record` has SDL write the sound to a raw file and
 * splits its interleaved float pairs into left and right. `register_writes` writes a debugger
 * script that traps writes to the named registers, then parses the trap lines from Stella's log.
 * Both go through `run_stella`, so each run gets its own settings folder.
 */
#include "stella.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "rom.h"
#include "run_varnel.h"

namespace playertest {

namespace fs = std::filesystem;

namespace {

// The stream's default format gives the shortest form, e.g. 2.5 becomes "2.5", which `timeout`
// takes as its duration.
std::string seconds_text(double seconds) {
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// Runs stella on the image in `dir`, with a settings folder of its own so
// that runs side by side don't share one.
xmtest::RunOutput run_stella(const xmtest::TempDir& dir, const fs::path& image, double seconds,
                             const std::vector<std::string>& options, const std::string& environment) {
    fs::create_directory(dir / "settings");
    // `timeout` is the program run: its first argument is the time limit, and the rest is the
    // command it stops when that runs out.
    std::vector<std::string> args{seconds_text(seconds), "xvfb-run", "-a", "stella",
                                  "-basedir", (dir / "settings").string()};
    args.insert(args.end(), options.begin(), options.end());
    // Made absolute so that the image is found whatever directory Stella runs in.
    args.push_back(fs::absolute(image).string());
    return xmtest::run_program(dir, "timeout", args, environment);
}

}  // namespace

bool stella_available() { return xmtest::find_program("stella") && xmtest::find_program("xvfb-run"); }

Recording record(const fs::path& image, double seconds, bool stereo) {
    const xmtest::TempDir dir;
    const xmtest::RunOutput run =
        run_stella(dir, image, seconds,
                   {"-video", "software", "-vsync", "0", "-tia.zoom", "1", "-tv.filter", "0", "-uimessages", "0",
                    "-audio.enabled", "1", "-audio.sample_rate", "44100", "-audio.stereo", stereo ? "1" : "0"},
                   "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=sound.raw");
    Recording recording;
    recording.log = run.out + run.err;
    const std::string raw = dir.read("sound.raw");
    // Each frame is one left and one right float, 8 bytes. A trailing partial frame is dropped: 20
    // bytes give 2 frames, with 4 bytes left over.
    const std::size_t frames = raw.size() / (2 * sizeof(float));
    recording.left.resize(frames);
    recording.right.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float pair[2];
        raw.copy(reinterpret_cast<char*>(pair), sizeof pair, i * sizeof pair);
        recording.left[i] = pair[0];
        recording.right[i] = pair[1];
    }
    return recording;
}

std::vector<RegisterWrite> register_writes(const fs::path& image, const std::vector<std::string>& regs,
                                           double seconds) {
    const xmtest::TempDir dir;
    fs::create_directory(dir / "settings");
    std::string script;
    for (const std::string& reg : regs) script += "trapwrite " + reg + "\n";
    // The final "run" starts the program once every trap is set.
    dir.write("settings/autoexec.script", script + "run\n");
    const xmtest::RunOutput run = run_stella(
        dir, image, seconds, {"-debug", "-dbg.logbreaks", "1", "-logtoconsole", "1", "-loglevel", "2"}, "");
    // "WTrap[01]:   12 259 07  -47 | nv-BdizC 02 00 01 ff | ..." : the
    // trap's number (the register's place in `regs`), then frame, line,
    // cycle, pixel, the flags and the registers A X Y SP.
    std::vector<RegisterWrite> writes;
    std::istringstream lines(run.out + run.err);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find("WTrap[");
        if (at == std::string::npos) continue;
        std::istringstream fields(line.substr(line.find(':', at) + 1));
        RegisterWrite write;
        std::string pixel, bar, flags, a;
        // Pixel, the bar and the flags are read only to reach A, whose hex text becomes the value.
        // Lines short of a field are skipped.
        if (fields >> write.frame >> write.line >> write.cycle >> pixel >> bar >> flags >> a) {
            write.value = static_cast<unsigned>(std::stoul(a, nullptr, 16));
            // Offset 6 skips "WTrap[". The two hex digits, e.g. "01" for 1, give the trap's index
            // into `regs`.
            write.reg = static_cast<unsigned>(std::stoul(line.substr(at + 6, 2), nullptr, 16));
            writes.push_back(write);
        }
    }
    return writes;
}

std::vector<RegisterWrite> register_writes(const fs::path& image, const std::string& reg, double seconds) {
    return register_writes(image, std::vector<std::string>{reg}, seconds);
}

}  // namespace playertest
