/*
 * Writes OUT through a temporary file that mkostemp makes in OUT's own folder, so the final rename
 * stays within that folder. create opens the temporary file and write and write_at fill it. commit
 * gives it the mode a new file would get, closes it and renames it to OUT. The destructor closes
 * and unlinks whatever commit didn't finish, and a move hands both the descriptor and the
 * temporary name over.
 */
#include "pending_file.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "xmreader/xmreader.h"

namespace varnel::rom {

namespace fs = std::filesystem;

namespace {

// The permissions a new file gets here, as the process's umask leaves them.
mode_t new_file_mode() {
    // The umask can only be read by setting it, so it is set to 0 and put back at once. For a mask
    // of 022 this returns 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

Result<PendingFile> PendingFile::create(const std::string& out) {
    std::error_code error;
    if (fs::is_directory(out, error)) return failure(kExitUsage, "can't write " + out + ": it is a folder");
    const fs::path folder = fs::path(out).parent_path();
    // For example, "songs/a.bin" gives "songs/.a.bin.XXXXXX", and mkostemp replaces the X's. A
    // bare "a.bin" has an empty parent, so the file goes in the current folder.
    std::string temporary = (folder / ("." + fs::path(out).filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return failure(kExitUsage, "can't write " + out + ": " + xm::error_reason(errno));
    return PendingFile(out, std::move(temporary), descriptor);
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : out_(std::move(other.out_)), temporary_(std::move(other.temporary_)), descriptor_(other.descriptor_) {
    // This keeps the moved-from object's destructor from closing or unlinking what the new object
    // now owns.
    other.temporary_.clear();
    other.descriptor_ = -1;
}

PendingFile::~PendingFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

Failure PendingFile::cant_write(int error) const {
    return failure(kExitUsage, "can't write " + out_ + ": " + xm::error_reason(error));
}

Status PendingFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return cant_write(errno);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

Status PendingFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(descriptor_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return cant_write(errno);
        bytes = bytes.subspan(static_cast<std::size_t>(written));
        offset += static_cast<std::uint64_t>(written);
    }
    return {};
}

Status PendingFile::commit() {
    const int descriptor = descriptor_;
    // The descriptor is cleared first, so the destructor never closes it again, whichever step
    // fails. temporary_ stays set until the rename succeeds, so any failure still unlinks the
    // file.
    descriptor_ = -1;
    if (::fchmod(descriptor, new_file_mode()) != 0) {
        const int error = errno;
        ::close(descriptor);
        return cant_write(error);
    }
    if (::close(descriptor) != 0) return cant_write(errno);
    if (::rename(temporary_.c_str(), out_.c_str()) != 0) return cant_write(errno);
    temporary_.clear();
    return {};
}

}  // namespace varnel::rom
