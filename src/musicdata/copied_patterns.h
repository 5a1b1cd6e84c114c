// Used patterns that encode to the same bytes, as a pattern copied in the
// tracker does where the order list could have named the first one again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "musicdata/pattern_stream.h"
#include "xmreader/xmreader.h"

namespace varnel {

struct CopiedPatterns {
    std::vector<std::size_t> patterns;  // increasing: the first, then its copies
    std::size_t block_bytes;            // of each
    // What the size report's total loses when the order list names the first
    // pattern in place of its copies: their blocks, their entries in the
    // address tables, and the code of a waveform that only they name.
    std::uint64_t bytes_saved;
};

// The groups of used patterns with the same bytes, by their first pattern.
// Patterns without rows have no block to share.
std::vector<CopiedPatterns> copied_patterns(const xm::XModule& module, const std::vector<Block>& blocks);

}  // namespace varnel
