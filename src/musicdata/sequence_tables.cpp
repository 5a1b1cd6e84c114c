#include "sequence_tables.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "musicdata/used_patterns.h"
#include "text.h"

namespace varnel {

namespace {

std::string sequence_text(const xm::Bytes& order, const std::vector<std::size_t>& used) {
    std::unordered_map<std::size_t, std::size_t> position;
    for (std::size_t j = 0; j < used.size(); ++j) position.emplace(used[j], j);
    std::string text = "\nsequence\n";
    for (std::uint8_t entry : order) text += "\t!byte $" + hex(position.at(entry) + 1) + "\n";
    return text + "\t!byte 0\n";
}

std::string lookup_lo_text(const std::vector<std::size_t>& used) {
    std::string text = "\npattern_lookup_lo\n";
    for (std::size_t p : used) text += "\t!byte <" + pattern_label(p) + "\n";
    return text + "\t!byte <ptnEnd\n";
}

// Bits 8 to 11 of each address, two patterns to a byte; the first pattern
// takes the high half of byte 0.
std::string lookup_hi_text(const std::vector<std::size_t>& used) {
    std::string text = "\npattern_lookup_hi\n";
    text += "\t!byte (" + pattern_label(used[0]) + ">>4)&$f0\n";
    std::size_t i = 1;
    for (; i + 1 < used.size(); i += 2) {
        text += "\t!byte ((" + pattern_label(used[i]) + ">>8)&$f)|((" + pattern_label(used[i + 1]) + ">>4)&$f0)\n";
    }
    if (i < used.size()) text += "\t!byte (" + pattern_label(used[i]) + ">>8)&$f\n";
    return text;
}

}  // namespace

Status write_sequence_tables(const xm::XModule& module, const TextSink& music, const ProblemSink& problems) {
    const xm::Bytes order = module.sequence();
    // With no pattern to name, the high-bits table has no first line.
    if (order.empty()) return problems(EmptyOrderList{});
    const std::vector<std::size_t> used = used_patterns(module);
    for (const std::string& section : {sequence_text(order, used), lookup_lo_text(used), lookup_hi_text(used)}) {
        if (auto written = music(section); !written) return written;
    }
    return {};
}

Result<std::size_t> sequence_data_size(const xm::XModule& module, const ProblemSink& problems) {
    const std::size_t n = used_patterns(module).size();
    if (n > kMaxPatterns) {
        if (auto taken = problems(TooManyPatterns{n}); !taken) return taken.error();
    }
    return sequence_tables_size(module.sequence().size(), n);
}

// The sequence and its end marker, a low address byte for each pattern and
// for ptnEnd, and half a byte of high address bits for each pattern.
std::size_t sequence_tables_size(std::size_t order_length, std::size_t used) {
    return (order_length + 1) + (used + 1) + (used / 2 + 1);
}

}  // namespace varnel
