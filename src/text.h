// Number formats of the output text.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace varnel {

// Lowercase hexadecimal without leading zeros or prefix, added to the end of
// `text`.
inline void append_hex(std::string& text, std::uint64_t value) {
    char buffer[20];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    text.append(buffer, end);
}

// The same as a string of its own.
inline std::string hex(std::uint64_t value) {
    std::string text;
    append_hex(text, value);
    return text;
}

inline std::string hex0x(std::uint64_t value) { return "0x" + hex(value); }

inline std::string dec(std::uint64_t value) { return std::to_string(value); }

}  // namespace varnel
