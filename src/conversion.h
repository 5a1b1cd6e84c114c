// The steps of a conversion, written down once and run in this order:
// loading, "def.h", the sequence tables and the pattern stream into
// "music.asm", the two note tables, the size report. `varnel` runs them into
// its four files; `varnel --check` runs them to count what they would write.
// Each gives them sinks of its own for the text, the problems and the report.
#pragma once

#include <string>
#include <vector>

#include "musicdata/note_div.h"
#include "musicdata/pattern_stream.h"
#include "musicdata/problems.h"
#include "output_file.h"
#include "result.h"
#include "xmreader/xmreader.h"

namespace varnel {

// The files that a conversion writes.
enum class Output { music, definitions, note_table_pal, note_table_ntsc };

// Where the text of each output goes. The steps start an output when they
// come to it, so one that a problem stops them before is never touched.
class Outputs {
public:
    virtual ~Outputs() = default;
    virtual Result<TextSink> start(Output output) = 0;
    // Everything the output was given is stored once this succeeds.
    virtual Status finish(Output output) = 0;
};

// What the steps worked out, for the run to end on and a check to show.
struct Conversion {
    NoteDivMap note_div;
    std::vector<Block> blocks;
    bool fits = false;
};

// How a run ends when nothing stopped it: a check ends as the conversion of
// the song would, which some problem may stop.
enum class RunEnd { fits, too_large, cannot_convert };

// The module, read and found to have the two channels the player has; the
// input is read whole before any output is started.
Result<xm::XModule> load_module(const std::string& input);

// Runs the steps that follow loading. Each problem goes to `problems`, which
// decides whether the steps go on; the size report goes to `report`.
Result<Conversion> run_conversion(const xm::XModule& module, Outputs& outputs, const ProblemSink& problems,
                                  const TextSink& report);

}  // namespace varnel
