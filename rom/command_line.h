// What varnel-rom is asked to do, from its command line.
#pragma once

#include <optional>
#include <string>

#include "failure.h"

namespace varnel::rom {

enum class Task { image, check, wav, help };

struct Request {
    Task task = Task::image;
    bool pal = false;
    bool verbose = false;
    // --wav only
    bool stereo = false;
    bool native_rate = false;
    std::optional<double> seconds;

    std::string song;
    std::string out;  // as named, or the default name in the current folder
};

extern const char* const kUsage;

// The request, or a failure with status 2 that shows the usage.
Result<Request> parse_command_line(int argc, char** argv);

}  // namespace varnel::rom
