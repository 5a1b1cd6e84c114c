/*
 * Decodes a track's cells from its packed bytes on demand and answers row queries from them. The
 * single-row queries check the row, then decode only that row. The in-force queries replay every
 * cell from row 0 through XMInForce::take, so their cost grows with the row.
 */
#include <string>

#include "byte_reader.h"
#include "file_format.h"
#include "xmreader/xmreader.h"

namespace xm {

void XMInForce::take(const XMCell& cell) {
    if (cell.note) note = *cell.note;
    if (cell.instrument) instrument = *cell.instrument;
    // Only fields present in the cell change the state: a volume 0x10 to 0x50 sets 0 to 64,
    // otherwise a note resets it to 64.
    if (cell.volume && *cell.volume >= 0x10 && *cell.volume <= 0x50) {
        volume = static_cast<std::uint8_t>(*cell.volume - 0x10);
    } else if (cell.note) {
        volume = 64;
    }
}

XMCell XMTrack::cell(std::size_t row) const {
    XMCell cell;
    // A row with no recorded start, or whose first byte cannot be read, decodes as an empty cell.
    if (row >= cell_starts_.size()) return cell;
    const ByteReader packed(packed_.begin(), packed_.size());
    std::size_t at = cell_starts_[row];
    const auto first = packed.u8(at);
    if (!first) return cell;
    const unsigned fields = format::cell_fields(*first);
    // With the top bit clear the byte is not skipped and is read again as the first field.
    at += *first >> 7;  // past a packed cell's first byte
    unsigned field = 1;
    // Fields follow mask-bit order, note at bit 0 through effect parameter at bit 4. A read past
    // the end leaves that field empty.
    for (std::optional<std::uint8_t>* entry :
         {&cell.note, &cell.instrument, &cell.volume, &cell.effect, &cell.effect_param}) {
        if ((fields & field) != 0) *entry = packed.u8(at++);
        field <<= 1;
    }
    return cell;
}

XMResult<void> XMTrack::validate_row(std::uint8_t row) const {
    if (row < rows()) return {};
    return XMParseError{"Row " + std::to_string(row) + " does not exist in pattern, pattern length = " +
                        std::to_string(rows()) + " rows."};
}

XMResult<std::optional<std::uint8_t>> XMTrack::effect(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return cell(row).effect;
}

XMResult<std::optional<std::uint8_t>> XMTrack::effect_param(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return cell(row).effect_param;
}

XMResult<bool> XMTrack::note_present(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return cell(row).note.has_value();
}

// The rows up to this one, in order: the last to set a value decides, which
// is the nearest row that has one when looking back.
XMInForce XMTrack::in_force(std::size_t row) const {
    XMInForce state;
    for (std::size_t r = 0; r <= row; ++r) state.take(cell(r));
    return state;
}

XMResult<std::uint8_t> XMTrack::note_in_force(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return in_force(row).note;
}

XMResult<std::uint8_t> XMTrack::instrument_in_force(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return in_force(row).instrument;
}

XMResult<std::uint8_t> XMTrack::volume_in_force(std::uint8_t row) const {
    if (auto valid = validate_row(row); !valid) return valid.error();
    return in_force(row).volume;
}

}  // namespace xm
