// Runs another program: found on PATH, started without a shell, its
// arguments handed over as they are, in a folder of our choosing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"

namespace varnel::rom {

// The program of that name in a folder of PATH (the system's default
// folders when PATH isn't set), if there is one.
std::optional<std::filesystem::path> find_on_path(const std::string& name);

// The word as a shell takes it back: quoted when it needs to be. For
// messages that show a command; programs are never run through a shell.
std::string shell_word(const std::string& word);

struct Finished {
    int status = -1;  // the exit status; -1 when a signal ended it
    std::string output;  // standard output and standard error, as they came
};

// Runs `program` with `args` in `folder` and waits for it to end.
Result<Finished> run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                             const std::filesystem::path& folder);

}  // namespace varnel::rom
