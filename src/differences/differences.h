// Where the cartridge plays a song differently from a tracker: what varnel
// leaves out (channels 3 and up, effects, instruments' own samples), what
// it reads its own way (nothing carries over from one pattern to the next)
// and what the player can't play. Advice for the musician, who otherwise
// finds each by ear; the conversion is the same with or without it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "xmreader/xmreader.h"

namespace varnel {

struct Difference {
    std::string line;  // what differs, and where: the first of its places
    std::size_t places;
};

// One for each kind of difference the song has, none when the cartridge
// plays it as a tracker does.
std::vector<Difference> tracker_differences(const xm::XModule& module);

}  // namespace varnel
