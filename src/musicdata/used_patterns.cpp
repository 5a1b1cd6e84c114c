/*
 * Turns the order list into the sorted set of patterns it names, and labels them.
 */
#include "used_patterns.h"

#include <array>

#include "text.h"

namespace varnel {

std::vector<std::size_t> used_patterns(const xm::XModule& module) {
    // A flag per possible byte value, so repeats collapse and the scan yields increasing indexes.
    std::array<bool, 256> named{};
    for (std::uint8_t entry : module.sequence()) named[entry] = true;
    std::vector<std::size_t> used;
    for (std::size_t p = 0; p < named.size(); ++p) {
        if (named[p]) used.push_back(p);
    }
    return used;
}

std::string pattern_label(std::size_t pattern_index) { return "ptn" + hex(pattern_index + 1); }

}  // namespace varnel
