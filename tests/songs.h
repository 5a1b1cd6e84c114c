// Small songs and helpers shared by the conversion tests.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "run_varnel.h"
#include "xm_writer.h"
#include "xmreader/xmreader.h"

namespace xmtest {

// `count` empty patterns of `rows` rows each, played in the given order.
inline Module empty_song(int count, std::uint16_t rows, std::vector<std::uint8_t> order) {
    Module m;
    m.patterns.assign(static_cast<std::size_t>(count), Pattern{});
    for (Pattern& p : m.patterns) p.rows = rows;
    m.order = std::move(order);
    return m;
}

// The module as the converter has it after loading.
inline xm::XModule parsed(const Module& module) {
    auto result = xm::XModule::parse(write_xm(module));
    if (!result) throw std::runtime_error(result.error().why);
    return std::move(result).value();
}

// The pattern blocks of a "music.asm", from the first block's label on.
inline std::string stream_of(const std::string& music) {
    const auto at = music.find("\nptn");
    return at == std::string::npos ? std::string() : music.substr(at);
}

// The lines that the size report prints for these figures: the label padded
// to 13 characters, the number right-aligned in 4.
inline std::string report_lines(std::uint64_t patterns, std::uint64_t sequence, std::uint64_t instruments,
                                std::uint64_t note_div) {
    auto line = [](std::string label, std::uint64_t value) {
        std::string number = std::to_string(value);
        label.resize(13, ' ');
        if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
        return label + number + "\n";
    };
    return line("player:", 290) + line("patterns:", patterns) + line("sequence:", sequence) +
           line("instruments:", instruments) + line("note_div:", note_div) +
           line("total:", 290 + patterns + sequence + instruments + note_div);
}

}  // namespace xmtest
