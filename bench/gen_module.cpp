// Writes a benchmark module:
//   varnel_gen_module [--channels N] [--rows N] [--patterns N] FILE
//   varnel_gen_module --small [--sample-mb N] FILE
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "module_gen.h"

int main(int argc, char** argv) {
    varnel_bench::Shape shape;
    bool small = false;
    unsigned sample_mb = 0;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Each numeric option maps to the field it sets; any other argument gives nullptr and
        // falls to the checks below.
        unsigned* number = arg == "--channels" ? &shape.channels
                           : arg == "--rows"   ? &shape.rows
                           : arg == "--patterns" ? &shape.patterns
                           : arg == "--sample-mb" ? &sample_mb
                                                  : nullptr;
        // A numeric option given as the last argument has no value, so it falls through to the
        // else branch and ends in the usage message. strtoul turns non-numeric text into 0, which
        // large_module then rejects.
        if (number != nullptr && i + 1 < argc) {
            *number = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--small") {
            small = true;
        } else if (path.empty() && !arg.starts_with("-")) {
            path = arg;
        } else {
            // An unknown option or a second path clears the path, which forces the usage message.
            path.clear();
            break;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: %s [--channels N] [--rows N] [--patterns N] | --small [--sample-mb N] FILE\n",
                     argv[0]);
        return 2;
    }
    try {
        // With --small the shape options are ignored, and --sample-mb is shifted into bytes, so 3
        // becomes 3145728. Without --small, --sample-mb is read but not used.
        const auto bytes =
            small ? varnel_bench::small_song(std::size_t{sample_mb} << 20) : varnel_bench::large_module(shape);
        if (!varnel_bench::write_file(path, bytes)) {
            std::fprintf(stderr, "can't write %s\n", path.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        // Out-of-range shapes and oversized patterns arrive here as exceptions from the
        // generators.
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
