// An output text file with checked I/O: a failed create, write, flush or close
// is an error naming the file and the reason, never a silent loss.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "result.h"

namespace varnel {

class OutputFile {
public:
    // Creates the file `name` in `folder` (empty: the current directory), or
    // opens it to be written over if it exists; closed or dropped, it holds
    // exactly what was written. Messages name the file by `name` alone.
    static Result<OutputFile> create(const std::string& name, const std::filesystem::path& folder = {});

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    // Closes a file still open, keeping whatever was written so far.
    ~OutputFile();

    Status write(std::string_view text);
    // Flushes and closes; the file takes no more writes afterwards.
    Status close();

    const std::string& name() const { return name_; }

private:
    OutputFile(std::string name, std::FILE* file) : name_(std::move(name)), file_(file) {}
    Fatal failure(const char* what, int error) const;
    // Ends a flushed file where its writes end; false with errno on failure.
    static bool cut_to_written(std::FILE* file);

    std::string name_;
    std::FILE* file_;
};

// Where a step's text goes: into a file, into a string that keeps it for
// later, or nowhere when a song is only checked.
using TextSink = std::function<Status(std::string_view)>;

TextSink into(OutputFile& file);
TextSink into(std::string& text);

}  // namespace varnel
