// A private folder for the files of one run, removed with everything in it
// when the run is over.
#pragma once

#include <filesystem>

#include "failure.h"

namespace varnel::rom {

class TempFolder {
public:
    // A new folder, readable by its owner only, in $TMPDIR or /tmp.
    static Result<TempFolder> create();

    TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempFolder& operator=(TempFolder&&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace varnel::rom
