// The note table files: for each entry of the note_div map, in note index
// order, the high and the low byte of its 16-bit note value.
#pragma once

#include "musicdata/note_div.h"
#include "output_file.h"
#include "result.h"

namespace varnel {

// Writes the table of NTSC (ntsc) or PAL machines into `table`.
Status write_note_table(const NoteDivMap& note_div, bool ntsc, const TextSink& table);

}  // namespace varnel
