/*
 * Assembles a whole XM file in memory. It writes the identification text, the name and tracker
 * fields, version 0x0104, the counts and defaults, and a 256-byte order table. Then come each
 * pattern's header with its packed cells, and after them each instrument's block as xm_instrument
 * builds it.
 */
#include "xm_song.h"

#include "instrument_files.h"

namespace varnel::kit {

Bytes xm_song(std::string_view name, std::string_view tracker, const std::vector<std::uint8_t>& order,
              std::uint16_t channels, const std::vector<XmPattern>& patterns,
              const std::vector<KitInstrument>& instruments) {
    Bytes out;
    put_text(out, "Extended Module: ", 17);
    put_text(out, name, 20);
    out.push_back(0x1A);
    put_text(out, tracker, 20);
    put16(out, 0x0104);
    // Of the 20 bytes, 4 are this field itself and 16 are the eight 16-bit fields below: 20 + 256
    // = 276.
    put32(out, 276);  // header size from here: 20 bytes of fields and the order table
    put16(out, static_cast<std::uint16_t>(order.size()));
    put16(out, 0);  // restart position
    put16(out, channels);
    put16(out, static_cast<std::uint16_t>(patterns.size()));
    put16(out, static_cast<std::uint16_t>(instruments.size()));
    put16(out, 1);    // linear frequency table
    put16(out, 6);    // ticks per row
    put16(out, 125);  // BPM
    for (std::size_t i = 0; i < 256; ++i) out.push_back(i < order.size() ? order[i] : 0);

    for (const XmPattern& pattern : patterns) {
        // 9 = this length field (4), packing type (1), rows (2) and packed size (2).
        put32(out, 9);  // pattern header length
        out.push_back(0);
        put16(out, pattern.rows);
        put16(out, static_cast<std::uint16_t>(pattern.cells.size()));
        out.insert(out.end(), pattern.cells.begin(), pattern.cells.end());
    }
    for (const KitInstrument& instrument : instruments) {
        const Bytes block = xm_instrument(instrument);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

}  // namespace varnel::kit
