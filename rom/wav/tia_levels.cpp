#include "tia_levels.h"

#include <cstdio>

namespace varnel::rom {

namespace {

constexpr std::uint8_t kAudc0 = 0x15, kAudc1 = 0x16, kAudv0 = 0x19, kAudv1 = 0x1a;

// Control values that hold the waveform output at 1.
bool holds_output(std::uint8_t control) { return (control & 15) == 0 || (control & 15) == 11; }

}  // namespace

void TiaLevels::clock_until(std::uint64_t cycle) {
    // Clock k is at cycle 38k; the clocks before `cycle`, and at it, see
    // the levels written before.
    const std::uint64_t last = cycle / kCyclesPerAudioClock;
    if (last >= next_clock_) pending_.insert(pending_.end(), last - next_clock_ + 1, levels_);
    if (last + 1 > next_clock_) next_clock_ = last + 1;
}

void TiaLevels::write(std::uint64_t cycle, std::uint8_t reg, std::uint8_t value) {
    if (reg == kAudv0 || reg == kAudv1) {
        clock_until(cycle);
        const int shift = reg == kAudv0 ? 0 : 4;
        levels_ = static_cast<std::uint8_t>((levels_ & ~(15 << shift)) | (value & 15) << shift);
    } else if ((reg == kAudc0 || reg == kAudc1) && !holds_output(value) && !unmodelled_) {
        char text[96];
        std::snprintf(text, sizeof text, "AUDC%d = $%02x, a waveform of the TIA's own, at cycle %llu",
                      reg == kAudc0 ? 0 : 1, value, static_cast<unsigned long long>(cycle));
        unmodelled_ = text;
    }
}

void TiaLevels::take_until(std::uint64_t cycle, std::vector<std::uint8_t>& out) {
    if (cycle > 0) clock_until(cycle - 1);
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

}  // namespace varnel::rom
