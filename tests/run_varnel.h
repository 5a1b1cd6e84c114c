// Runs the built varnel program in a fresh directory of its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "xm_writer.h"

namespace xmtest {

// The first line that varnel prints: its name and version.
extern const std::string kBanner;

struct RunOutput {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// A new empty directory below the system's temporary directory, removed
// when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const Bytes& bytes) const;
    void write(const std::string& name, const std::string& text) const;
    std::string read(const std::string& name) const;  // whole file; "" when missing
    bool exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

// The text as one word for the shell, in single quotes.
std::string shell_quoted(const std::string& text);

// Runs a program with the arguments in `dir` as its current directory;
// `environment` ("NAME=value ...", as the shell takes it) goes before it.
// Its standard output goes to `out_path` instead when one is given.
RunOutput run_program(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                      const std::string& environment = "", const std::string& out_path = "");

// Runs varnel with the arguments in `dir` as its current directory. Its
// standard output goes to `out_path` instead when one is given.
RunOutput run_varnel(const TempDir& dir, const std::vector<std::string>& args, const std::string& out_path = "");

// A program on PATH, if there is one.
std::optional<std::filesystem::path> find_program(const std::string& name);

// Writes the module as "music.xm" into `dir` and converts it.
RunOutput convert(const TempDir& dir, const Module& module);

// Writes the module as "music.xm" into `dir` and checks it (`varnel --check`).
RunOutput check(const TempDir& dir, const Module& module);

}  // namespace xmtest
