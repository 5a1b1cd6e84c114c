// An XM song as varnel's own tools write one: two or more channels at 6
// ticks a row and 125 BPM, the linear frequency table, packed patterns and
// kit instruments.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "musicdata/tia_kit.h"

namespace varnel::kit {

struct XmPattern {
    std::uint16_t rows;
    Bytes cells;  // packed, as the pattern block stores them
};

Bytes xm_song(std::string_view name, std::string_view tracker, const std::vector<std::uint8_t>& order,
              std::uint16_t channels, const std::vector<XmPattern>& patterns,
              const std::vector<KitInstrument>& instruments);

}  // namespace varnel::kit
