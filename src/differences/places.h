// Where in a song a difference between tracker and cartridge shows, in the
// terms a tracker shows it in, and how many such places there are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace varnel {

struct Place {
    std::size_t order;    // the position in the order list
    std::size_t pattern;  // the pattern played there
    std::optional<std::size_t> row = std::nullopt;
    std::optional<unsigned> channel = std::nullopt;  // 1 for the first
};

// "order 0x1, pattern 0x1, row 0x4, channel 2", as far as the place says.
std::string place_text(const Place& place);

// " (1 place: order 0x0, ...)" or " (3 places, the first at order 0x0, ...)".
std::string places_text(std::size_t count, const Place& first);

// The places of one kind of difference, met in the order a tracker plays
// them, so the first one met is the first. `Detail` is what the line about
// the kind says of its first place.
template <class Detail = bool>
struct Tally {
    std::size_t count = 0;
    Place first{};
    Detail detail{};

    void add(const Place& place, Detail what = {}) {
        if (count++ == 0) {
            first = place;
            detail = std::move(what);
        }
    }
};

}  // namespace varnel
