#include "player_tables.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace acmetest {

std::vector<int> played_levels(const Assembly& image, const std::string& symbol, std::size_t steps, bool late) {
    const auto byte_at = [&](std::uint32_t address) -> unsigned { return image.image.at(address - kImageStart); };
    const auto column = [&](const char* name, unsigned segment) { return byte_at(image.symbol(name) + segment); };
    const unsigned guard = image.symbol("GUARD");
    unsigned segment = image.symbol(symbol);  // a waveform's first segment has its symbol's number
    std::uint32_t at = column("sg_start_lo", segment) | column("sg_start_hi", segment) << 8;
    std::vector<int> levels;
    while (levels.size() < steps) {
        const unsigned level = byte_at(at);
        if (level != 0 && level != 0xff) {
            ADD_FAILURE() << symbol << ": level $" << std::hex << level << " at $" << at;
            break;
        }
        levels.push_back(level != 0);
        const std::uint32_t next = at + 1;
        if ((next >> 8) != (at >> 8)) {
            ADD_FAILURE() << symbol << ": the walk runs off its page at $" << std::hex << at;
            break;
        }
        at = next;
        const unsigned end = column("sg_end", segment);
        if ((at & 0xff) >= end && (!late || (at & 0xff) - end == guard)) {
            at += column("sg_dlo", segment) | column("sg_dhi", segment) << 8;
            at &= 0xffff;
            segment = column("sg_next", segment);
        }
    }
    return levels;
}

}  // namespace acmetest
