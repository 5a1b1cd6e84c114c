// One run of the converter: load the module, write the four files, report.
#pragma once

#include <string>

#include "result.h"

namespace varnel {

inline constexpr const char* kVersion = "0.2.0";
inline constexpr const char* kDefaultInput = "music.xm";

enum class RunEnd { fits, too_large };

// Converts one module into the current directory. Everything written before a
// fatal error is flushed and closed by the time this returns.
Result<RunEnd> convert(const std::string& input);

}  // namespace varnel
