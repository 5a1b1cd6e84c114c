// The song sequence and the two pattern address tables at the start of
// "music.asm", through which the player finds its patterns.
#pragma once

#include <cstddef>

#include "musicdata/problems.h"
#include "output_file.h"
#include "xmreader/xmreader.h"

namespace varnel {

// Writes nothing for an empty order list, a problem.
Status write_sequence_tables(const xm::XModule& module, const TextSink& music, const ProblemSink& problems);

// Bytes that the three tables take once assembled. More used patterns than
// the tables can address are a problem.
Result<std::size_t> sequence_data_size(const xm::XModule& module, const ProblemSink& problems);

// The same for an order list of `order_length` entries that names `used`
// patterns.
std::size_t sequence_tables_size(std::size_t order_length, std::size_t used);

}  // namespace varnel
