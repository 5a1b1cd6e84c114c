// Whether a song's instruments are the TIA kit's. A tracker plays an
// instrument's own sample, the cartridge the waveform that its number
// selects, so only the kit's sample sounds in the tracker as on the
// cartridge.
#pragma once

#include <cstdint>

#include "xmreader/xmreader.h"

namespace varnel {

enum class InstrumentSample {
    kit,   // the kit's sample for the waveform, as make_kit writes it
    own,   // another sample, or the kit's played otherwise
    none,  // no sample, or no such instrument in the file: a tracker plays nothing
};

// What instrument 1 to 7 of the song holds.
InstrumentSample instrument_sample(const xm::XModule& module, std::uint8_t instrument);

}  // namespace varnel
