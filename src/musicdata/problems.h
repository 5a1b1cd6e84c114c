// What a song may hold that the player can't take as it is. The steps that
// meet such a problem hand it to a sink, which decides: a conversion stops at
// the first one, except for out-of-range notes, which it warns about; a check
// of the song collects them all. When the sink lets a step go on, the step
// takes the problem as mended as little as possible, so that every later
// figure is counted as it would be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <variant>

#include "result.h"

namespace varnel {

struct EmptyOrderList {};

// A written channel entry with an instrument above 7 in force. Its entry
// still takes its two bytes, as a rest.
struct InvalidInstrument {
    std::size_t pattern;
    unsigned channel;  // 1 or 2
    std::size_t event;
    std::size_t row;  // the event's first row
    std::uint8_t instrument;
};

// A note above the highest note of its instrument; it plays as a rest.
struct OutOfRangeNote {
    std::size_t pattern;
    unsigned channel;
    std::size_t event;
    std::size_t row;
    std::uint8_t note;  // as written, before instrument 2's octave
    std::uint8_t instrument;
};

// A pattern of 0 or 256 rows; it gives no events.
struct PatternWithoutRows {
    std::size_t pattern;
};

// An event of 0 ticks or of more than 63.
struct EventTicks {
    std::size_t pattern;
    std::size_t row;
    unsigned ticks;
};

struct BlockTooLong {
    std::size_t pattern;
    std::uint64_t bytes;
};

struct TooManyPatterns {
    std::size_t used;
};

// A pitch that would need a 257th note table entry. Met once for every
// channel entry that plays such a pitch.
struct TooManyPitches {};

using Problem = std::variant<EmptyOrderList, InvalidInstrument, OutOfRangeNote, PatternWithoutRows, EventTicks,
                             BlockTooLong, TooManyPatterns, TooManyPitches>;

// Takes a problem; an error stops the step that met it.
using ProblemSink = std::function<Status(const Problem&)>;

inline constexpr std::uint64_t kMaxBlockBytes = 255;
inline constexpr std::size_t kMaxPatterns = 254;
inline constexpr unsigned kMaxTicks = 63;

// The conversion's words for a problem: the warning line for an
// out-of-range note, the fatal error for any other.
Fatal conversion_message(const Problem& problem);

// The conversion's own handling: out-of-range notes are warned about on
// `warnings` and mended, everything else is the run's fatal error.
ProblemSink conversion_sink(std::FILE* warnings);

}  // namespace varnel
