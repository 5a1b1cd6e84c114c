#include "xmreader/xmreader.h"

namespace xm {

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
