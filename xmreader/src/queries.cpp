/*
 * Answers a track's row queries from its per-row columns and 16-bit row words, and finds a
 * pattern's tempo at a row. Single-row queries check the row first and pass its parse error on.
 * The in-force queries walk back to the nearest entry. The tempo scan walks the tracks in turn,
 * each resuming at the row of the last accepted tempo.
 */
#include "xmreader/xmreader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace xm {

// Bit k of the result is set when row first+k has every requested field bit, covering at most 64
// rows per call. Bits above the five field bits are dropped.
std::uint64_t XMTrack::rows_with_fields(unsigned fields, std::size_t first) const {
    if (first >= rows()) return 0;
    fields &= 0x1F;
    const std::size_t count = std::min<std::size_t>(64, rows() - first);
    // With no word array no row has any field, so only an empty request matches. Count is 1 to 64
    // here, so count 3 gives 0b111 and the shift never reaches 64.
    if (cells_.words == nullptr) return fields != 0 ? 0 : ~std::uint64_t{0} >> (64 - count);
    std::uint64_t found = 0;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Four rows' words at a time: a lane minus the wanted bits is 0 to
        // 31, and adding 0x7FFF sets its top bit unless it was 0.
        const std::uint64_t wanted = 0x0001000100010001u * fields;
        for (; i + 4 <= count; i += 4) {
            std::uint64_t words;
            std::memcpy(&words, cells_.words + first + i, sizeof words);
            // With fields 0b00101, a word 0b00111 leaves 0, which becomes 0x7FFF, a hit. A word
            // 0b00110 leaves 1, which becomes 0x8000, a miss. The largest sum, 0x801E, never
            // carries into the next lane.
            const std::uint64_t missing = ((words & wanted) ^ wanted) + 0x7FFF7FFF7FFF7FFFu;
            const std::uint64_t hit = ~missing & 0x8000800080008000u;
            found |= ((hit >> 15 & 1) | (hit >> 30 & 2) | (hit >> 45 & 4) | (hit >> 60 & 8)) << i;
        }
    }
    // Finishes the rows left over from groups of four, or every row on big-endian hosts.
    for (; i < count; ++i) found |= std::uint64_t{(word(first + i) & fields) == fields} << i;
    return found;
}

std::uint64_t XMTrack::tempo_rows(std::size_t first) const {
    if (first >= rows() || cells_.tempo_rows == nullptr) return 0;
    const std::size_t word = first / 64;
    const std::size_t shift = first % 64;
    // For first 70 this reads word 1 shifted right by 6, then fills the top 6 bits from word 2.
    // The shift check avoids shifting by 64, which is undefined.
    std::uint64_t found = cells_.tempo_rows[word] >> shift;
    if (shift != 0 && word + 1 < kTempoWords) found |= cells_.tempo_rows[word + 1] << (64 - shift);
    return found;
}

XMResult<void> XMTrack::validate_row(std::uint8_t row) const {
    if (row < rows()) return {};
    return XMParseError{"Row " + std::to_string(row) + " does not exist in pattern, pattern length = " +
                        std::to_string(rows()) + " rows."};
}

XMResult<std::optional<std::uint8_t>> XMTrack::effect(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return effects[row];
}

XMResult<std::optional<std::uint8_t>> XMTrack::effect_param(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return effect_params[row];
}

XMResult<bool> XMTrack::note_present(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return notes.present(row);
}

namespace {

// The nearest present entry at or above the row; 0 when there is none.
std::uint8_t look_back(const XMColumn& column, std::uint8_t row) {
    // A signed counter lets the loop include row 0 and still stop.
    for (int r = row; r >= 0; --r) {
        if (column.present(r)) return column.value(r);
    }
    return 0;
}

}  // namespace

XMResult<std::uint8_t> XMTrack::note_in_force(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return look_back(notes, row);
}

XMResult<std::uint8_t> XMTrack::instrument_in_force(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return look_back(instruments, row);
}

// A volume-column value 0x10 to 0x50 sets the volume; a note struck without
// one plays at full volume.
XMResult<std::uint8_t> XMTrack::volume_in_force(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    for (int r = row; r >= 0; --r) {
        if (volumes.present(r)) {
            const std::uint8_t v = volumes.value(r);
            // A row's volume entry is checked before its note, so a note struck with volume 0x30
            // plays at 32.
            if (v >= 0x10 && v <= 0x50) return static_cast<std::uint8_t>(v - 0x10);
        }
        if (notes.present(r)) return 64;
    }
    return 64;
}

XMResult<std::uint8_t> XMPattern::tempo(const XModule& module, std::uint8_t row) const {
    std::uint8_t tempo = module.default_tempo();
    unsigned start = 0;
    for (const XMTrack& track : tracks) {
        // A track that sets a tempo at row 10 makes later tracks start at row 10, so a tempo they
        // set at row 4 is ignored.
        for (unsigned r = start; r <= row; ++r) {
            const auto row8 = static_cast<std::uint8_t>(r);
            auto effect = track.effect(row8);
            if (!effect) return effect.error();
            if (effect.value() != std::optional<std::uint8_t>(0x0F)) continue;
            auto param = track.effect_param(row8);
            if (!param) return param.error();
            if (param.value() && *param.value() < 0x20) {
                tempo = *param.value();
                start = r;
            }
        }
    }
    return tempo;
}

}  // namespace xm
