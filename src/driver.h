// One run of the converter: load the module, write the four files, report.
#pragma once

#include <filesystem>
#include <string>

#include "conversion.h"
#include "result.h"

namespace varnel {

inline constexpr const char* kDefaultInput = "music.xm";

// Converts one module into `folder` (empty: the current directory).
// Everything written before a fatal error is flushed and closed by the time
// this returns.
Result<RunEnd> convert(const std::string& input, const std::filesystem::path& folder = {});

}  // namespace varnel
