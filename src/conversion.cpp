/*
 * Runs the conversion steps in a fixed order. music.asm is started first and stays open while
 * def.h is written and finished, then the sequence tables and the encoded pattern blocks go into
 * it. Encoding fills the note divisors that the two note tables are then written from, so the
 * tables must come after it. music.asm is finished before the size report, so the report runs only
 * once every output is stored. Any failing step ends the run with its error.
 */
#include "conversion.h"

#include <utility>
#include <variant>

#include "musicdata/instrument_mapping.h"
#include "musicdata/sequence_tables.h"
#include "notetables/note_table.h"
#include "size_report.h"

namespace varnel {

namespace {

// "def.h": the BPM line and the waveform symbols; finished when complete.
Status write_definitions(const xm::XModule& module, Outputs& outputs) {
    auto def = outputs.start(Output::definitions);
    if (!def) return def.error();
    // The BPM line comes before the waveform symbols in def.h.
    if (auto written = def.value()("\tBPM = " + std::to_string(module.default_bpm()) + "\n"); !written) {
        return written;
    }
    if (auto written = write_waveform_symbols(module, def.value()); !written) return written;
    return outputs.finish(Output::definitions);
}

Status write_note_tables(const NoteDivMap& note_div, Outputs& outputs) {
    // The PAL table comes first; the second argument is true only for NTSC.
    for (Output output : {Output::note_table_pal, Output::note_table_ntsc}) {
        auto table = outputs.start(output);
        if (!table) return table.error();
        if (auto written = write_note_table(note_div, output == Output::note_table_ntsc, table.value()); !written) {
            return written;
        }
        if (auto done = outputs.finish(output); !done) return done;
    }
    return {};
}

}  // namespace

Result<xm::XModule> load_module(const std::string& input) {
    auto loaded = xm::XModule::load(input);
    // Whichever error alternative the loader returns, only its why text is kept.
    if (!loaded) return Fatal{std::visit([](const auto& error) { return error.why; }, loaded.error())};
    // The player plays two channels, so a module with fewer is refused before any output starts.
    if (loaded.value().channel_count() < 2) return Fatal{"Module must have at least 2 channels."};
    return std::move(loaded).value();
}

Result<Conversion> run_conversion(const xm::XModule& module, Outputs& outputs, const ProblemSink& problems,
                                  const TextSink& report) {
    auto music = outputs.start(Output::music);
    if (!music) return music.error();
    if (auto done = write_definitions(module, outputs); !done) return done.error();
    if (auto done = write_sequence_tables(module, music.value(), problems); !done) return done.error();

    Conversion conversion;
    // Encoding records the note divisors in conversion.note_div, which the note tables read next.
    auto blocks = encode_patterns(module, music.value(), conversion.note_div, problems);
    if (!blocks) return blocks.error();
    conversion.blocks = std::move(blocks).value();
    if (auto done = write_note_tables(conversion.note_div, outputs); !done) return done.error();
    // "music.asm" is complete; a failure to store it must come before the
    // report can say that everything was written.
    if (auto done = outputs.finish(Output::music); !done) return done.error();

    // The report sizes the encoded patterns together with the note divisors; its verdict becomes
    // fits.
    const auto fits = report_size(module, patterns_total(conversion.blocks), conversion.note_div, report, problems);
    if (!fits) return fits.error();
    conversion.fits = fits.value();
    return conversion;
}

}  // namespace varnel
