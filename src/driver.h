// One run of the converter: load the module, write the four files, report.
#pragma once

#include <string>

#include "result.h"
#include "xmreader/xmreader.h"

namespace varnel {

inline constexpr const char* kVersion = "0.2.0";
inline constexpr const char* kDefaultInput = "music.xm";

// How a run ends when nothing stopped it: a check ends as the conversion of
// the song would, which some problem may stop.
enum class RunEnd { fits, too_large, cannot_convert };

// The module, read and found to have the two channels the player has; the
// input is read whole before any output file is touched.
Result<xm::XModule> load_module(const std::string& input);

// Converts one module into the current directory. Everything written before a
// fatal error is flushed and closed by the time this returns.
Result<RunEnd> convert(const std::string& input);

}  // namespace varnel
