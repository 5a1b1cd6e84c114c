// Runs the ACME cross-assembler on the converter's output files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run_varnel.h"

namespace acmetest {

// Where the player and its data begin in the target's memory.
inline constexpr std::uint32_t kImageStart = 0xf000;
inline constexpr unsigned kPlayerBytes = 290;

// The acme program found on PATH, if any.
std::optional<std::filesystem::path> find_acme();

struct Assembly {
    int status = -1;
    std::string messages;           // everything acme printed, errors and warnings alike
    std::vector<std::uint8_t> image;  // the plain binary, its first byte at kImageStart
    std::map<std::string, std::uint32_t> symbols;

    // The value of a symbol; records a test failure and gives 0 when acme
    // didn't define it.
    std::uint32_t symbol(const std::string& name) const;
    bool defines(const std::string& name) const { return symbols.count(name) != 0; }
};

// Assembles a wrapper that puts a stand-in player of kPlayerBytes at
// kImageStart and includes "def.h", "music.asm" and `note_table` from `dir`.
Assembly assemble(const std::filesystem::path& acme, const xmtest::TempDir& dir, const std::string& note_table);

// A test that needs acme: skipped where it isn't installed.
class WithAcme : public testing::Test {
protected:
    void SetUp() override {
        const auto found = find_acme();
        if (!found) GTEST_SKIP() << "acme is not installed";
        acme = *found;
    }
    std::filesystem::path acme;
};

// Assembles varnel's own player with the song in `dir` into a cartridge
// image (player/cart.asm), for PAL machines or NTSC ones; `defines` are
// further -D options for acme.
Assembly assemble_cartridge(const std::filesystem::path& acme, const xmtest::TempDir& dir, bool pal,
                            const std::string& defines = "");

}  // namespace acmetest
