#include "driver.h"

#include <cstdio>
#include <variant>

#include "musicdata/instrument_mapping.h"
#include "musicdata/note_div.h"
#include "musicdata/pattern_stream.h"
#include "musicdata/sequence_tables.h"
#include "notetables/note_table.h"
#include "output_file.h"
#include "size_report.h"
#include "xmreader/xmreader.h"

namespace varnel {

namespace {

// "def.h": the BPM line and the waveform symbols; closed when complete.
Status write_definitions(const xm::XModule& module, OutputFile& def) {
    if (auto written = def.write("\tBPM = " + std::to_string(module.default_bpm()) + "\n"); !written) return written;
    if (auto written = write_waveform_symbols(module, def); !written) return written;
    return def.close();
}

Result<RunEnd> convert_module(const xm::XModule& module) {
    auto music = OutputFile::create("music.asm");
    if (!music) return music.error();
    auto def = OutputFile::create("def.h");
    if (!def) return def.error();
    if (auto done = write_definitions(module, def.value()); !done) return done.error();
    if (auto done = write_sequence_tables(module, music.value()); !done) return done.error();

    NoteDivMap note_div;
    auto patterns_total = encode_patterns(module, music.value(), note_div, stdout);
    if (!patterns_total) return patterns_total.error();
    for (bool ntsc : {false, true}) {
        if (auto done = write_note_table(note_div, ntsc); !done) return done.error();
    }
    // "music.asm" is complete; a failure to store it must come before the
    // report can say that everything was written.
    if (auto done = music.value().close(); !done) return done.error();

    auto fits = report_size(module, patterns_total.value(), note_div, stdout);
    if (!fits) return fits.error();
    return fits.value() ? RunEnd::fits : RunEnd::too_large;
}

}  // namespace

Result<RunEnd> convert(const std::string& input) {
    auto loaded = xm::XModule::load(input);
    if (!loaded) return Fatal{std::visit([](const auto& error) { return error.why; }, loaded.error())};
    const xm::XModule& module = loaded.value();
    if (module.channel_count() < 2) return Fatal{"Module must have at least 2 channels."};
    return convert_module(module);
}

}  // namespace varnel
