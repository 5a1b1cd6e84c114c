/*
 * Finds the acme program on PATH and runs it on the player's sources in a given folder, gathering
 * what a run leaves behind into an Assembly. An Acme can only come from find, since its
 * constructor is private, so every assemble call has a located program. assemble builds acme's
 * arguments, runs it with run_program in `folder`, and then reads the label file back even when
 * acme failed. It reads the image only after a full run that succeeded. player_message then picks
 * the player's own `!error` text out of acme's output.
 */
#include "acme.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "process.h"

namespace varnel::rom {

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a file that can't be opened gives an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The command as a shell would take it, for --verbose.
std::string command_text(const fs::path& program, const std::vector<std::string>& args) {
    std::string text = shell_word(program.string());
    for (const std::string& arg : args) text += " " + shell_word(arg);
    return text;
}

}  // namespace

Result<Acme> Acme::find(bool verbose) {
    const auto program = find_on_path("acme");
    if (!program) {
        return failure(kExitUsage,
                       "the ACME assembler (acme) is not installed; install it, e.g. with: sudo apt-get install acme");
    }
    return Acme(*program, verbose);
}

Result<Assembly> Acme::assemble(const fs::path& folder, const fs::path& player, bool pal, bool sizes_only) const {
    // The sizes run writes other names, so a sizes run after a full run in the same folder doesn't
    // overwrite that run's image or labels.
    const std::string image = sizes_only ? "sizes.bin" : "image.bin";
    const std::string labels = sizes_only ? "sizes.txt" : "labels.txt";
    std::vector<std::string> args{"-f", "plain", "-o", image, "-l", labels, "-I", player.string()};
    if (pal) args.push_back("-DPAL=1");
    if (sizes_only) args.push_back("-DSIZES_ONLY=1");
    args.push_back((player / "cart.asm").string());

    if (verbose_) std::fprintf(stderr, "varnel-rom: in %s: %s\n", folder.c_str(), command_text(program_, args).c_str());
    // The relative output names are read back from `folder` below, the folder run_program is given
    // for this run.
    auto finished = run_program(program_, args, folder);
    // Only a failure to run acme at all ends here; acme's own nonzero status is kept in `ok`
    // instead.
    if (!finished) return finished.error();
    if (verbose_) std::fputs(finished.value().output.c_str(), stderr);

    Assembly assembly;
    assembly.ok = finished.value().status == 0;
    assembly.messages = finished.value().output;
    // Labels are read even after a failed run, since an assembly that got as far as its labels can
    // still tell the sizes.
    assembly.labels = parse_labels(read_file(folder / labels));
    if (assembly.ok && !sizes_only) {
        const std::string bytes = read_file(folder / image);
        assembly.image.assign(bytes.begin(), bytes.end());
    }
    return assembly;
}

// Returns the rest of the first line that holds "!error: ", or an empty string when no line does;
// a line ending in "!error: song too long" gives "song too long".
std::string player_message(const std::string& messages) {
    static constexpr std::string_view kMark = "!error: ";
    std::istringstream lines(messages);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(kMark);
        if (at != std::string::npos) return line.substr(at + kMark.size());
    }
    return "";
}

}  // namespace varnel::rom
