#include "player_tables.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace acmetest {

// The player finds a waveform's table through its symbol's rank: wave_lo
// and wave_hi hold the table's address, wave_top the index of its last
// byte. It plays the table from its last byte down to its first, each byte
// from bit 0 up to the 1 above its bits.
std::vector<int> played_bits(const Assembly& image, const std::string& symbol) {
    const auto byte_at = [&](std::uint32_t address) -> unsigned { return image.image.at(address - kImageStart); };
    const std::uint32_t rank = image.symbol(symbol);
    const std::uint32_t table = byte_at(image.symbol("wave_lo") + rank) | byte_at(image.symbol("wave_hi") + rank) << 8;
    const unsigned top = byte_at(image.symbol("wave_top") + rank);
    std::vector<int> bits;
    for (unsigned i = top + 1; i-- > 0;) {
        const unsigned byte = byte_at(table + i);
        if (byte == 0) {
            ADD_FAILURE() << "byte " << i << " of " << symbol << "'s table has no 1 above its bits";
            continue;
        }
        for (unsigned b = 0; (byte >> (b + 1)) != 0; ++b) bits.push_back(static_cast<int>(byte >> b & 1));
    }
    return bits;
}

}  // namespace acmetest
