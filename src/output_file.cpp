#include "output_file.h"

#include <cerrno>

#include "xmreader/xmreader.h"

namespace varnel {

Result<OutputFile> OutputFile::create(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) {
        const std::string reason = xm::error_reason(errno);  // before anything else can change errno
        return Fatal{"Couldn't create " + name + ": " + reason};
    }
    return OutputFile(name, file);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : name_(std::move(other.name_)), file_(other.file_) {
    other.file_ = nullptr;
}

OutputFile::~OutputFile() {
    if (file_ != nullptr) std::fclose(file_);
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
    if (std::fflush(file) != 0) {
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

}  // namespace varnel
