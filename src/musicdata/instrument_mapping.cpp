#include "instrument_mapping.h"

#include <string>

#include "musicdata/used_patterns.h"

namespace varnel {

// Every present entry is in force at its own row, and an instrument in force
// anywhere is some present entry, so the set is exactly the present non-zero
// entries of the first two tracks.
WaveformSet pattern_instruments(const xm::XModule& module, std::size_t pattern_index) {
    WaveformSet named;
    if (pattern_index >= module.patterns.size()) return named;  // played empty
    const auto& tracks = module.patterns[pattern_index].tracks;
    for (std::size_t channel = 0; channel < 2 && channel < tracks.size(); ++channel) {
        for (std::size_t r = 0; r < tracks[channel].rows(); ++r) {
            const auto instrument = tracks[channel].cell(r).instrument;
            if (instrument && *instrument != 0) named.set(*instrument - 1u);
        }
    }
    return named;
}

WaveformSet get_unique_instruments(const xm::XModule& module) {
    WaveformSet used;
    used.set(0);
    for (std::size_t p : used_patterns(module)) used |= pattern_instruments(module, p);
    return used;
}

std::uint64_t player_code_bytes(const WaveformSet& used) {
    std::uint64_t bytes = 0;
    for (std::size_t w = 0; w < kWaveforms.size(); ++w) {
        if (used.test(w)) bytes += kWaveforms[w].player_bytes;
    }
    return bytes;
}

SymbolValues symbol_values(const WaveformSet& used) {
    SymbolValues values{};
    std::uint8_t rank = 0;
    for (std::size_t w = 0; w < kWaveforms.size(); ++w) {
        values[w] = rank;
        if (used.test(w)) ++rank;
    }
    return values;
}

Status write_waveform_symbols(const xm::XModule& module, const TextSink& def) {
    const WaveformSet used = get_unique_instruments(module);
    const SymbolValues values = symbol_values(used);
    for (std::size_t w = 0; w < kWaveforms.size(); ++w) {
        if (!used.test(w)) continue;
        const std::string line = "\t" + std::string(kWaveforms[w].symbol) + " = " + std::to_string(values[w]) + "\n";
        if (auto written = def(line); !written) return written;
    }
    return {};
}

}  // namespace varnel
