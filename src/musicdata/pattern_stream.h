// The pattern stream: each used pattern as a block of events, the player's
// input. An event is a run of rows in which neither channel changes; its line
// holds the duration byte and an entry for each channel that changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "musicdata/note_div.h"
#include "musicdata/problems.h"
#include "output_file.h"
#include "xmreader/xmreader.h"

namespace varnel {

// One pattern's block and what it takes.
struct Block {
    std::size_t pattern;
    std::size_t rows;
    std::size_t events;
    std::vector<std::uint8_t> bytes;  // as the assembler emits them
};

// Encodes every used pattern, in order, and then "ptnEnd" into `music`;
// fills the map and hands what the player can't take to `problems`. Gives
// the blocks in the order of the used patterns.
Result<std::vector<Block>> encode_patterns(const xm::XModule& module, const TextSink& music, NoteDivMap& note_div,
                                           const ProblemSink& problems);

// The bytes that the blocks take between them.
std::uint64_t patterns_total(const std::vector<Block>& blocks);

}  // namespace varnel
