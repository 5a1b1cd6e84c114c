#include "byte_reader.h"
#include "file_format.h"
#include "xmreader/xmreader.h"

namespace xm {

// The parser refuses pattern headers that end before the row count.
std::uint16_t XMPattern::row_count() const {
    return ByteReader(header.begin(), header.size()).u16(format::kPatternRows).value();
}

std::vector<std::uint8_t> XMPattern::tempos(std::uint8_t default_tempo) const {
    std::vector<std::uint8_t> result;
    result.reserve(row_tempos_.size());
    std::uint8_t tempo = default_tempo;
    for (const auto& set : row_tempos_) {
        if (set) tempo = *set;
        result.push_back(tempo);
    }
    return result;
}

XMResult<std::uint8_t> XMPattern::tempo(const XModule& module, std::uint8_t row) const {
    if (tracks.empty()) return module.default_tempo();
    // Channel by channel, the first row missing is the first past the end.
    const std::size_t rows = tracks.front().rows();
    if (row >= rows) return tracks.front().validate_row(static_cast<std::uint8_t>(rows)).error();
    return tempos(module.default_tempo()).at(row);  // a pattern put together by hand may lack rows
}

}  // namespace xm
