// The file varnel-rom writes, OUT, made whole before it has OUT's name: it
// is written as a temporary file in OUT's folder and renamed to OUT when
// complete, so that a run that fails leaves no OUT (and an OUT from an
// earlier run as it was).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "failure.h"

namespace varnel::rom {

class PendingFile {
public:
    // Fails (status 2) when OUT's folder takes no new file, or OUT is a folder.
    static Result<PendingFile> create(const std::string& out);

    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    // Removes the temporary file unless it became OUT.
    ~PendingFile();

    Status write(std::span<const std::uint8_t> bytes);
    // Writes over bytes written before, from `offset` on.
    Status write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Closes the file and gives it OUT's name.
    Status commit();

    const std::string& out() const { return out_; }

private:
    PendingFile(std::string out, std::string temporary, int descriptor)
        : out_(std::move(out)), temporary_(std::move(temporary)), descriptor_(descriptor) {}
    Failure cant_write(int error) const;

    std::string out_;
    std::string temporary_;  // empty once renamed
    int descriptor_;         // -1 once closed
};

}  // namespace varnel::rom
