/*
 * Maps each output kind to a fixed file name in the folder and keeps each opened file in its own
 * slot until finish closes it.
 */
#include "output_folder.h"

namespace varnel {

namespace {

const char* file_name(Output output) {
    switch (output) {
        case Output::music: return "music.asm";
        case Output::definitions: return "def.h";
        case Output::note_table_pal: return "note_table_pal.h";
        case Output::note_table_ntsc: return "note_table_ntsc.h";
    }
    return "";
}

}  // namespace

Result<TextSink> OutputFolder::start(Output output) {
    auto created = OutputFile::create(file_name(output), folder_);
    if (!created) return created.error();
    // The sink writes to the file held in the slot.
    return into(slot(output).emplace(std::move(created).value()));
}

Status OutputFolder::finish(Output output) { return slot(output)->close(); }

}  // namespace varnel
