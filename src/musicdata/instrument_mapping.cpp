#include "instrument_mapping.h"

#include <bit>
#include <string>

#include "musicdata/used_patterns.h"
#include "musicdata/waveforms.h"

namespace varnel {

// Every present entry is in force at its own row, and an instrument in force
// anywhere is some present entry, so the set is exactly the present non-zero
// entries of the first two tracks.
InstrumentSet get_unique_instruments(const xm::XModule& module) {
    InstrumentSet used;
    used.set(0);
    for (std::size_t p : used_patterns(module)) {
        const auto& tracks = module.patterns[p].tracks;
        for (std::size_t channel = 0; channel < 2 && channel < tracks.size(); ++channel) {
            const xm::XMTrack& track = tracks[channel];
            constexpr unsigned kInstrument = 0x02;
            for (std::size_t first = 0; first < track.rows(); first += 64) {
                for (std::uint64_t rows = track.rows_with_fields(kInstrument, first); rows != 0; rows &= rows - 1) {
                    const std::uint8_t instrument = track.instruments.value(first + std::countr_zero(rows));
                    if (instrument != 0) used.set(instrument - 1u);
                }
            }
        }
    }
    return used;
}

Status write_waveform_symbols(const xm::XModule& module, OutputFile& def) {
    const InstrumentSet used = get_unique_instruments(module);
    unsigned rank = 0;
    for (std::size_t w = 0; w < kWaveforms.size(); ++w) {
        if (!used.test(w)) continue;
        const std::string line = "\t" + std::string(kWaveforms[w].symbol) + " = " + std::to_string(rank++) + "\n";
        if (auto written = def.write(line); !written) return written;
    }
    return {};
}

}  // namespace varnel
