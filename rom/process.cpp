/*
 * Finds and runs other programs without a shell. run_program forks a child that moves into the
 * folder, sends its standard output and standard error into one pipe and execs the program. A
 * second close-on-exec pipe carries errno back when a step before exec fails. The parent reads the
 * output to its end, then the report pipe, then reaps the child.
 */
#include "process.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xmreader/xmreader.h"

namespace varnel::rom {

namespace fs = std::filesystem;

namespace {

std::string search_path() {
    if (const char* path = std::getenv("PATH")) return path;
    // With no buffer, confstr returns the size including the terminating zero, so the string is
    // made that long and trimmed afterwards.
    std::string fallback(::confstr(_CS_PATH, nullptr, 0), '\0');
    ::confstr(_CS_PATH, fallback.data(), fallback.size());
    fallback.pop_back();  // (the terminating zero)
    return fallback;
}

Failure cant_run(const fs::path& program, int error) {
    return failure(kExitUsage, "couldn't run " + program.filename().string() + ": " + xm::error_reason(error));
}

// Reads the descriptor to its end.
std::string read_all(int descriptor) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // End of file, or any error other than EINTR, ends the read with what was gathered so far.
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// In the child: into the folder, output into the pipe, then the program. An
// error before the program starts goes back through `report`.
[[noreturn]] void become(const fs::path& program, std::vector<char*>& argv, const fs::path& folder, int output,
                         int report) {
    // Each step runs only if the one before it succeeded. execv returns only on failure, so every
    // path past this point sends errno back and exits with 127.
    if (::chdir(folder.c_str()) == 0 && ::dup2(output, STDOUT_FILENO) >= 0 && ::dup2(output, STDERR_FILENO) >= 0) {
        ::execv(program.c_str(), argv.data());
    }
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(report, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

std::string shell_word(const std::string& word) {
    static constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/+,:=@%";
    // Only a non-empty word made solely of these characters goes unquoted, so an empty word
    // becomes ''. Each single quote becomes '\'', which closes the quotes, adds an escaped quote
    // and reopens them, so "it's" gives 'it'\''s'.
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::optional<fs::path> find_on_path(const std::string& name) {
    const std::string path = search_path();
    std::string_view rest = path;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty PATH entry, as in "a::b" or a leading colon, stands for the current folder.
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        std::error_code error;
        if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

Result<Finished> run_program(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder) {
    std::string name = program.string();
    // execv takes mutable char pointers, so the arguments are copied and pointed into. The list
    // must end with a null pointer.
    std::vector<std::string> words = args;
    std::vector<char*> argv{name.data()};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int output[2], report[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return cant_run(program, errno);
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(output[0]);
        ::close(output[1]);
        return cant_run(program, error);
    }
    const pid_t child = ::fork();
    if (child == 0) become(program, argv, folder, output[1], report[1]);
    const int fork_error = errno;
    ::close(output[1]);
    ::close(report[1]);
    if (child < 0) {
        ::close(output[0]);
        ::close(report[0]);
        return cant_run(program, fork_error);
    }
    Finished finished;
    // The output is read to its end before the wait, so a child that writes more than the pipe
    // holds is never left blocked while the parent waits for it.
    finished.output = read_all(output[0]);
    ::close(output[0]);
    // A successful exec closes the report pipe empty, because it is close-on-exec. Only a failure
    // before exec leaves exactly sizeof(int) bytes in it: the errno.
    const std::string start_error = read_all(report[0]);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (start_error.size() == sizeof(int)) {
        int error = 0;
        start_error.copy(reinterpret_cast<char*>(&error), sizeof error);
        return cant_run(program, error);
    }
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

}  // namespace varnel::rom
