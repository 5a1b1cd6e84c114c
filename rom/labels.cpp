/*
 * Reads an assembler label list into a map from name to value. It keeps a line only when its first
 * three words are a name, "=" and a "$" number in hexadecimal.
 */
#include "labels.h"

#include <charconv>
#include <sstream>

namespace varnel::rom {

Labels parse_labels(const std::string& text) {
    Labels labels;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, equals, value;
        if (!(fields >> name >> equals >> value) || equals != "=" || value.size() < 2 || value[0] != '$') continue;
        std::uint32_t number = 0;
        const auto [end, error] = std::from_chars(value.data() + 1, value.data() + value.size(), number, 16);
        // The number must use every character after the "$", so "$1g" or an out-of-range value
        // drops the line. A name seen again overwrites the earlier value.
        if (error == std::errc() && end == value.data() + value.size()) labels[name] = number;
    }
    return labels;
}

}  // namespace varnel::rom
