#include "song_check.h"

#include <algorithm>
#include <cinttypes>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "musicdata/used_patterns.h"
#include "text.h"

namespace varnel {

namespace {

// A song can have an invalid instrument on every row, so those are counted
// by instrument, pattern and channel.
using InstrumentPlace = std::tuple<std::uint8_t, std::size_t, unsigned>;

struct InstrumentEntries {
    std::size_t count = 0;
    std::size_t first_row = 0;
};

std::string entries_text(const InstrumentEntries& entries) {
    if (entries.count == 1) return "1 entry, at row " + hex0x(entries.first_row);
    return dec(entries.count) + " entries, the first at row " + hex0x(entries.first_row);
}

std::string excess_text(std::size_t count, std::size_t limit) {
    return dec(count) + ", " + dec(count - limit) + " too many.";
}

// One line for each problem, in the order the conversion meets them; each
// instrument place and the note table's limit only at their first.
class ProblemLines {
public:
    ProblemLines(const std::vector<Problem>& found, const NoteDivMap& note_div) : note_div_(note_div) {
        for (const Problem& problem : found) {
            if (const auto* p = std::get_if<InvalidInstrument>(&problem)) {
                InstrumentEntries& entries = instruments_[{p->instrument, p->pattern, p->channel}];
                if (entries.count++ == 0) entries.first_row = p->row;
            }
        }
        for (const Problem& problem : found) std::visit([this](const auto& p) { add(p); }, problem);
    }

    const std::vector<std::string>& lines() const { return lines_; }

private:
    void add(const InvalidInstrument& p) {
        const InstrumentPlace place{p.instrument, p.pattern, p.channel};
        if (!listed_.insert(place).second) return;
        lines_.push_back("Invalid instrument " + dec(p.instrument) + " in pattern " + hex0x(p.pattern) + ", channel " +
                         dec(p.channel) + ": " + entries_text(instruments_.at(place)) + " (" +
                         instruments_that_exist() + ").");
    }
    void add(const OutOfRangeNote& p) {
        lines_.push_back("Out-of-range note in pattern " + hex0x(p.pattern) + ", channel " + dec(p.channel) +
                         ", row " + hex0x(p.row) + ": " + note_name(p.note) + " on instrument " + dec(p.instrument) +
                         ", whose highest note is " + note_name(highest_note(p.instrument)) +
                         "; it plays as a rest.");
    }
    void add(const BlockTooLong& p) {
        lines_.push_back("Pattern " + hex0x(p.pattern) + " takes " + dec(p.bytes) + " bytes, " +
                         dec(p.bytes - kMaxBlockBytes) + " more than " + dec(kMaxBlockBytes) + ".");
    }
    void add(const TooManyPatterns& p) {
        lines_.push_back(too_many_patterns_text() + ": " + excess_text(p.used, kMaxPatterns));
    }
    void add(const TooManyPitches&) {
        if (pitches_listed_) return;
        pitches_listed_ = true;
        lines_.push_back(too_many_pitches_text() + ": " + excess_text(note_div_.pitches(), kMaxPitches));
    }
    // An empty order list, a pattern without rows, an event the player can't
    // time: as the conversion says it.
    template <class Other>
    void add(const Other& p) {
        lines_.push_back(conversion_message(p).message);
    }

    const NoteDivMap& note_div_;
    std::map<InstrumentPlace, InstrumentEntries> instruments_;
    std::set<InstrumentPlace> listed_;
    bool pitches_listed_ = false;
    std::vector<std::string> lines_;
};

void print_table(const xm::XModule& module, const std::vector<Block>& blocks, std::FILE* out) {
    std::fprintf(out, "pattern  label   rows  events  bytes of %" PRIu64 "\n", kMaxBlockBytes);
    std::size_t rows = 0, events = 0;
    for (const Block& block : blocks) {
        const bool stored = block.pattern < module.patterns.size();
        std::fprintf(out, "%-9s%-7s%5zu%8zu%14zu%s\n", hex0x(block.pattern).c_str(),
                     pattern_label(block.pattern).c_str(), block.rows, block.events, block.bytes.size(),
                     stored ? "" : "  not in the file: played empty");
        rows += block.rows;
        events += block.events;
    }
    std::fprintf(out, "%-16s%5zu%8zu%14" PRIu64 "\n", "total", rows, events, patterns_total(blocks));
}

// The check's outputs: the steps' text only counts.
class Nowhere : public Outputs {
public:
    Result<TextSink> start(Output) override {
        return TextSink([](std::string_view) { return Status{}; });
    }
    Status finish(Output) override { return {}; }
};

}  // namespace

// The steps run to the end, every problem mended as little as possible, and
// the problems found by the size report are listed with the others before it.
Result<RunEnd> check_song(const std::string& input, std::FILE* out) {
    const auto module = load_module(input);
    if (!module) return module.error();
    std::vector<Problem> found;
    const ProblemSink collect = [&found](const Problem& problem) {
        found.push_back(problem);
        return Status{};
    };
    std::string report;
    Nowhere outputs;
    const auto run = run_conversion(module.value(), outputs, collect, into(report));
    if (!run) return run.error();
    const Conversion& conversion = run.value();

    const ProblemLines problems(found, conversion.note_div);
    for (const std::string& line : problems.lines()) std::fprintf(out, "%s\n", line.c_str());
    std::fputc('\n', out);
    print_table(module.value(), conversion.blocks, out);
    std::fputc('\n', out);
    std::fputs(report.c_str(), out);

    if (std::any_of(found.begin(), found.end(), stops_conversion)) return RunEnd::cannot_convert;
    return conversion.fits ? RunEnd::fits : RunEnd::too_large;
}

}  // namespace varnel
