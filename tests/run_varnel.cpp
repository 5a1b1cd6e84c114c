/*
 * Runs the converter and other programs through the shell inside throwaway directories. TempDir
 * makes a uniquely named directory and deletes it with its contents on destruction. run_program
 * quotes every path and argument, redirects the child's streams into a second TempDir and reads
 * them back. convert and check first write the module as music.xm.
 */
#include "run_varnel.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace xmtest {

namespace fs = std::filesystem;

const std::string kBanner = "varnel converter " VARNEL_VERSION "\n";

// Retries with a fresh random suffix until create_directory reports it made a new directory rather
// than finding an existing one.
TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
        path_ = fs::temp_directory_path() / ("varnel-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
        if (fs::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Owner permissions are added first so contents a test locked down can still be removed.
    // Errors go into the ignored code instead of being reported.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const Bytes& bytes) const {
    std::ofstream file(path_ / name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::write(const std::string& name, const std::string& text) const {
    std::ofstream file(path_ / name, std::ios::binary);
    file << text;
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string shell_quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        // Each single quote closes the quoting, adds an escaped quote and reopens it, so it's
        // becomes 'it'\''s'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

RunOutput run_program(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                      const std::string& environment, const std::string& out_path) {
    // The captured streams live outside the working directory, which the
    // test inspects file by file.
    const TempDir streams;
    std::string command =
        "cd " + shell_quoted(dir.path().string()) + " && " + environment + " " + shell_quoted(program);
    for (const std::string& arg : args) command += " " + shell_quoted(arg);
    // When out_path is given, stdout goes there, and out is read from the never-written stream
    // file and stays empty.
    command += " >" + shell_quoted(out_path.empty() ? (streams / "out").string() : out_path) + " 2>" +
               shell_quoted((streams / "err").string());
    const int raw = std::system(command.c_str());
    RunOutput run;
    // Only a normal exit yields its code; anything else, such as death by a signal, gives -1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(streams / "out");
    run.err = slurp(streams / "err");
    return run;
}

RunOutput run_varnel(const TempDir& dir, const std::vector<std::string>& args, const std::string& out_path) {
    return run_program(dir, VARNEL_BINARY, args, "", out_path);
}

std::optional<fs::path> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::istringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Empty PATH entries are skipped rather than read as the current directory, and the first
        // executable regular file wins.
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

RunOutput convert(const TempDir& dir, const Module& module) {
    dir.write("music.xm", write_xm(module));
    return run_varnel(dir, {});
}

RunOutput check(const TempDir& dir, const Module& module) {
    dir.write("music.xm", write_xm(module));
    return run_varnel(dir, {"--check"});
}

}  // namespace xmtest
