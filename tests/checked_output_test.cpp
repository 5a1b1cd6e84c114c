// Output that can't be stored is a fatal error, never a quiet success; and a
// song that doesn't load leaves the files of an earlier run as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_varnel.h"

using namespace xmtest;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kOutputs{"music.asm", "def.h", "note_table_pal.h", "note_table_ntsc.h"};

Module small_song() {
    Module m;
    m.patterns[0].rows = 4;
    m.patterns[0].at(0, 0, note(49, 1)).at(2, 1, note(37, 3, 0x30));
    return m;
}

// The run stopped with a fatal error about `file`, before the report.
void expect_fatal_about(const RunOutput& run, const std::string& file, const std::string& reason) {
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, kBanner);
    EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
}

// Permission bits don't stop root, so as root the program runs as the
// unprivileged user "nobody" (65534) in a child process; nothing when that
// user can't be taken on.
std::optional<RunOutput> run_unprivileged(const TempDir& dir) {
    if (::geteuid() != 0) return run_varnel(dir, {});
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const RunOutput run = run_varnel(dir, {});
        const std::string report = std::to_string(run.status) + "\n" + std::to_string(run.out.size()) + "\n" +
                                   run.out + run.err;
        const bool sent = ::write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    std::istringstream in(report);
    RunOutput run;
    std::size_t out_size = 0;
    in >> run.status >> out_size;
    in.get();
    run.out.resize(out_size);
    in.read(run.out.data(), static_cast<std::streamsize>(out_size));
    run.err.assign(std::istreambuf_iterator<char>(in), {});
    return run;
}

TEST(CheckedOutput, ReadOnlyDirectory) {
    TempDir dir;
    dir.write("music.xm", write_xm(small_song()));
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const auto run = run_unprivileged(dir);
    if (!run) GTEST_SKIP() << "running as root, and the user nobody can't be taken on";
    // A checkout inside a private folder keeps the program out of nobody's reach.
    if (run->status == 126) GTEST_SKIP() << "the user nobody can't run the built program here";
    expect_fatal_about(*run, "music.asm", "permission denied");
    EXPECT_FALSE(dir.exists("music.asm"));
}

// Each output file in turn can't be created, because a directory has its
// name; this works for every user, root included.
TEST(CheckedOutput, OutputFileThatCannotBeCreated) {
    for (const std::string& name : kOutputs) {
        SCOPED_TRACE(name);
        TempDir dir;
        fs::create_directory(dir / name);
        expect_fatal_about(convert(dir, small_song()), name, "is a directory");
    }
}

// Writes into a link to /dev/full are taken into the buffer and fail when
// the file is flushed or closed.
TEST(CheckedOutput, OutputFileOnAFullDevice) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const std::string& name : kOutputs) {
        SCOPED_TRACE(name);
        TempDir dir;
        fs::create_symlink("/dev/full", dir / name);
        expect_fatal_about(convert(dir, small_song()), name, "no space left on device");
    }
}

// Whatever the run would end with, lost output is a fatal error; the files
// a conversion writes are still complete.
TEST(CheckedOutput, StandardOutputOnAFullDevice) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    Module too_large = small_song();
    too_large.patterns.assign(17, Pattern{});
    too_large.order.clear();
    for (std::uint8_t p = 0; p < 17; ++p) {
        too_large.patterns[p].rows = 51;
        for (int r = 0; r < 51; ++r) too_large.patterns[p].at(r, 0, note(49 + r % 2)).at(r, 1, note(37 + r % 2));
        too_large.order.push_back(p);
    }
    struct Case {
        const char* name;
        Module song;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"conversion", small_song(), {}},
        {"conversion too large", too_large, {}},
        {"check", small_song(), {"--check"}},
        {"help", small_song(), {"--help"}},
        {"version", small_song(), {"--version"}},
        {"load failure", small_song(), {"missing.xm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("music.xm", write_xm(c.song));
        const RunOutput run = run_varnel(dir, c.args, "/dev/full");
        EXPECT_EQ(run.status, 101);
        EXPECT_TRUE(run.err.ends_with("Couldn't write standard output: no space left on device\n")) << run.err;
        if (c.args.empty()) {
            EXPECT_EQ(dir.read("music.asm").substr(dir.read("music.asm").size() - 8), "\nptnEnd\n");
        }
    }
}

// Files of an earlier, longer run are written over and end where this
// run's text ends, whether it completes or stops at a pattern it can't take.
TEST(CheckedOutput, RewrittenFilesHoldOnlyThisRun) {
    Module long_pattern = small_song();
    long_pattern.patterns[0].rows = 128;
    for (int r = 0; r < 128; ++r) long_pattern.patterns[0].at(r, 0, note(49 + r % 2)).at(r, 1, note(37 + r % 2));
    const std::pair<const char*, Module> songs[] = {{"complete", small_song()}, {"stops", long_pattern}};
    for (const auto& [name, song] : songs) {
        SCOPED_TRACE(name);
        TempDir fresh, used;
        const RunOutput expected = convert(fresh, song);
        for (const std::string& file : kOutputs) used.write(file, std::string(20000, 'x'));
        const RunOutput run = convert(used, song);
        EXPECT_EQ(run.status, expected.status);
        EXPECT_EQ(run.out, expected.out);
        for (const std::string& file : kOutputs) {
            if (fresh.exists(file)) {
                EXPECT_EQ(used.read(file), fresh.read(file)) << file;
            }
        }
    }
}

struct FileState {
    std::string content;
    fs::file_time_type modified;
    ino_t inode;
    bool operator==(const FileState&) const = default;
};

FileState state_of(const TempDir& dir, const std::string& name) {
    struct stat s {};
    EXPECT_EQ(::stat((dir / name).c_str(), &s), 0) << name;
    return FileState{dir.read(name), fs::last_write_time(dir / name), s.st_ino};
}

TEST(CheckedOutput, LoadFailureLeavesOldOutputUntouched) {
    struct Case {
        std::string name;
        Bytes file;
    };
    Module one_channel = small_song();
    one_channel.channels = 1;
    Module cut_pattern = small_song();
    cut_pattern.patterns[0].packed_size = 100;
    Module cut_sample = small_song();
    cut_sample.instruments.resize(1);
    cut_sample.instruments[0].samples = {Sample{Bytes(8, 1), 9}};
    const std::vector<Case> cases{
        {"not a module", Bytes(400, 'x')},
        {"pattern beyond the end", write_xm(cut_pattern)},
        {"sample beyond the end", write_xm(cut_sample)},
        {"one channel", write_xm(one_channel)},
    };
    // An old time, so that any write would show.
    const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("music.xm", c.file);
        std::vector<FileState> before;
        for (const std::string& name : kOutputs) {
            dir.write(name, "old " + name + "\n");
            fs::last_write_time(dir / name, long_ago);
            before.push_back(state_of(dir, name));
        }
        const RunOutput run = run_varnel(dir, {});
        EXPECT_EQ(run.status, 101) << run.err;
        EXPECT_EQ(run.out, kBanner);
        for (std::size_t i = 0; i < kOutputs.size(); ++i) {
            EXPECT_TRUE(state_of(dir, kOutputs[i]) == before[i]) << kOutputs[i] << " was touched";
        }
    }
}

}  // namespace
