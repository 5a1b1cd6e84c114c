#include "instrument_files.h"

namespace varnel::kit {

namespace {

// What follows the name and the counts in both forms: the sample of each
// note, the envelopes, vibrato, fadeout and reserved bytes. All zero: every
// note plays the one sample, at a steady volume, and a key-off silences it
// at once, as a rest does on the cartridge.
constexpr std::size_t kInstrumentBodyBytes = 230;
constexpr std::uint32_t kXmInstrumentHeaderBytes = 263;
constexpr std::uint32_t kSampleHeaderBytes = 40;
constexpr std::size_t kNameBytes = 22;

void put_sample(Bytes& out, const KitInstrument& instrument) {
    const auto frames = static_cast<std::uint32_t>(instrument.sample.size());
    put32(out, frames);
    put32(out, 0);       // loop start
    put32(out, frames);  // loop length: the whole period
    out.push_back(kSampleVolume);
    out.push_back(static_cast<std::uint8_t>(instrument.tuning.finetune));
    out.push_back(kSampleType);
    out.push_back(0x80);  // panning: centre
    out.push_back(static_cast<std::uint8_t>(instrument.tuning.relative_note));
    out.push_back(0);  // reserved
    put_text(out, instrument.name, kNameBytes);
    // The frames are stored as differences from the one before.
    std::int8_t previous = 0;
    for (std::int8_t frame : instrument.sample) {
        out.push_back(static_cast<std::uint8_t>(frame - previous));
        previous = frame;
    }
}

}  // namespace

Bytes xm_instrument(const KitInstrument& instrument) {
    Bytes out;
    put32(out, kXmInstrumentHeaderBytes);
    put_text(out, instrument.name, kNameBytes);
    out.push_back(0);  // type
    put16(out, 1);     // samples
    put32(out, kSampleHeaderBytes);
    out.resize(out.size() + kInstrumentBodyBytes, 0);
    put_sample(out, instrument);
    return out;
}

Bytes xi_file(const KitInstrument& instrument) {
    Bytes out;
    put_text(out, "Extended Instrument: ", 21);
    put_text(out, instrument.name, kNameBytes);
    out.push_back(0x1A);
    put_text(out, "varnel make_kit", 20);
    put16(out, 0x0102);  // the version FastTracker 2 writes
    out.resize(out.size() + kInstrumentBodyBytes, 0);
    put16(out, 1);  // samples
    put_sample(out, instrument);
    return out;
}

}  // namespace varnel::kit
