#include "song_check.h"

#include <algorithm>
#include <cinttypes>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "differences/differences.h"
#include "musicdata/copied_patterns.h"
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

// Increasing pattern numbers as "0x2, 0x4 to 0x9 and 0xc": three or more in
// a row by the first and the last.
std::string pattern_list(const std::vector<std::size_t>& patterns) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < patterns.size();) {
        std::size_t last = i;
        while (last + 1 < patterns.size() && patterns[last + 1] == patterns[last] + 1) ++last;
        if (last - i >= 2) {
            items.push_back(hex0x(patterns[i]) + " to " + hex0x(patterns[last]));
        } else {
            for (std::size_t k = i; k <= last; ++k) items.push_back(hex0x(patterns[k]));
        }
        i = last + 1;
    }
    std::string list = items[0];
    for (std::size_t i = 1; i < items.size(); ++i) list += (i + 1 == items.size() ? " and " : ", ") + items[i];
    return list;
}

// "Patterns 0x4 and 0x6 encode to the same 16 bytes as pattern 0x1: playing
// 0x1 in their place saves 35 bytes."
std::string copies_line(const CopiedPatterns& group) {
    const std::string first = hex0x(group.patterns[0]);
    const std::vector<std::size_t> copies(group.patterns.begin() + 1, group.patterns.end());
    const bool one = copies.size() == 1;
    return (one ? "Pattern " : "Patterns ") + pattern_list(copies) + (one ? " encodes" : " encode") +
           " to the same " + dec(group.block_bytes) + " bytes as pattern " + first + ": playing " + first +
           (one ? " in its place" : " in their place") + " saves " + dec(group.bytes_saved) + " bytes.";
}

// "Where the cartridge plays differently from the tracker", a line for each
// kind of difference and the total.
void print_differences(const xm::XModule& module, std::FILE* out) {
    std::fputs("Where the cartridge plays differently from the tracker:\n", out);
    const std::vector<Difference> differences = tracker_differences(module);
    if (differences.empty()) {
        std::fputs("The cartridge plays this song as the tracker does.\n", out);
        return;
    }
    std::size_t places = 0;
    for (const Difference& difference : differences) {
        std::fprintf(out, "%s\n", difference.line.c_str());
        places += difference.places;
    }
    std::fprintf(out, "In all: %zu %s, %zu %s of difference.\n", places, places == 1 ? "place" : "places",
                 differences.size(), differences.size() == 1 ? "kind" : "kinds");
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
// Patterns that encode alike follow the table of patterns, and where the
// cartridge plays differently from the tracker follows the report.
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
    for (const CopiedPatterns& group : copied_patterns(module.value(), conversion.blocks)) {
        std::fprintf(out, "%s\n", copies_line(group).c_str());
    }
    std::fputc('\n', out);
    std::fputs(report.c_str(), out);
    std::fputc('\n', out);
    print_differences(module.value(), out);

    if (std::any_of(found.begin(), found.end(), stops_conversion)) return RunEnd::cannot_convert;
    return conversion.fits ? RunEnd::fits : RunEnd::too_large;
}

}  // namespace varnel
