// The pattern stream: each used pattern as a block of events, the player's
// input. An event is a run of rows in which neither channel changes; its line
// holds the duration byte and an entry for each channel that changes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "musicdata/note_div.h"
#include "output_file.h"
#include "xmreader/xmreader.h"

namespace varnel {

// Encodes every used pattern into "music.asm", then "ptnEnd"; fills the map
// and prints out-of-range warnings to `warnings`. Returns the bytes that the
// blocks take once assembled.
Result<std::uint64_t> encode_patterns(const xm::XModule& module, OutputFile& music, NoteDivMap& note_div,
                                      std::FILE* warnings);

}  // namespace varnel
