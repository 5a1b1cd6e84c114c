/*
 * Serializes a Module into XM bytes: write_xm lays down the fixed header and order table, then one
 * pattern block per pattern with cells from encode_cells, then each instrument block, with all
 * sample headers before all sample data, then the trailer. Unset overrides take values consistent
 * with the content; set ones are written as given even when they contradict it.
 */
#include "xm_writer.h"

#include <algorithm>

namespace xmtest {

// Low byte first.
void put16(Bytes& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Two put16 calls, low half first: 0x114 becomes 14 01 00 00.
void put32(Bytes& out, std::size_t at, std::uint32_t v) {
    put16(out, at, static_cast<std::uint16_t>(v));
    put16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}

namespace {

// Grows the buffer first, since put16 only overwrites existing bytes.
void append16(Bytes& out, std::uint16_t v) {
    out.resize(out.size() + 2);
    put16(out, out.size() - 2, v);
}
void append32(Bytes& out, std::uint32_t v) {
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, v);
}

// Packed cells start with a byte with bit 7 set and bit i for each present field, then those
// fields. note(49, 1) gives 0x83, 49, 1; an empty cell gives only 0x80.
void encode_cell(Bytes& out, const Cell& cell) {
    const Byte fields[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
    if (cell.unpacked) {
        for (const Byte& f : fields) out.push_back(f.value_or(0));
        return;
    }
    std::uint8_t flags = 0x80;
    for (int i = 0; i < 5; ++i) {
        if (fields[i]) flags |= static_cast<std::uint8_t>(1 << i);
    }
    out.push_back(flags);
    for (const Byte& f : fields) {
        if (f) out.push_back(*f);
    }
}

}  // namespace

Bytes encode_cells(const Pattern& pattern, int channels) {
    Bytes out;
    // Only the low byte of rows sets how many rows are encoded: rows 0x0102 encodes 2 rows, while
    // the header still says 0x0102.
    const int rows = pattern.rows & 0xFF;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < channels; ++c) {
            const auto it = pattern.cells.find({r, c});
            encode_cell(out, it == pattern.cells.end() ? Cell{} : it->second);
        }
    }
    return out;
}

Bytes write_xm(const Module& m) {
    // header_size counts from offset 60, so the default 276 gives 336 bytes, and the order table
    // at 80 holds 256 entries.
    Bytes out(60 + static_cast<std::size_t>(m.header_size), 0);
    std::copy_n(m.id.begin(), std::min<std::size_t>(m.id.size(), 17), out.begin());
    const std::string name = "varnel test";
    std::copy(name.begin(), name.end(), out.begin() + 17);
    out[37] = 0x1A;
    put16(out, 58, m.version);
    put32(out, 60, m.header_size);
    // Fields that don't fit are skipped. With header_size 23 the buffer is 83 bytes, the last
    // field at 78 fits, and the order table keeps 3 entries.
    auto header_field = [&](std::size_t at, std::uint16_t v) {
        if (at + 1 < out.size()) put16(out, at, v);
    };
    header_field(64, m.song_length.value_or(static_cast<std::uint16_t>(m.order.size())));
    header_field(66, m.restart);
    header_field(68, m.channels);
    header_field(70, m.pattern_count.value_or(static_cast<std::uint16_t>(m.patterns.size())));
    header_field(72, m.instrument_count.value_or(static_cast<std::uint16_t>(m.instruments.size())));
    header_field(74, 1);
    header_field(76, m.tempo);
    header_field(78, m.bpm);
    for (std::size_t i = 0; i < m.order.size() && 80 + i < out.size(); ++i) out[80 + i] = m.order[i];

    for (const Pattern& p : m.patterns) {
        // A data override replaces the encoded cells, and its length becomes the default packed
        // size.
        const Bytes cells = p.data.value_or(encode_cells(p, m.channels & 0xFF));
        const std::uint32_t header_length = p.header_length.value_or(9);
        append32(out, header_length);
        out.push_back(0);
        append16(out, p.rows);
        append16(out, p.packed_size.value_or(static_cast<std::uint16_t>(cells.size())));
        // Zero padding up to header_length, e.g. 13 adds 4 bytes; below 9 the nine bytes are still
        // written.
        for (std::uint32_t i = 9; i < header_length; ++i) out.push_back(0);
        out.insert(out.end(), cells.begin(), cells.end());
    }
    for (const Instrument& ins : m.instruments) {
        if (ins.block) {
            out.insert(out.end(), ins.block->begin(), ins.block->end());
            continue;
        }
        const std::size_t start = out.size();
        // At least 29 bytes are laid down so the name and sample count fit, while the size field
        // keeps the declared value.
        const std::uint32_t size = ins.size.value_or(ins.samples.empty() ? 29 : 263);
        out.resize(start + std::max<std::uint32_t>(size, 29), 0);
        put32(out, start, size);
        const std::string iname = "instrument";
        std::copy(iname.begin(), iname.end(), out.begin() + static_cast<std::ptrdiff_t>(start + 4));
        put16(out, start + 27, ins.sample_count.value_or(static_cast<std::uint16_t>(ins.samples.size())));
        if (ins.samples.empty()) continue;
        out.resize(start + size, 0);
        // The sample header size is written only if the declared size reaches its field.
        if (size >= 33) put32(out, start + 29, 40);  // sample header size
        for (const Sample& s : ins.samples) {
            Bytes header(40, 0);
            put32(header, 0, s.length.value_or(static_cast<std::uint32_t>(s.data.size())));
            header[12] = 64;  // volume
            out.insert(out.end(), header.begin(), header.end());
        }
        for (const Sample& s : ins.samples) out.insert(out.end(), s.data.begin(), s.data.end());
    }
    // Bytes after the last block, which the parser leaves out of the module.
    out.insert(out.end(), m.trailer.begin(), m.trailer.end());
    return out;
}

}  // namespace xmtest
