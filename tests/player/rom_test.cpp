// varnel-rom: one command from a song to a cartridge image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "rom.h"
#include "wav.h"
#include "run_varnel.h"
#include "xm_writer.h"

namespace playertest {
namespace {

namespace fs = std::filesystem;
using xmtest::Module;
using xmtest::note;
using xmtest::RunOutput;
using xmtest::TempDir;

// Four rows with one note on each channel, two rows apart, using instruments 1 and 3.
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
    // Clearing the order first means the order lists each pattern exactly once, in turn, whatever
    // order the Module starts with.
    song.order.clear();
    for (int p = 0; p < patterns; ++p) {
        song.patterns[p].rows = 40;
        for (int r = 0; r < 40; ++r) {
            // The note shifts by the pattern number, so patterns below 80 differ from one another.
            // Channel 2's notes step three times as fast as channel 1's.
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
    // Gives 0 when the label is missing. stoul skips the space after the label and reads up to the
    // first non-digit: with the label "total:", the text "total: 3900 bytes" gives 3900. It throws
    // if no digits follow.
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
    // When no newline follows, npos − at makes substr take the rest of the text.
    sizes.line = out.substr(at, out.find('\n', at) - at);
    // Each run of decimal digits becomes one number. Hex text splits: in "$f000" the 'f' is
    // skipped, and "000" counts as a 0.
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

// Every test here builds through varnel-rom, which needs the acme assembler, so the whole fixture
// is skipped when acme isn't found.
class VarnelRom : public testing::Test {
protected:
    void SetUp() override {
        if (!xmtest::find_program("acme")) GTEST_SKIP() << "acme is not installed";
    }
};

// The song lies in a subfolder and has a space in its name. The image takes the song's base name
// and lands in the current folder.
TEST_F(VarnelRom, WritesTheSongsNameWithBinAndNothingElseInTheCurrentFolder) {
    const TempDir dir;
    fs::create_directory(dir / "songs");
    dir.write("songs/My Tune.xm", xmtest::write_xm(small_song()));
    const RunOutput run = run_varnel_rom(dir, {"songs/My Tune.xm"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The leading newline checks that varnel's success line starts a line of its own.
    EXPECT_NE(run.out.find("\nSuccess, player+data written from 0xf000"), std::string::npos) << "varnel's report:\n" << run.out;
    EXPECT_NE(run.out.find("Wrote My Tune.bin, a 4 KB NTSC cartridge image."), std::string::npos) << run.out;
    // After varnel's report, what the image takes with varnel's player: the
    // song's bytes are those the report counts for it.
    const Sizes sizes = sizes_line(run.out);
    // A fitting line gives six numbers: player, song, used, 4092, the 0 read from "$f000", and
    // free.
    ASSERT_EQ(sizes.numbers.size(), 6u) << sizes.line;
    const unsigned player = sizes.numbers[0], song = sizes.numbers[1], used = sizes.numbers[2];
    // The song's bytes are exactly the sum of the report's figures for patterns, sequence and
    // note_div.
    EXPECT_EQ(song, figure(run.out, "patterns:") + figure(run.out, "sequence:") + figure(run.out, "note_div:"));
    // The player in the image takes more than the report's player and instruments figures
    // together.
    EXPECT_GT(player, figure(run.out, "player:") + figure(run.out, "instruments:"));
    EXPECT_EQ(sizes.line, "With varnel's player: player " + std::to_string(player) + " bytes, song " +
                              std::to_string(song) + " bytes, " + std::to_string(used) +
                              " of the 4092 bytes from $f000 used, " + std::to_string(4092 - used) + " free.");
    EXPECT_EQ(used, player + song);
    // varnel's report comes first, then varnel-rom's size line.
    EXPECT_LT(run.out.find("Success, player+data"), run.out.find("With varnel's player"));
    EXPECT_EQ(run.err, "");
    // Only the image is added: no intermediate assembler files are left in the current folder.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"songs", "My Tune.bin"}));
    EXPECT_EQ(names_in(dir / "songs"), (std::set<std::string>{"My Tune.xm"}));
    // The image is a full 4096 bytes, although the size line budgets 4092 of them.
    EXPECT_EQ(fs::file_size(dir / "My Tune.bin"), 4096u);
}

// Without an OUT name, a PAL image gets "-pal" added to its name, so it doesn't overwrite the NTSC
// image.
TEST_F(VarnelRom, PalImagesDifferFromNtscOnesAndHaveANameOfTheirOwn) {
    const TempDir dir;
    dir.write("tune.xm", xmtest::write_xm(small_song()));
    ASSERT_EQ(run_varnel_rom(dir, {"tune.xm"}).status, 0);
    const RunOutput pal = run_varnel_rom(dir, {"--pal", "tune.xm"});
    ASSERT_EQ(pal.status, 0) << pal.out << pal.err;
    EXPECT_NE(pal.out.find("Wrote tune-pal.bin, a 4 KB PAL cartridge image."), std::string::npos) << pal.out;
    EXPECT_EQ(dir.read("tune-pal.bin").size(), 4096u);
    EXPECT_NE(dir.read("tune-pal.bin"), dir.read("tune.bin"));
    // When an OUT name is given, it replaces the default name, and the PAL image is the same
    // bytes.
    ASSERT_EQ(run_varnel_rom(dir, {"--pal", "tune.xm", "other.bin"}).status, 0);
    EXPECT_EQ(dir.read("other.bin"), dir.read("tune-pal.bin"));
}

// What varnel itself prints for the song, when it converts it or checks it.
RunOutput varnel_on(const Module& song, const std::vector<std::string>& options = {}) {
    const TempDir dir;
    dir.write("tune.xm", xmtest::write_xm(song));
    std::vector<std::string> args = options;
    args.push_back("tune.xm");
    return xmtest::run_varnel(dir, args);
}

// A song whose report says it fits, but not with varnel's player.
Module nearly_full_song() {
    // Tries 14 to 20 busy patterns and takes the first count whose varnel total lies within 200
    // bytes below 4092. Since each pattern adds about 200 bytes, one count should land in that
    // window.
    for (int patterns = 14; patterns <= 20; ++patterns) {  // 200 bytes each
        const RunOutput run = varnel_on(busy_song(patterns));
        const unsigned total = figure(run.out, "total:");
        if (total <= 4092 && total > 4092 - 200) return busy_song(patterns);
    }
    // Falls back to the small song so that callers still get a module; the failure is already
    // recorded.
    ADD_FAILURE() << "no song came within 200 bytes below the limit";
    return small_song();
}

// Each failure: its words, its status, and no file left behind, neither in
// the current folder nor among the temporary ones.
TEST_F(VarnelRom, EachFailureSaysWhatWentWrongAndLeavesNoFile) {
    Module bad_instrument = small_song();
    // Instrument 9 is one that small_song doesn't use, and varnel refuses it (the status-101
    // cases).
    bad_instrument.patterns[0].at(1, 0, note(50, 9));
    Module no_tempo = small_song();
    no_tempo.bpm = 0;
    // An empty folder put on PATH, so that varnel-rom can't find acme.
    const TempDir empty_path;
    const struct {
        const char* name;
        Module song;
        std::vector<std::string> args;  // after which "tune.xm" or the arguments given
        std::string environment;
        // The table expects 1 for songs that don't fit or can't be played, 2 for missing tools and
        // bad output paths, and 101 for errors passed on from varnel.
        int status;
        // A piece that stderr must contain. For the refused song, it is varnel's own stderr for
        // the same module.
        std::string says;
    } cases[] = {
        {"too big", busy_song(25), {"tune.xm"}, "", 1, "varnel-rom: the song doesn't fit: player and song take "},
        {"too big with the player", nearly_full_song(), {"--wav", "tune.xm"}, "", 1,
         "varnel-rom: the song doesn't fit: player and song take "},
        {"no assembler", small_song(), {"tune.xm"}, "PATH=" + empty_path.path().string(), 2,
         "varnel-rom: the ACME assembler (acme) is not installed; install it, e.g. with: sudo apt-get install acme\n"},
        {"OUT in no folder", small_song(), {"tune.xm", "missing/tune.bin"}, "", 2,
         "varnel-rom: can't write missing/tune.bin: entity not found\n"},
        {"OUT a folder", small_song(), {"--wav", "tune.xm", "."}, "", 2, "varnel-rom: can't write .: it is a folder\n"},
        {"OUT the song", small_song(), {"tune.xm", "./tune.xm"}, "", 2,
         "varnel-rom: the image would replace the song itself; name another OUT.bin\n"},
        {"OUT.wav the song", small_song(), {"--wav", "tune.xm", "tune.xm"}, "", 2,
         "varnel-rom: the sound would replace the song itself; name another OUT.wav\n"},
        {"refused by varnel", bad_instrument, {"--wav", "tune.xm"}, "", 101, varnel_on(bad_instrument).err},
        {"no song", small_song(), {"other.xm"}, "", 101, "Couldn't open other.xm: entity not found\n"},
        {"no tempo", no_tempo, {"tune.xm"}, "", 1,
         "varnel-rom: varnel's player can't play this song: BPM 0 can't be played: give the song a default BPM "
         "from 1 to 255\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own working folder and its own temporary folder, so leftovers can be
        // pinned to that case.
        const TempDir dir, temporary;
        dir.write("tune.xm", xmtest::write_xm(c.song));
        const RunOutput run =
            run_varnel_rom(dir, c.args, "TMPDIR=" + temporary.path().string() + " " + c.environment);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // No partial image or WAV is left, even when OUT named a path inside the folder.
        EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tune.xm"});
        EXPECT_TRUE(names_in(temporary.path()).empty());
        // In its own words: not the assembler's, nor the paths of its files.
        EXPECT_EQ(run.err.find("Error - "), std::string::npos) << run.err;
        // Neither stream leaks the temporary folder's path.
        EXPECT_EQ((run.out + run.err).find(temporary.path().string()), std::string::npos) << run.out << run.err;
    }
}

// The player is larger than the size report counts for it: a song that
// just fits by the report doesn't fit the image, and varnel-rom says by how
// much, and what player and song take.
TEST_F(VarnelRom, ASongThatFitsByTheReportButNotWithThePlayerIsTooBigByWhatItTakes) {
    const TempDir dir;
    dir.write("tune.xm", xmtest::write_xm(nearly_full_song()));
    const RunOutput run = run_varnel_rom(dir, {"tune.xm"});
    EXPECT_EQ(run.status, 1);
    // varnel itself still succeeds: only the player's extra bytes push the image past the limit.
    EXPECT_NE(run.out.find("\nSuccess, player+data written"), std::string::npos) << run.out;
    const Sizes sizes = sizes_line(run.out);
    // A line that is too big gives five numbers: player, song, used, the excess, and 4092.
    ASSERT_EQ(sizes.numbers.size(), 5u) << sizes.line;
    const unsigned player = sizes.numbers[0], song = sizes.numbers[1], used = sizes.numbers[2];
    EXPECT_EQ(used, player + song);
    EXPECT_GT(used, 4092u);
    EXPECT_EQ(sizes.line, "With varnel's player: player " + std::to_string(player) + " bytes, song " +
                              std::to_string(song) + " bytes, " + std::to_string(used) + " bytes: " +
                              std::to_string(used - 4092) + " too many for the 4092 of the cartridge.");
    EXPECT_EQ(run.err, "varnel-rom: the song doesn't fit: player and song take " + std::to_string(used) + " bytes, " +
                           std::to_string(used - 4092) + " more than the 4092 of the cartridge (player " +
                           std::to_string(player) + " bytes, song " + std::to_string(song) +
                           " bytes); make the song smaller\n");
    // --verbose shows what the assembler was asked and said.
    const RunOutput verbose = run_varnel_rom(dir, {"--verbose", "tune.xm"});
    EXPECT_EQ(verbose.status, 1);
    EXPECT_NE(verbose.err.find(" -f plain -o image.bin -l labels.txt -I "), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("Error - "), std::string::npos) << verbose.err;
}

// --check: varnel's check as it is, then the size line with varnel's
// player; no file written, and the status the image would end with.
TEST_F(VarnelRom, CheckTellsTheBudgetWithThePlayerAndWritesNothing) {
    Module bad_instrument = small_song();
    bad_instrument.patterns[0].at(1, 0, note(50, 9));
    const struct {
        const char* name;
        Module song;
        int status;
        // Whether the size line takes the fitting form with six numbers rather than the too-big
        // form with five.
        bool fits;
    } cases[] = {
        {"fits", small_song(), 0, true},
        {"too big with the player", nearly_full_song(), 1, false},
        {"too big", busy_song(25), 1, false},
        {"refused by varnel", bad_instrument, 101, true},
    };
    for (const auto& c : cases) {
        for (const bool pal : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pal ? ", PAL" : ", NTSC"));
            const TempDir dir;
            dir.write("tune.xm", xmtest::write_xm(c.song));
            const RunOutput run = run_varnel_rom(dir, pal ? std::vector<std::string>{"--check", "--pal", "tune.xm"}
                                                          : std::vector<std::string>{"--check", "tune.xm"});
            EXPECT_EQ(run.status, c.status) << run.out << run.err;
            const RunOutput check = varnel_on(c.song, {"--check"});
            // The output starts with exactly what varnel --check prints for the same song.
            EXPECT_EQ(run.out.substr(0, check.out.size()), check.out);
            // The size line is looked for only after varnel's part, so varnel's own report can't
            // match it.
            const Sizes sizes = sizes_line(run.out.substr(check.out.size()));
            EXPECT_EQ(sizes.numbers.size(), c.fits ? 6u : 5u) << run.out;
            EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"tune.xm"});
            // The same sizes as making the image.
            if (c.status == 101) continue;
            const RunOutput image = run_varnel_rom(dir, pal ? std::vector<std::string>{"--pal", "tune.xm"}
                                                            : std::vector<std::string>{"tune.xm"});
            // --check reports the same size line as making the image does, for either standard.
            EXPECT_EQ(sizes_line(image.out).line, sizes.line);
        }
    }
}

// --wav: one pass of the song's sequence and a second of its loop, from the
// console's reset, at 48000 Hz, the DC taken out; or as long as asked, in
// stereo, at the TIA's rate.
TEST_F(VarnelRom, WavHoldsOnePassAndASecond) {
    const TempDir dir;
    dir.write("tune.xm", xmtest::write_xm(small_song()));  // 4 rows of 6 ticks at 125 BPM: 0.48 s
    for (const bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        const std::string out = pal ? "tune-pal.wav" : "tune.wav";
        const RunOutput run =
            run_varnel_rom(dir, pal ? std::vector<std::string>{"--wav", "--pal", "tune.xm"} : std::vector<std::string>{"--wav", "tune.xm"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("With varnel's player: "), std::string::npos) << run.out;
        // The 0.48 s pass shows as 0:00.5, and the total, 1.48 s, as 0:01.5.
        const std::string line = "Wrote " + out + ", 0:01.5 of " + (pal ? "PAL" : "NTSC") +
                                 " sound: one pass of the song's sequence (0:00.5) and a second of its loop; 48000 Hz, mono.\n";
        EXPECT_EQ(run.err, line);
        const auto wav = parse_wav(dir.read(out));
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->rate, 48000u);
        ASSERT_EQ(wav->channels.size(), 1u);
        const std::vector<float>& sound = wav->channels[0];
        // 0.48 s for one pass plus 1 s of loop, at 48000 samples a second.
        EXPECT_NEAR(static_cast<double>(sound.size()) / 48000, 1.48, 0.01);
        // Once the notes have sounded a while, their levels lie around 0.
        const std::size_t settled = 12000;
        double sum = 0, peak = 0;
        for (std::size_t i = settled; i < sound.size(); ++i) {
            sum += sound[i];
            peak = std::max(peak, std::fabs(double(sound[i])));
        }
        EXPECT_GT(peak, 0.2);
        // The mean of the settled part stays within 1 % of the peak, so no offset is left.
        EXPECT_LT(std::fabs(sum / static_cast<double>(sound.size() - settled)), 0.01 * peak) << "DC";
    }
    const RunOutput asked = run_varnel_rom(dir, {"--wav", "--stereo", "--native-rate", "--seconds", "2.5", "tune.xm", "x.wav"});
    ASSERT_EQ(asked.status, 0) << asked.out << asked.err;
    EXPECT_EQ(asked.err, "Wrote x.wav, 0:02.5 of NTSC sound; 31400 Hz, stereo.\n");
    const auto wav = parse_wav(dir.read("x.wav"));
    ASSERT_TRUE(wav);
    // The header holds 31400: the 3579545 / 114 ≈ 31399.5 Hz clock, rounded to whole hertz. In 2.5
    // s that clock gives 78498.8 samples, which appear as 78499.
    EXPECT_EQ(wav->rate, 31400u);
    ASSERT_EQ(wav->channels.size(), 2u);
    EXPECT_EQ(wav->channels[0].size(), 78499u);  // the clocks in 2.5 s: 3579545 / 114 a second
    // The PAL run wrote tune-pal.wav; nothing else was left in the folder.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"tune.xm", "tune.wav", "tune-pal.wav", "x.wav"}));
}

TEST_F(VarnelRom, WrongArgumentsShowTheUsage) {
    const TempDir dir;
    // No arguments, a third positional argument, --ntsc, --check with an OUT name, --stereo
    // without --wav, --seconds 0, --wav with --check, and --seconds with no value.
    for (const auto& args : {std::vector<std::string>{}, {"a.xm", "a.bin", "more"}, {"--ntsc", "a.xm"},
                             {"--check", "a.xm", "a.bin"}, {"--stereo", "a.xm"}, {"--wav", "--seconds", "0", "a.xm"},
                             {"--wav", "--check", "a.xm"}, {"--wav", "a.xm", "--seconds"}}) {
        const RunOutput run = run_varnel_rom(dir, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("Usage: varnel-rom [--pal] SONG.xm [OUT.bin]"), std::string::npos) << run.err;
    }
    // No usage error writes anything, not even the named a.bin.
    EXPECT_TRUE(names_in(dir.path()).empty());
}

}  // namespace
}  // namespace playertest
