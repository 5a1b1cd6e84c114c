/*
 * Adds up the bytes of player, patterns, sequence, instrument code and note tables, prints each
 * figure and a closing line, and says whether the total fits.
 */
#include "size_report.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "musicdata/instrument_mapping.h"
#include "musicdata/sequence_tables.h"
#include "text.h"

namespace varnel {

namespace {

// The label in 13 characters, the number right-aligned in 4 or more.
std::string figure(const char* label, std::uint64_t value) {
    char line[48];
    std::snprintf(line, sizeof line, "%-13s%4" PRIu64 "\n", label, value);
    return line;
}

std::string last_line(std::uint64_t total) {
    // Over the limit only the excess is given; otherwise the end is start plus total, e.g. 4000
    // bytes end at 0xffa0 with 92 bytes free.
    if (total > kBytesAvailable) {
        return "ERROR: Maximum data size exceeded by " + dec(total - kBytesAvailable) + " bytes.\n";
    }
    return "Success, player+data written from " + hex0x(kStartAddress) + " to " + hex0x(kStartAddress + total) +
           ", " + dec(kBytesAvailable - total) + " bytes free.\n";
}

}  // namespace

Result<bool> report_size(const xm::XModule& module, std::uint64_t patterns_total, const NoteDivMap& note_div,
                         const TextSink& out, const ProblemSink& problems) {
    // These two figures go out before the sequence size is taken, so a problem sequence_data_size
    // reports follows them.
    if (auto written = out(figure("player:", kPlayerBytes) + figure("patterns:", patterns_total)); !written) {
        return written.error();
    }
    auto sequence = sequence_data_size(module, problems);
    if (!sequence) return sequence.error();
    const std::uint64_t instruments = player_code_bytes(get_unique_instruments(module));
    // Each note_div entry takes one byte in the high table and one in the low.
    const std::uint64_t tables = 2 * note_div.size();
    const std::uint64_t total = patterns_total + sequence.value() + kPlayerBytes + instruments + tables;
    const std::string rest = figure("sequence:", sequence.value()) + figure("instruments:", instruments) +
                             figure("note_div:", tables) + figure("total:", total) + last_line(total);
    if (auto written = out(rest); !written) return written.error();
    return total <= kBytesAvailable;
}

}  // namespace varnel
