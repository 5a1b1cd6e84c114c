// Converts arbitrary bytes as the program would: the input is "music.xm" in
// a scratch directory on a memory file system, where the four output files
// are written too. Then checks them as `varnel --check` would, which must end
// as the conversion did. Standard output (warnings and the report) is
// discarded.
// The current directory is the scratch directory only while an input runs,
// so that libFuzzer's relative corpus paths keep working.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "driver.h"
#include "song_check.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

int scratch_dir = -1;
int home_dir = -1;
std::string scratch_path;

const char* const kOutputs[] = {"music.asm", "def.h", "note_table_pal.h", "note_table_ntsc.h"};

// The scratch directory goes when libFuzzer ends the process normally.
void remove_scratch() {
    ::unlinkat(scratch_dir, "music.xm", 0);
    for (const char* name : kOutputs) ::unlinkat(scratch_dir, name, 0);
    ::rmdir(scratch_path.c_str());
}

bool exists(const char* name) {
    struct stat s {};
    return ::stat(name, &s) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string dir = "/dev/shm/varnel-fuzz-XXXXXX";
    if (::access("/dev/shm", W_OK) != 0) dir = "/tmp/varnel-fuzz-XXXXXX";
    home_dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home_dir < 0 || ::mkdtemp(dir.data()) == nullptr ||
        (scratch_dir = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        std::perror("convert_fuzzer: scratch directory");
        std::exit(1);
    }
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
        std::perror("convert_fuzzer: /dev/null");
        std::exit(1);
    }
    ::close(null);
    scratch_path = dir;
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    require(::fchdir(scratch_dir) == 0);
    for (const char* name : kOutputs) ::unlink(name);
    std::FILE* input = std::fopen("music.xm", "wb");
    require(input != nullptr);
    require(std::fwrite(data, 1, size, input) == size);
    require(std::fclose(input) == 0);

    const auto result = varnel::convert("music.xm");
    if (result) {
        for (const char* name : kOutputs) require(exists(name));
    } else {
        require(!result.error().message.empty());
    }
    // The check reads the same file and writes nothing; where the conversion
    // stopped after loading, some problem stops the check's conversion too.
    const auto checked = varnel::check_song("music.xm", stdout);
    const bool loaded = varnel::load_module("music.xm").ok();
    require(checked.ok() == loaded);
    if (result) {
        require(checked && checked.value() == result.value());
    } else if (loaded) {
        require(checked.value() == varnel::RunEnd::cannot_convert);
    }
    require(::fchdir(home_dir) == 0);
    return 0;
}
