/*
 * Opens a module file, sizes a block from the open file's metadata, reads the file whole into it
 * and hands the bytes to the parser. It also turns errno values into the short reasons that the
 * messages carry. A failure to open or to stat becomes a parse error, a failed read becomes a read
 * error, and the parser's own error passes through unchanged.
 */
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_buffer.h"
#include "parser.h"
#include "xmreader/xmreader.h"

namespace xm {

std::string error_reason(int error) {
    switch (error) {
        case ENOENT: return "entity not found";
        case EACCES:
        case EPERM: return "permission denied";
        case EISDIR: return "is a directory";
        default: break;
    }
    // Any other errno value falls back to the C library's description, lower-cased one character
    // at a time.
    std::string text = std::strerror(error);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Result<XModule, XMLoadError> XModule::load(const std::string& path) {
    // Each reason is taken before the message is put together, which may
    // change errno.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const std::string reason = error_reason(errno);
        return XMLoadError{XMParseError{"Couldn't open " + path + ": " + reason}};
    }
    // The descriptor is closed on every return from here on, including when the parser refuses the
    // bytes.
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};

    // The size of the file that is open, whatever the path names by now.
    struct stat metadata {};
    if (::fstat(fd, &metadata) != 0) {
        const std::string reason = error_reason(errno);
        return XMLoadError{XMParseError{path + ": Couldn't read metadata: " + reason}};
    }
    auto file = std::make_shared<FileBuffer>();
    // A size of 0 or below gives a one-byte block: the first read fills it, and the block then
    // grows to max(2, 65536) = 65536 bytes.
    if (!file->read(fd, metadata.st_size > 0 ? static_cast<std::size_t>(metadata.st_size) : 0)) {
        const std::string reason = error_reason(errno);
        return XMLoadError{XMReadError{"Couldn't read " + path + ": " + reason}};
    }
    auto parsed = parse_file(std::move(file));
    if (!parsed) return XMLoadError{parsed.error()};
    return std::move(parsed).value();
}

}  // namespace xm
