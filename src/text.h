// Number formats of the output text.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace varnel {

// Lowercase hexadecimal without leading zeros or prefix.
inline std::string hex(std::uint64_t value) {
    char buffer[20];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    return std::string(buffer, end);
}

inline std::string hex0x(std::uint64_t value) { return "0x" + hex(value); }

inline std::string dec(std::uint64_t value) { return std::to_string(value); }

}  // namespace varnel
