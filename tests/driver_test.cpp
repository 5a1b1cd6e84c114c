// The program's early life, run as a whole: banner, command line, loading,
// the channel check and what a failed load leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "run_varnel.h"

using namespace xmtest;
namespace fs = std::filesystem;

namespace {

// The files a successful run writes; a failed load must neither create nor change any of them.
const std::vector<std::string> kOutputs{"music.asm", "def.h", "note_table_pal.h", "note_table_ntsc.h"};

// Every file of the directory with its content.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // Anything that isn't a regular file is recorded by name only, so a directory appearing or
        // vanishing still changes the snapshot.
        files[name] = entry.is_regular_file() ? dir.read(name) : "(not a file)";
    }
    return files;
}

bool ends_with(const std::string& text, const std::string& end) {
    // The size test comes first so that text.size() - end.size() can't wrap around.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Runs varnel twice, in a directory without output files and in one with
// old ones, and checks that a fatal error stops it before it touches any.
// Gives standard error of the first run.
std::string expect_fatal_before_output(const std::function<void(const TempDir&)>& setup,
                                       const std::vector<std::string>& args) {
    std::string err;
    // Without old outputs a run that creates a file fails; with them, one that overwrites or
    // deletes a file fails.
    for (bool old_outputs : {false, true}) {
        SCOPED_TRACE(old_outputs ? "with old output files" : "without output files");
        TempDir dir;
        setup(dir);
        if (old_outputs) {
            for (const std::string& name : kOutputs) dir.write(name, "old " + name + "\n");
        }
        // Taken after the setup and the old outputs are in place, so only the run's own changes
        // can differ.
        const auto before = snapshot(dir);
        const RunOutput run = run_varnel(dir, args);
        EXPECT_EQ(run.status, 101);
        // Standard output must hold the banner and nothing after it.
        EXPECT_EQ(run.out, kBanner);
        EXPECT_EQ(snapshot(dir), before);
        // Only the first run's standard error is returned; the second run is checked just for
        // status, output and files.
        if (!old_outputs) err = run.err;
    }
    return err;
}

Module one_pattern(std::uint16_t channels) {
    Module m;
    m.channels = channels;
    m.patterns[0].rows = 4;
    // Four rows with a note on channel 0 at row 0 and one on channel 1 at row 1, the smallest song
    // the converter accepts; callers pick the channel count.
    m.patterns[0].at(0, 0, note(49, 1)).at(1, 1, note(37, 2, 0x30));
    return m;
}

TEST(Driver, LoadFailuresStopBeforeAnyOutput) {
    struct Case {
        std::string name;
        std::function<void(const TempDir&)> setup;
        std::vector<std::string> args;
        std::string message;
    };
    const auto module_file = [](const std::string& name, Module m) {
        // The module is captured by value, so each case's setup keeps its own copy after
        // module_file returns.
        return [name, m](const TempDir& dir) { dir.write(name, write_xm(m)); };
    };
    Module old_version = one_pattern(2);
    // Any version other than 0x0104 is expected to be refused.
    old_version.version = 0x0103;
    const std::vector<Case> cases{
        {"no music.xm", [](const TempDir&) {}, {}, "Couldn't open music.xm: entity not found"},
        {"named file missing", [](const TempDir&) {}, {"songs/tune.xm"}, "Couldn't open songs/tune.xm: entity not found"},
        {"not a module", [](const TempDir& dir) { dir.write("music.xm", std::string(400, 'x')); }, {},
         "Corrupted or invalid XM data."},
        {"old version", module_file("tune.xm", old_version), {"tune.xm"}, "XM data not from version 1.04 XM standard."},
        {"one channel", module_file("music.xm", one_pattern(1)), {}, "Module must have at least 2 channels."},
        {"no channels", module_file("music.xm", one_pattern(0)), {}, "Module must have at least 2 channels."},
        {"channel count 0x201", module_file("music.xm", one_pattern(0x201)), {},
         "Module must have at least 2 channels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string err = expect_fatal_before_output(c.setup, c.args);
        // The message stands whole on its line, perhaps after a prefix.
        EXPECT_TRUE(ends_with(err, c.message + "\n")) << err;
        // The only newline is the last character, so the message is a single line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

TEST(Driver, DirectoryAsInputIsFatalAndNamed) {
    const std::string err =
        expect_fatal_before_output([](const TempDir& dir) { fs::create_directory(dir / "tune.xm"); }, {"tune.xm"});
    EXPECT_NE(err.find("tune.xm"), std::string::npos) << err;
}

TEST(Driver, UnreadableFileIsRefused) {
    TempDir probe;
    probe.write("music.xm", write_xm(one_pattern(2)));
    fs::permissions(probe / "music.xm", fs::perms::none);
    // Checked on a probe file first: a user whom missing permissions don't stop, such as root,
    // would read it anyway, so the test skips rather than fails.
    if (access((probe / "music.xm").c_str(), R_OK) == 0) GTEST_SKIP() << "permissions don't stop this user";

    const std::string err = expect_fatal_before_output(
        [](const TempDir& dir) {
            dir.write("music.xm", write_xm(one_pattern(2)));
            fs::permissions(dir / "music.xm", fs::perms::none);
        },
        {});
    EXPECT_TRUE(ends_with(err, "Couldn't open music.xm: permission denied\n")) << err;
}

TEST(Driver, OnlyTheFirstArgumentCounts) {
    TempDir dir;
    Module first = one_pattern(2), other = one_pattern(2);
    first.bpm = 99;
    other.bpm = 77;
    dir.write("first.xm", write_xm(first));
    dir.write("music.xm", write_xm(other));
    // music.xm also holds a song, with BPM 77, so def.h shows which song was read; missing.xm, if
    // it were read, would be fatal.
    const RunOutput run = run_varnel(dir, {"first.xm", "missing.xm"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, kBanner.size()), kBanner);
    // Ten characters: a tab, "BPM = 99" and the newline.
    EXPECT_EQ(dir.read("def.h").substr(0, 10), "\tBPM = 99\n");
}

TEST(Driver, BpmLineHasTheLowByte) {
    struct Case {
        std::uint16_t bpm;
        std::string line;
    };
    // Only the low byte is printed: 0x0105 gives 5 and 0xFF00 gives 0.
    for (const Case& c : {Case{125, "\tBPM = 125\n"}, Case{0x0105, "\tBPM = 5\n"}, Case{0xFF00, "\tBPM = 0\n"}}) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        Module m = one_pattern(2);
        m.bpm = c.bpm;
        const RunOutput run = convert(dir, m);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(dir.read("def.h").substr(0, c.line.size()), c.line);
    }
}

// A song whose file is mostly samples, as recorded sounds make it: read from
// a file, from a pipe that has no size of its own, and cut short. Its
// samples change nothing in the output.
TEST(Driver, TheWholeFileIsReadHoweverItComes) {
    Module big = one_pattern(2);
    big.instruments.resize(2);
    for (Instrument& instrument : big.instruments) {
        // Each of the two instruments carries 3 MiB of one byte value and a 5-byte sample, so the
        // file is mostly sample data.
        instrument.samples = {Sample{Bytes(3 << 20, 0x11), {}}, Sample{Bytes(5, 0x22), {}}};
    }
    const Bytes file = write_xm(big);
    TempDir plain_dir, file_dir, pipe_dir, cut_dir;
    // The same pattern without instruments is the reference that every full read must match.
    const RunOutput plain = convert(plain_dir, one_pattern(2));
    ASSERT_EQ(plain.status, 0) << plain.err;

    const RunOutput from_file = convert(file_dir, big);
    ASSERT_EQ(mkfifo((pipe_dir / "music.xm").c_str(), 0600), 0);
    std::thread writer([&] {
        // Opening a FIFO for writing blocks until varnel opens it for reading, so the writer must
        // run on its own thread.
        const int fd = ::open((pipe_dir / "music.xm").c_str(), O_WRONLY);
        for (std::size_t at = 0; fd >= 0 && at < file.size();) {
            // A write to a pipe can take fewer bytes than asked, so the loop resumes where it
            // stopped until all are written or a write fails.
            const ssize_t written = ::write(fd, file.data() + at, file.size() - at);
            if (written <= 0) break;
            at += static_cast<std::size_t>(written);
        }
        if (fd >= 0) ::close(fd);
    });
    const RunOutput from_pipe = run_varnel(pipe_dir, {});
    // Joined only after varnel returns, since varnel's read is what lets the writer finish.
    writer.join();
    for (const auto* run : {&from_file, &from_pipe}) {
        const TempDir& dir = run == &from_file ? file_dir : pipe_dir;
        SCOPED_TRACE(run == &from_file ? "from a file" : "from a pipe");
        EXPECT_EQ(run->status, 0) << run->err;
        EXPECT_EQ(run->out, plain.out);
        for (const std::string& name : kOutputs) EXPECT_EQ(dir.read(name), plain_dir.read(name)) << name;
    }

    // One byte short: the whole error output must be the single instrument-data message.
    cut_dir.write("music.xm", Bytes(file.begin(), file.end() - 1));
    const RunOutput cut = run_varnel(cut_dir, {});
    EXPECT_EQ(cut.status, 101);
    EXPECT_EQ(cut.err, "XM Instrument data corrupt or incomplete.\n");
}

// Their notes, instruments and volumes are not played; only a tempo effect
// counts on every channel.
TEST(Driver, ChannelsBeyondTheSecondPlayNothing) {
    Module two = one_pattern(2);
    Module eight = one_pattern(8);
    for (int channel = 2; channel < 8; ++channel) {
        // Channels 2 to 7 get notes at rows 0 and 3, and the output must still match the
        // two-channel song byte for byte.
        eight.patterns[0].at(0, channel, note(60, 7, 0x10)).at(3, channel, note(20, 3, 0x50));
    }
    TempDir dir2, dir8;
    const RunOutput run2 = convert(dir2, two);
    const RunOutput run8 = convert(dir8, eight);
    EXPECT_EQ(run8.status, 0) << run8.err;
    EXPECT_EQ(run8.out, run2.out);
    for (const std::string& name : kOutputs) {
        EXPECT_TRUE(dir8.exists(name)) << name;
        EXPECT_EQ(dir8.read(name), dir2.read(name)) << name;
    }
}

}  // namespace
