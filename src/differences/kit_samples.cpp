/*
 * Compares a song instrument with the kit instrument of the same number, taking the kit from
 * kit::tia_kit once on the first call. holds_kit_sample first checks the sample's settings, then
 * its frames one by one.
 */
#include "differences/kit_samples.h"

#include <vector>

#include "musicdata/tia_kit.h"

namespace varnel {

namespace {

// One sample with the kit's frames, loop, volume and tuning. The names and
// the panning play no part.
bool holds_kit_sample(const xm::XMInstrument& instrument, const kit::KitInstrument& expected) {
    if (instrument.samples.size() != 1) return false;
    const xm::XMSample& sample = instrument.samples[0];
    const auto frames = static_cast<std::uint32_t>(expected.sample.size());
    const xm::XMSampleSettings settings{0,
                                        frames,
                                        kit::kSampleVolume,
                                        expected.tuning.finetune,
                                        kit::kSampleType,
                                        expected.tuning.relative_note};
    // The settings must equal the kit's exactly: start 0, loop over all frames, the kit's volume,
    // type and tuning.
    if (sample.settings() != settings || sample.data.size() != frames) return false;
    // The data hold differences, so the running sum, wrapping at 256 and read as signed, must give
    // each kit frame. For example, the deltas 10 and 250 give the levels 10 and 4.
    std::uint8_t level = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        level = static_cast<std::uint8_t>(level + sample.data[i]);
        if (static_cast<std::int8_t>(level) != expected.sample[i]) return false;
    }
    return true;
}

}  // namespace

InstrumentSample instrument_sample(const xm::XModule& module, std::uint8_t instrument) {
    static const std::vector<kit::KitInstrument> kit = kit::tia_kit();
    // Numbers count from 1. One above the file's instrument count returns none before anything is
    // indexed.
    if (instrument > module.instruments.size()) return InstrumentSample::none;
    const xm::XMInstrument& held = module.instruments[instrument - 1u];
    if (held.samples.empty() || held.samples[0].data.size() == 0) return InstrumentSample::none;
    return holds_kit_sample(held, kit.at(instrument - 1u)) ? InstrumentSample::kit : InstrumentSample::own;
}

}  // namespace varnel
