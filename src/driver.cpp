#include "driver.h"

#include <cstdio>
#include <utility>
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
    if (auto written = write_waveform_symbols(module, into(def)); !written) return written;
    return def.close();
}

Result<RunEnd> convert_module(const xm::XModule& module) {
    auto music = OutputFile::create("music.asm");
    if (!music) return music.error();
    auto def = OutputFile::create("def.h");
    if (!def) return def.error();
    if (auto done = write_definitions(module, def.value()); !done) return done.error();
    const ProblemSink problems = conversion_sink(stdout);
    if (auto done = write_sequence_tables(module, into(music.value()), problems); !done) return done.error();

    NoteDivMap note_div;
    const auto blocks = encode_patterns(module, into(music.value()), note_div, problems);
    if (!blocks) return blocks.error();
    for (bool ntsc : {false, true}) {
        if (auto done = write_note_table(note_div, ntsc); !done) return done.error();
    }
    // "music.asm" is complete; a failure to store it must come before the
    // report can say that everything was written.
    if (auto done = music.value().close(); !done) return done.error();

    auto fits = report_size(module, patterns_total(blocks.value()), note_div, stdout, problems);
    if (!fits) return fits.error();
    return fits.value() ? RunEnd::fits : RunEnd::too_large;
}

}  // namespace

Result<xm::XModule> load_module(const std::string& input) {
    auto loaded = xm::XModule::load(input);
    if (!loaded) return Fatal{std::visit([](const auto& error) { return error.why; }, loaded.error())};
    if (loaded.value().channel_count() < 2) return Fatal{"Module must have at least 2 channels."};
    return std::move(loaded).value();
}

Result<RunEnd> convert(const std::string& input) {
    const auto module = load_module(input);
    if (!module) return module.error();
    return convert_module(module.value());
}

}  // namespace varnel
