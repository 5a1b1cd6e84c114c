// The waveforms that a song uses and their symbol lines in "def.h".
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

#include "musicdata/waveforms.h"
#include "output_file.h"
#include "xmreader/xmreader.h"

namespace varnel {

// A set of waveform indexes (instrument number - 1). Numbers above 7 are kept
// as they are: they have no waveform, which the pattern stream reports.
using WaveformSet = std::bitset<256>;

// The song's instruments, each as the waveform it selects: waveform 0
// (SQUARE) always, and the waveform of every instrument that channel 1 or 2
// of a used pattern names.
WaveformSet get_unique_instruments(const xm::XModule& module);

// The same for one pattern alone, without SQUARE unless it names it.
WaveformSet pattern_instruments(const xm::XModule& module, std::size_t pattern_index);

// What the player's code for the waveforms takes, as the size report counts
// it.
std::uint64_t player_code_bytes(const WaveformSet& used);

// The value that "def.h" gives each used waveform's symbol: its rank among
// the used waveforms, in table order.
using SymbolValues = std::array<std::uint8_t, kWaveforms.size()>;
SymbolValues symbol_values(const WaveformSet& used);

// "\t{symbol} = {value}\n" for each used waveform, in table order.
Status write_waveform_symbols(const xm::XModule& module, const TextSink& def);

}  // namespace varnel
