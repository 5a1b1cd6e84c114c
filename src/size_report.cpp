#include "size_report.h"

#include <cinttypes>

#include "musicdata/instrument_mapping.h"
#include "musicdata/sequence_tables.h"
#include "musicdata/waveforms.h"
#include "text.h"

namespace varnel {

namespace {

void figure(std::FILE* out, const char* label, std::uint64_t value) {
    std::fprintf(out, "%-13s%4" PRIu64 "\n", label, value);
}

std::uint64_t instruments_figure(const xm::XModule& module) {
    const WaveformSet used = get_unique_instruments(module);
    std::uint64_t bytes = 0;
    for (std::size_t w = 0; w < kWaveforms.size(); ++w) {
        if (used.test(w)) bytes += kWaveforms[w].player_bytes;
    }
    return bytes;
}

}  // namespace

Result<bool> report_size(const xm::XModule& module, std::uint64_t patterns_total, const NoteDivMap& note_div,
                         std::FILE* out, const ProblemSink& problems) {
    figure(out, "player:", kPlayerBytes);
    figure(out, "patterns:", patterns_total);
    std::fflush(out);
    auto sequence = sequence_data_size(module, problems);
    if (!sequence) return sequence.error();
    figure(out, "sequence:", sequence.value());
    const std::uint64_t instruments = instruments_figure(module);
    figure(out, "instruments:", instruments);
    const std::uint64_t tables = 2 * note_div.size();
    figure(out, "note_div:", tables);
    const std::uint64_t total = patterns_total + sequence.value() + kPlayerBytes + instruments + tables;
    figure(out, "total:", total);
    if (total > kBytesAvailable) {
        std::fprintf(out, "ERROR: Maximum data size exceeded by %" PRIu64 " bytes.\n", total - kBytesAvailable);
        return false;
    }
    std::fprintf(out, "Success, player+data written from %s to %s, %" PRIu64 " bytes free.\n",
                 hex0x(kStartAddress).c_str(), hex0x(kStartAddress + total).c_str(), kBytesAvailable - total);
    return true;
}

}  // namespace varnel
