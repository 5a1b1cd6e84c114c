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

// A note number as trackers write it: 1 is C-0, 49 is C-4, 96 is B-7.
inline std::string note_name(std::uint8_t note) {
    static constexpr const char* kNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    return kNames[(note - 1u) % 12u] + dec((note - 1u) / 12u);
}

}  // namespace varnel
