/*
 * Walks a waveform's segment tables in the assembled image as the player does, one level bit per
 * byte, and records a failure when the walk leaves its page or meets a byte other than 0 or 0xff.
 */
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
    std::uint32_t page = at >> 8;  // the segment's: the walk stays in it
    std::vector<int> levels;
    while (levels.size() < steps) {
        if (at >> 8 != page) {
            ADD_FAILURE() << symbol << ": the walk runs off its page at $" << std::hex << at;
            break;
        }
        const unsigned level = byte_at(at);
        if (level != 0 && level != 0xff) {
            ADD_FAILURE() << symbol << ": level $" << std::hex << level << " at $" << at;
            break;
        }
        levels.push_back(level != 0);
        ++at;
        const unsigned end = column("sg_end", segment), past = (at - (page << 8)) - end;
        // With late set, the walk first reads exactly GUARD bytes past sg_end: end 0x40 with GUARD
        // 3 jumps at 0x43. The jump adds the 16-bit sg_dlo/sg_dhi delta and moves to sg_next.
        if (at - (page << 8) >= end && (!late || past == guard)) {
            at = (at + (column("sg_dlo", segment) | column("sg_dhi", segment) << 8)) & 0xffff;
            segment = column("sg_next", segment);
            page = at >> 8;
        }
    }
    return levels;
}

}  // namespace acmetest
