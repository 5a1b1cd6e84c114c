#include "output_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "xmreader/xmreader.h"

namespace varnel {

// A file is rewritten in place and cut to what was written when it closes,
// rather than emptied when it opens: ext4 flushes a file that was emptied and
// rewritten as soon as it closes, and that doubled the time of a run in a
// folder that holds the files of an earlier one.
Result<OutputFile> OutputFile::create(const std::string& name, const std::filesystem::path& folder) {
    const std::string path = folder.empty() ? name : (folder / name).string();
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    std::FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        const std::string reason = xm::error_reason(errno);  // before anything else can change errno
        if (descriptor >= 0) ::close(descriptor);
        return Fatal{"Couldn't create " + name + ": " + reason};
    }
    return OutputFile(name, file);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : name_(std::move(other.name_)), file_(other.file_) {
    other.file_ = nullptr;
}

OutputFile::~OutputFile() {
    if (file_ == nullptr) return;
    if (std::fflush(file_) == 0) cut_to_written(file_);
    std::fclose(file_);
}

// Drops what an earlier run left past the end of this one's text; devices
// and pipes have no end to cut.
bool OutputFile::cut_to_written(std::FILE* file) {
    const int descriptor = ::fileno(file);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return false;
    if (!S_ISREG(status.st_mode)) return true;
    const off_t end = ::ftello(file);
    if (end < 0) return false;
    // A truncate costs even when it changes nothing, and a file of the same
    // song is mostly as long as before.
    return end == status.st_size || ::ftruncate(descriptor, end) == 0;
}

Fatal OutputFile::failure(const char* what, int error) const {
    return Fatal{std::string("Couldn't ") + what + " " + name_ + ": " + xm::error_reason(error)};
}

Status OutputFile::write(std::string_view text) {
    if (file_ == nullptr) return failure("write", EBADF);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) return failure("write", errno);
    return {};
}

Status OutputFile::close() {
    if (file_ == nullptr) return {};
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fflush(file) != 0 || !cut_to_written(file)) {
        const int error = errno;
        std::fclose(file);
        return failure("write", error);
    }
    if (std::fclose(file) != 0) return failure("close", errno);
    return {};
}

TextSink into(OutputFile& file) {
    return [&file](std::string_view text) { return file.write(text); };
}

TextSink into(std::string& text) {
    return [&text](std::string_view more) {
        text += more;
        return Status{};
    };
}

}  // namespace varnel
