// What a song may hold that the player can't take as it is. The steps that
// meet such a problem hand it to a sink, which decides: a conversion stops at
// the first one that `stops_conversion` names and warns about the others; a
// check of the song collects them all. When the sink lets a step go on, the
// step takes the problem as mended as little as possible, so that every later
// figure is counted as it would be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <variant>

#include "musicdata/limits.h"
#include "result.h"

namespace varnel {

struct EmptyOrderList {};

// A written channel entry with an instrument in force that selects no
// waveform. Its entry still takes its two bytes, as a rest.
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

// A pattern of no rows, or of more than the limit, which leaves it none; it
// gives no events.
struct PatternWithoutRows {
    std::size_t pattern;
};

// An event shorter or longer than an event can be.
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

// A pitch that would need a note table entry beyond the limit. Met once for
// every channel entry that plays such a pitch.
struct TooManyPitches {};

using Problem = std::variant<EmptyOrderList, InvalidInstrument, OutOfRangeNote, PatternWithoutRows, EventTicks,
                             BlockTooLong, TooManyPatterns, TooManyPitches>;

// Takes a problem; an error stops the step that met it.
using ProblemSink = std::function<Status(const Problem&)>;

// Whether a conversion stops at the problem. It goes on past an
// out-of-range note, which plays as a rest.
bool stops_conversion(const Problem& problem);

// Words that the conversion's messages and the check's lines share:
// "instruments 1 to 7 exist", "More than 254 patterns used" and "More than
// 256 note table entries needed".
std::string instruments_that_exist();
std::string too_many_patterns_text();
std::string too_many_pitches_text();

// The conversion's words for a problem: the warning line for an
// out-of-range note, the fatal error for any other.
Fatal conversion_message(const Problem& problem);

// The conversion's own handling: a problem that stops it is the run's fatal
// error, any other is warned about on `warnings` and mended.
ProblemSink conversion_sink(std::FILE* warnings);

}  // namespace varnel
