#include "musicdata/waveforms.h"

namespace varnel {

namespace {

// The TIA's sound counters, stepped as the chip steps them: a polynomial
// counter of n bits shifts right and takes (bit 0 XOR bit t) into bit n - 1
// (t = 1, 2 and 4 for 4, 5 and 9 bits); the 31-step tone counts 0 to 30 and
// is high below 18. Every waveform starts from the same state.
struct Counters {
    unsigned p4 = 1, p5 = 1, p9 = 1, d31 = 0;
    void step4() { p4 = (p4 >> 1) | (((p4 ^ (p4 >> 1)) & 1) << 3); }
    void step5() { p5 = (p5 >> 1) | (((p5 ^ (p5 >> 2)) & 1) << 4); }
    void step9() { p9 = (p9 >> 1) | (((p9 ^ (p9 >> 4)) & 1) << 8); }
    void step31() { d31 = (d31 + 1) % 31; }

    // The bit put out now, then one step on.
    unsigned next(std::size_t waveform) {
        unsigned bit = 0;
        switch (waveform) {
        case 0:  // SQUARE
            bit = 1 - (d31 & 1);
            step31();
            break;
        case 1:  // POLY9
            bit = p9 & 1;
            step9();
            break;
        case 2:  // POLY4
            bit = p4 & 1;
            step4();
            break;
        case 3:  // R1813
            bit = d31 < 18 ? 1 : 0;
            step31();
            break;
        case 4:  // POLY5
            bit = p5 & 1;
            step5();
            break;
        case 5:  // POLY5_4: the five-bit counter clocks the four-bit one
            bit = p4 & 1;
            if (p5 & 1) step4();
            step5();
            break;
        default:  // R1813_POLY4: the 31-step tone's edges clock the four-bit counter
            bit = p4 & 1;
            if (d31 == 0 || d31 == 18) step4();
            step31();
            break;
        }
        return bit;
    }
};

}  // namespace

std::vector<std::uint8_t> waveform_bits(std::size_t waveform) {
    Counters counters;
    std::vector<std::uint8_t> bits(kWaveforms.at(waveform).steps);
    for (std::uint8_t& bit : bits) bit = static_cast<std::uint8_t>(counters.next(waveform));
    return bits;
}

}  // namespace varnel
