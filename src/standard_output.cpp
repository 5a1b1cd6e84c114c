/*
 * Flushes standard output, reporting any earlier or current write error as fatal.
 */
#include "standard_output.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "xmreader/xmreader.h"

namespace varnel {

Status flush_standard_output() {
    // Zeroed so that an error recorded earlier, with no new errno, yields the message without a
    // reason.
    errno = 0;
    const bool lost_before = std::ferror(stdout) != 0;
    if (std::fflush(stdout) == 0 && !lost_before) return {};
    if (errno == 0) return Fatal{"Couldn't write standard output."};
    const std::string reason = xm::error_reason(errno);  // before anything else can change errno
    return Fatal{"Couldn't write standard output: " + reason};
}

}  // namespace varnel
