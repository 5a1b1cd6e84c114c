/*
 * Turns each kind of song problem into the conversion's message and builds the sink that acts on
 * it. std::visit picks the said overload for the variant's alternative, and conversion_sink prints
 * an out-of-range note as a warning and goes on, while it returns any other problem as the Fatal
 * that stops the run. The shared phrases are built from the limits, so the messages follow them.
 */
#include "musicdata/problems.h"

#include "musicdata/waveforms.h"
#include "text.h"

namespace varnel {

namespace {

Fatal said(const EmptyOrderList&) { return Fatal{"Song order list is empty."}; }

Fatal said(const InvalidInstrument& p) {
    return Fatal{"Invalid instrument used", "Instrument " + dec(p.instrument) + " in pattern " + hex0x(p.pattern) +
                                                ", channel " + dec(p.channel) + ", row " + hex0x(p.row) + " (" +
                                                instruments_that_exist() + ")."};
}

// The warning has always counted events here, not rows.
Fatal said(const OutOfRangeNote& p) {
    return Fatal{"Replaced out-of-range note in pattern " + hex0x(p.pattern) + ", channel " + dec(p.channel) +
                 ", row " + hex0x(p.event) + " with a rest."};
}

Fatal said(const PatternWithoutRows& p) {
    // kMaxPatternRows + 1 is 256, the row count that wraps to 0 rows.
    return Fatal{"Pattern " + hex0x(p.pattern) + " has no rows (patterns of " + dec(kMaxPatternRows + 1) +
                 " rows are not supported)."};
}

Fatal said(const EventTicks& p) {
    return Fatal{"Pattern " + hex0x(p.pattern) + ", row " + hex0x(p.row) + ": event of " + dec(p.ticks) +
                 " ticks is outside " + dec(kMinTicks) + " to " + dec(kMaxTicks) + "."};
}

Fatal said(const BlockTooLong& p) {
    // Only made when a block exceeds the limit, so the difference is positive: a block of 260
    // bytes reports 5 over.
    return Fatal{"\n Pattern " + hex0x(p.pattern) + ": Maximum length exceeded by " +
                 hex0x(p.bytes - kMaxBlockBytes) + " bytes."};
}

Fatal said(const TooManyPatterns&) { return Fatal{too_many_patterns_text() + "."}; }

Fatal said(const TooManyPitches&) { return Fatal{too_many_pitches_text() + "."}; }

}  // namespace

std::string instruments_that_exist() { return "instruments 1 to " + dec(kWaveforms.size()) + " exist"; }

std::string too_many_patterns_text() { return "More than " + dec(kMaxPatterns) + " patterns used"; }

std::string too_many_pitches_text() { return "More than " + dec(kMaxPitches) + " note table entries needed"; }

// Only an out-of-range note lets the conversion go on.
bool stops_conversion(const Problem& problem) { return !std::holds_alternative<OutOfRangeNote>(problem); }

Fatal conversion_message(const Problem& problem) {
    return std::visit([](const auto& p) { return said(p); }, problem);
}

ProblemSink conversion_sink(std::FILE* warnings) {
    // Captures the stream pointer, so it must stay open for as long as the sink is used.
    return [warnings](const Problem& problem) -> Status {
        Fatal message = conversion_message(problem);
        if (stops_conversion(problem)) return message;
        std::fprintf(warnings, "%s\n", message.message.c_str());
        return {};
    };
}

}  // namespace varnel
