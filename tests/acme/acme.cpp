/*
 * Runs the acme assembler in a test's temporary folder and gathers its exit status, messages,
 * binary image and symbol list into an Assembly. assemble wraps the converter's output files after
 * filler the size of the player at $f000; assemble_cartridge assembles the player's cart.asm for
 * PAL or NTSC with extra defines. Tests read symbols through Assembly::symbol.
 */
#include "acme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace acmetest {

namespace fs = std::filesystem;
using xmtest::shell_quoted;

namespace {

// acme's symbol list: one "\tname\t= $hex\t; comment" line per symbol.
std::map<std::string, std::uint32_t> parse_symbols(const std::string& text) {
    std::map<std::string, std::uint32_t> symbols;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::size_t name_start = line.find_first_not_of(" \t");
        const std::size_t name_end = line.find_last_not_of(" \t", eq - 1);
        // An empty or blank-only name, including a line that starts with '=', is skipped.
        if (name_start >= eq || name_end == std::string::npos) continue;
        std::size_t at = line.find_first_not_of(" \t", eq + 1);
        if (at == std::string::npos) continue;
        int base = 10;
        // "= $f122" gives 0xf122; a value without '$' is read as decimal, and strtoul stops at the
        // tab before the comment.
        if (line[at] == '$') {
            base = 16;
            ++at;
        }
        symbols[line.substr(name_start, name_end - name_start + 1)] =
            static_cast<std::uint32_t>(std::strtoul(line.c_str() + at, nullptr, base));
    }
    return symbols;
}

}  // namespace

std::optional<fs::path> find_acme() { return xmtest::find_program("acme"); }

std::uint32_t Assembly::symbol(const std::string& name) const {
    const auto it = symbols.find(name);
    if (it == symbols.end()) {
        // A missing symbol fails the test but lets it go on, with 0 as the value.
        ADD_FAILURE() << "acme defined no symbol " << name;
        return 0;
    }
    return it->second;
}

namespace {

Assembly run_acme(const fs::path& acme, const xmtest::TempDir& dir, const std::string& stem, const std::string& options,
                  const std::string& source) {
    const std::string image = stem + ".bin";
    const std::string symbols = stem + ".sym";
    const std::string messages = stem + ".messages";
    // Runs inside the folder so that !source names and output names resolve there; stdout and
    // stderr both go to the messages file.
    const std::string command = "cd " + shell_quoted(dir.path().string()) + " && " + shell_quoted(acme.string()) +
                                " -f plain -o " + image + " -l " + symbols + " " + options + " " + source + " >" +
                                messages + " 2>&1";
    const int raw = std::system(command.c_str());
    Assembly result;
    // A shell that didn't exit normally, such as one killed by a signal, gives status -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.messages = dir.read(messages);
    const std::string bytes = dir.read(image);
    result.image.assign(bytes.begin(), bytes.end());
    result.symbols = parse_symbols(dir.read(symbols));
    return result;
}

}  // namespace

Assembly assemble(const fs::path& acme, const xmtest::TempDir& dir, const std::string& note_table) {
    const std::string stem = fs::path(note_table).stem().string();
    const std::string wrapper = stem + "_wrapper.asm";
    // Fills kPlayerBytes from $f000 before the sources, so the data start where the size report
    // counts them.
    dir.write(wrapper, "\t*=$f000\n"
                       "\t!fill " + std::to_string(kPlayerBytes) + "\n"
                       "\t!source \"def.h\"\n"
                       "\t!source \"music.asm\"\n"
                       "\t!source \"" + note_table + "\"\n");
    return run_acme(acme, dir, stem, "", wrapper);
}

Assembly assemble_cartridge(const fs::path& acme, const xmtest::TempDir& dir, bool pal, const std::string& defines) {
    const std::string player = VARNEL_PLAYER_DIR;
    // The stem differs by standard, so PAL and NTSC builds in one folder don't overwrite each
    // other's image or symbols.
    return run_acme(acme, dir, pal ? "cartridge_pal" : "cartridge_ntsc",
                    std::string(pal ? "-DPAL=1 " : "") + defines + " -I " + shell_quoted(player),
                    shell_quoted(player + "/cart.asm"));
}

}  // namespace acmetest
