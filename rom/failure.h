// How a run of varnel-rom ends when it can't do what it was asked: the exit
// status and what it says on standard error. Failures travel as values to
// main(), which alone prints them.
#pragma once

#include <string>

#include "xmreader/result.h"

namespace varnel::rom {

// The exit statuses, as the README's table gives them.
inline constexpr int kExitDone = 0;
inline constexpr int kExitDoesNotFit = 1;       // too big, or the player can't play it
inline constexpr int kExitCannotConvert = 101;  // varnel's own: the song can't be converted
inline constexpr int kExitUsage = 2;            // arguments, a missing tool, an OUT that can't be written

struct Failure {
    int status;
    std::string text;  // one or more lines, the last without its line feed
};

template <class T>
using Result = xm::Result<T, Failure>;
using Status = Result<void>;

// A failure in varnel-rom's own words, which name the program.
inline Failure failure(int status, const std::string& message) { return Failure{status, "varnel-rom: " + message}; }

}  // namespace varnel::rom
