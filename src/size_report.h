// The last step of a run: what the player and the data take of the 4092
// bytes from 0xf000, and whether it fits.
#pragma once

#include <cstdint>

#include "musicdata/note_div.h"
#include "musicdata/problems.h"
#include "output_file.h"
#include "result.h"
#include "xmreader/xmreader.h"

namespace varnel {

inline constexpr std::uint64_t kPlayerBytes = 290;
inline constexpr std::uint64_t kStartAddress = 0xf000;
inline constexpr std::uint64_t kBytesAvailable = 4092;

// Gives `out` the six figures and the success or overflow line; the result
// says whether the data fit. Too many patterns go to `problems` after the
// first two figures.
Result<bool> report_size(const xm::XModule& module, std::uint64_t patterns_total, const NoteDivMap& note_div,
                         const TextSink& out, const ProblemSink& problems);

}  // namespace varnel
