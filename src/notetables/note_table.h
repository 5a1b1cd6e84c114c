// The note table files: for each entry of the note_div map, in note index
// order, the high and the low byte of its 16-bit note value.
#pragma once

#include "musicdata/note_div.h"
#include "result.h"

namespace varnel {

// Writes "note_table_ntsc.h" (ntsc) or "note_table_pal.h" into the current
// directory.
Status write_note_table(const NoteDivMap& note_div, bool ntsc);

}  // namespace varnel
