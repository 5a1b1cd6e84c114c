// The song sequence and the two pattern address tables at the start of
// "music.asm", through which the player finds its patterns.
#pragma once

#include <cstddef>

#include "output_file.h"
#include "xmreader/xmreader.h"

namespace varnel {

Status write_sequence_tables(const xm::XModule& module, OutputFile& music);

// Bytes that the three tables take once assembled. More than 254 used
// patterns can't be addressed and are a fatal error.
Result<std::size_t> sequence_data_size(const xm::XModule& module);

}  // namespace varnel
