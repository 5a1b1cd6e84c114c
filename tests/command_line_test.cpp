// The options a newcomer tries first. They are only recognised as the first
// argument; anything else there is a file name, and later arguments never
// count.
#include <gtest/gtest.h>

#include "run_varnel.h"

using namespace xmtest;

namespace {

// The four files a conversion writes; the tests below tell whether a run converted anything by
// whether these files exist afterwards.
const char* const kOutputs[] = {"def.h", "music.asm", "note_table_pal.h", "note_table_ntsc.h"};

// One four-row pattern with a single note, small enough to convert without error, so any failure
// comes from the arguments alone.
Module small_song() {
    Module m;
    m.patterns[0].rows = 4;
    m.patterns[0].at(0, 0, note(49, 1));
    return m;
}

}  // namespace

// Each option comes before an existing music.xm, so a run that went on to convert it would leave
// output files, which the last check rules out.
TEST(CommandLine, HelpAndVersionPrintAndConvertNothing) {
    struct Case {
        std::string option;
        bool help;
    };
    // help chooses the check: the help text must begin with the usage line and name both other
    // options, while the version output must be the banner and nothing more.
    for (const Case& c : {Case{"--help", true}, Case{"-h", true}, Case{"--version", false}, Case{"-V", false}}) {
        SCOPED_TRACE(c.option);
        TempDir dir;
        dir.write("music.xm", write_xm(small_song()));
        const RunOutput run = run_varnel(dir, {c.option, "music.xm"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        if (c.help) {
            EXPECT_EQ(run.out.rfind("Usage: varnel [FILE]\n", 0), 0u) << run.out;
            EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("--check [FILE]"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out, kBanner);
        }
        for (const char* name : kOutputs) EXPECT_FALSE(dir.exists(name)) << name;
    }
}

// With the file name first, the options after it are plain arguments: song.xm is converted,
// neither usage nor the check's "bytes of 255" text appears, and all four files are written.
TEST(CommandLine, OptionsAfterTheFileNameAreIgnored) {
    for (const char* option : {"--help", "--check"}) {
        SCOPED_TRACE(option);
        TempDir dir;
        dir.write("song.xm", write_xm(small_song()));
        const RunOutput run = run_varnel(dir, {"song.xm", option});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find("Usage"), std::string::npos);
        EXPECT_EQ(run.out.find("bytes of 255"), std::string::npos);
        for (const char* name : kOutputs) EXPECT_TRUE(dir.exists(name)) << name;
    }
}

// The two songs differ only in rows, 4 against 1, so the pattern line of each report shows which
// file was read: the named check reads song.xm and ignores the third argument, the bare check
// reads music.xm.
TEST(CommandLine, CheckTakesTheFileAfterIt) {
    TempDir dir;
    dir.write("song.xm", write_xm(small_song()));
    Module other = small_song();
    other.patterns[0].rows = 1;
    dir.write("music.xm", write_xm(other));
    const RunOutput named = run_varnel(dir, {"--check", "song.xm", "music.xm"});
    const RunOutput by_default = run_varnel(dir, {"--check"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(by_default.status, 0) << by_default.err;
    EXPECT_NE(named.out.find("\n0x0      ptn1       4       1             5\n"), std::string::npos) << named.out;
    EXPECT_NE(by_default.out.find("\n0x0      ptn1       1       1             5\n"), std::string::npos)
        << by_default.out;
    for (const char* name : kOutputs) EXPECT_FALSE(dir.exists(name)) << name;
}

// An unknown option in first place is opened as a file; none exists, so the run stops with status
// 101 after printing the banner.
TEST(CommandLine, AnythingElseFirstIsAFileName) {
    TempDir dir;
    const RunOutput run = run_varnel(dir, {"--helpme"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, kBanner);
    EXPECT_EQ(run.err, "Couldn't open --helpme: entity not found\n");
}
