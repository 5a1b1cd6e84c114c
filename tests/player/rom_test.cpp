// varnel-rom: one command from a song to a cartridge image.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "rom.h"
#include "run_varnel.h"
#include "xm_writer.h"

namespace playertest {
namespace {

namespace fs = std::filesystem;
using xmtest::Module;
using xmtest::note;
using xmtest::RunOutput;
using xmtest::TempDir;

Module small_song() {
    Module song;
    song.patterns[0].rows = 4;
    song.patterns[0].at(0, 0, note(49, 1)).at(2, 1, note(37, 3));
    return song;
}

// Patterns of 40 rows in which both channels change on every row.
Module busy_song(int patterns) {
    Module song;
    song.patterns.assign(patterns, xmtest::Pattern{});
    song.order.clear();
    for (int p = 0; p < patterns; ++p) {
        song.patterns[p].rows = 40;
        for (int r = 0; r < 40; ++r) {
            song.patterns[p].at(r, 0, note(static_cast<std::uint8_t>(1 + (r + p) % 80), 1));
            song.patterns[p].at(r, 1, note(static_cast<std::uint8_t>(1 + (r * 3 + p) % 80), 3));
        }
        song.order.push_back(static_cast<std::uint8_t>(p));
    }
    return song;
}

// A figure of the size report: the number after its label.
unsigned figure(const std::string& out, const std::string& label) {
    const std::size_t at = out.find(label);
    return at == std::string::npos ? 0u : static_cast<unsigned>(std::stoul(out.substr(at + label.size())));
}

// varnel-rom's line on the image's sizes, with the numbers in it.
struct Sizes {
    std::string line;
    std::vector<unsigned> numbers;
};
Sizes sizes_line(const std::string& out) {
    Sizes sizes;
    const std::size_t at = out.find("With varnel's player: ");
    if (at == std::string::npos) return sizes;
    sizes.line = out.substr(at, out.find('\n', at) - at);
    for (std::size_t i = 0; i < sizes.line.size();) {
        if (std::isdigit(static_cast<unsigned char>(sizes.line[i])) != 0) {
            std::size_t used = 0;
            sizes.numbers.push_back(static_cast<unsigned>(std::stoul(sizes.line.substr(i), &used)));
            i += used;
        } else {
            ++i;
        }
    }
    return sizes;
}

// The names in a folder.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

class VarnelRom : public testing::Test {
protected:
    void SetUp() override {
        if (!xmtest::find_program("acme")) GTEST_SKIP() << "acme is not installed";
    }
};

TEST_F(VarnelRom, WritesTheSongsNameWithBinAndNothingElseInTheCurrentFolder) {
    const TempDir dir;
    fs::create_directory(dir / "songs");
    dir.write("songs/My Tune.xm", xmtest::write_xm(small_song()));
    const RunOutput run = run_varnel_rom(dir, {"songs/My Tune.xm"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\nSuccess, player+data written from 0xf000"), std::string::npos) << "varnel's report:\n" << run.out;
    EXPECT_NE(run.out.find("Wrote My Tune.bin, a 4 KB NTSC cartridge image."), std::string::npos) << run.out;
    // After varnel's report, what the image takes with varnel's player: the
    // song's bytes are those the report counts for it.
    const Sizes sizes = sizes_line(run.out);
    ASSERT_EQ(sizes.numbers.size(), 6u) << sizes.line;
    const unsigned player = sizes.numbers[0], song = sizes.numbers[1], used = sizes.numbers[2];
    EXPECT_EQ(song, figure(run.out, "patterns:") + figure(run.out, "sequence:") + figure(run.out, "note_div:"));
    EXPECT_GT(player, figure(run.out, "player:") + figure(run.out, "instruments:"));
    EXPECT_EQ(sizes.line, "With varnel's player: player " + std::to_string(player) + " bytes, song " +
                              std::to_string(song) + " bytes, " + std::to_string(used) +
                              " of the 4092 bytes from $f000 used, " + std::to_string(4092 - used) + " free.");
    EXPECT_EQ(used, player + song);
    EXPECT_LT(run.out.find("Success, player+data"), run.out.find("With varnel's player"));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"songs", "My Tune.bin"}));
    EXPECT_EQ(names_in(dir / "songs"), (std::set<std::string>{"My Tune.xm"}));
    EXPECT_EQ(fs::file_size(dir / "My Tune.bin"), 4096u);
}

TEST_F(VarnelRom, PalImagesDifferFromNtscOnesAndGoWhereTheyAreNamed) {
    const TempDir dir;
    dir.write("tune.xm", xmtest::write_xm(small_song()));
    ASSERT_EQ(run_varnel_rom(dir, {"tune.xm", "ntsc.bin"}).status, 0);
    const RunOutput pal = run_varnel_rom(dir, {"--pal", "tune.xm", "pal.bin"});
    ASSERT_EQ(pal.status, 0) << pal.out << pal.err;
    EXPECT_NE(pal.out.find("Wrote pal.bin, a 4 KB PAL cartridge image."), std::string::npos) << pal.out;
    EXPECT_EQ(dir.read("pal.bin").size(), 4096u);
    EXPECT_NE(dir.read("pal.bin"), dir.read("ntsc.bin"));
}

TEST_F(VarnelRom, ASongThatCantBeConvertedEndsAsTheConversionDoes) {
    Module bad_instrument = small_song();
    bad_instrument.patterns[0].at(1, 0, note(50, 9));
    const Module too_large = busy_song(25);
    const struct {
        const char* name;
        Module song;
        int status;
        const char* says;
    } cases[] = {
        {"invalid instrument", bad_instrument, 101, "Invalid instrument used"},
        {"too large", too_large, 1, "ERROR: Maximum data size exceeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        dir.write("tune.xm", xmtest::write_xm(c.song));
        const RunOutput run = run_varnel_rom(dir, {"tune.xm"});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tune.xm"});
    }
}

// The player is larger than the size report counts for it: a song that
// just fits by the report doesn't fit the image, and varnel-rom says by how
// much.
TEST_F(VarnelRom, ASongThatFitsByTheReportButNotWithThePlayerIsRefused) {
    for (int patterns = 14; patterns <= 20; ++patterns) {  // 200 bytes each
        const TempDir dir;
        dir.write("tune.xm", xmtest::write_xm(busy_song(patterns)));
        const RunOutput run = run_varnel_rom(dir, {"tune.xm"});
        const std::size_t total = run.out.find("total:");
        ASSERT_NE(total, std::string::npos) << run.out << run.err;
        const unsigned bytes = static_cast<unsigned>(std::stoul(run.out.substr(total + 6)));
        if (bytes > 4092 || bytes < 4092 - 200) continue;
        SCOPED_TRACE(std::to_string(bytes) + " bytes by the report");
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("more than the 4092 of the cartridge from $f000: make the song smaller"),
                  std::string::npos) << run.err;
        EXPECT_NE(run.err.find("varnel-rom: the song could not be assembled with the player; no image written"),
                  std::string::npos) << run.err;
        // How many bytes too large it is with varnel's player.
        const Sizes sizes = sizes_line(run.out);
        ASSERT_EQ(sizes.numbers.size(), 5u) << sizes.line;
        const unsigned player = sizes.numbers[0], song = sizes.numbers[1], used = sizes.numbers[2];
        EXPECT_EQ(used, player + song);
        EXPECT_GT(used, 4092u);
        EXPECT_EQ(sizes.line, "With varnel's player: player " + std::to_string(player) + " bytes, song " +
                                  std::to_string(song) + " bytes, " + std::to_string(used) + " bytes: " +
                                  std::to_string(used - 4092) + " too many for the 4092 of the cartridge.");
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tune.xm"});
        return;
    }
    FAIL() << "no song came within 200 bytes below the limit";
}

TEST_F(VarnelRom, AMissingAssemblerIsNamedWithHowToInstallIt) {
    // A PATH with the tools the script needs, but no acme.
    const TempDir tools;
    for (const char* tool : {"bash", "dirname", "basename", "realpath", "mktemp", "rm", "cp", "cat"}) {
        const auto found = xmtest::find_program(tool);
        ASSERT_TRUE(found) << tool;
        fs::create_symlink(*found, tools / tool);
    }
    const TempDir dir;
    dir.write("tune.xm", xmtest::write_xm(small_song()));
    const RunOutput run = run_varnel_rom(dir, {"tune.xm"}, "PATH=" + tools.path().string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the ACME assembler (acme) is not installed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("apt-get install acme"), std::string::npos) << run.err;
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tune.xm"});
}

TEST_F(VarnelRom, TheImageNeverReplacesTheSong) {
    const TempDir dir;
    const std::string song = "tune.xm";
    dir.write(song, xmtest::write_xm(small_song()));
    const RunOutput run = run_varnel_rom(dir, {song, "./" + song});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("the image would replace the song itself"), std::string::npos) << run.err;
    EXPECT_EQ(dir.read(song).size(), xmtest::write_xm(small_song()).size());
}

TEST_F(VarnelRom, WrongArgumentsShowTheUsage) {
    const TempDir dir;
    for (const auto& args : {std::vector<std::string>{}, {"a.xm", "a.bin", "more"}, {"--ntsc", "a.xm"}}) {
        const RunOutput run = run_varnel_rom(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Usage: varnel-rom [--pal] SONG.xm [OUT.bin]"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(names_in(dir.path()).empty());
}

}  // namespace
}  // namespace playertest
