/*
 * Makes one folder with a unique name under $TMPDIR, or /tmp when that is unset or empty, using
 * mkdtemp. The folder is removed with its contents when the owner is destroyed. A moved-from
 * object has an empty path and removes nothing.
 */
#include "temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <unistd.h>

#include "xmreader/xmreader.h"

namespace varnel::rom {

Result<TempFolder> TempFolder::create() {
    const char* tmpdir = std::getenv("TMPDIR");
    const std::filesystem::path parent = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    std::string name = (parent / "varnel-rom.XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
        return failure(kExitUsage, "can't make a temporary folder in " + parent.string() + ": " + xm::error_reason(errno));
    }
    return TempFolder(name);
}

TempFolder::~TempFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace varnel::rom
