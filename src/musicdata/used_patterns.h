// Which patterns a song plays, and their labels in "music.asm".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "xmreader/xmreader.h"

namespace varnel {

// Indexes of the patterns that some order-list entry names, increasing;
// among them those that the file doesn't store, which play as empty ones.
std::vector<std::size_t> used_patterns(const xm::XModule& module);

// "ptn" and the pattern index + 1 in hexadecimal: pattern 9 is "ptna".
std::string pattern_label(std::size_t pattern_index);

}  // namespace varnel
