// Fatal errors of the converter, carried as values up to the driver, which
// prints them and ends the run.
#pragma once

#include <string>

#include "xmreader/result.h"

namespace varnel {

struct Fatal {
    std::string message;
    // A second line that says where in the song the problem is, if known.
    std::string location = {};
};

template <class T>
using Result = xm::Result<T, Fatal>;

using Status = Result<void>;

}  // namespace varnel
