// The RIOT's interval timer (INTIM), worked out from the last write when it
// is read, so that it costs nothing while the CPU runs.
//
// Cycles are the console's CPU cycles; a write or a read happens in one of
// them. A write of N at cycle w with interval I (1, 8, 64 or 1024) makes
// the counter N, and it counts down once right after the write (cycle w + 1)
// and then once every I cycles (w + 1 + I, w + 1 + 2I, ...), as the 6532
// does. The count that takes it from 0 to $ff ends the interval: from then
// on it counts down once a cycle ($fe, $fd, ...) until the next write.
// So a read k cycles after the write (k = r - w) gives
//   k = 0:                  N
//   1 <= k <= 1 + (N-1)·I:  N - ceil(k / I)
//   later:                  $ff - (k - 1 - N·I), modulo 256
// With the 1-cycle interval all of that is (N - k) modulo 256.
#pragma once

#include <cstdint>

namespace varnel::console {

class IntervalTimer {
public:
    // At power-on the counter runs down once a cycle from $ff, as after a
    // write of 0 at cycle 0.
    IntervalTimer() = default;

    // `interval_shift` is log2 of the interval: 0, 3, 6 or 10.
    void write(std::uint8_t value, unsigned interval_shift, std::uint64_t at)
    {
        start_ = value;
        shift_ = interval_shift;
        written_at_ = at;
    }

    std::uint8_t read(std::uint64_t at) const
    {
        if (at <= written_at_) return start_;
        const std::uint64_t k = at - written_at_;
        const std::uint64_t counts = 1 + ((k - 1) >> shift_);
        if (counts <= start_) return static_cast<std::uint8_t>(start_ - counts);
        const std::uint64_t expired_at = 1 + (std::uint64_t{start_} << shift_);
        return static_cast<std::uint8_t>(0xff - (k - expired_at));
    }

private:
    std::uint64_t written_at_ = 0;
    std::uint8_t start_ = 0;
    unsigned shift_ = 0;
};

}  // namespace varnel::console
