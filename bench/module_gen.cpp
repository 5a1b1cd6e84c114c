/*
 * Builds XM module images in memory, byte by byte, for the benchmarks. Both generators start from
 * module_header, which fixes the header and order list, then fill one reusable cells buffer per
 * pattern and frame it with append_pattern, and end with seven instruments from
 * append_instruments; write_file stores the finished bytes. Every multi-byte field is
 * little-endian, written by append16 and append32 or patched in place by put16. Bad shapes and
 * oversized patterns are reported by throwing, so callers must be ready to catch.
 */
#include "module_gen.h"

#include <cstdio>
#include <stdexcept>

namespace varnel_bench {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, keeping only the low 16 bits of v; 0x0104 becomes 04 01.
void append16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so 9 becomes 09 00 00 00.
void append32(Bytes& out, std::uint32_t v) {
    append16(out, v & 0xFFFF);
    append16(out, v >> 16);
}
// Overwrites two existing bytes in place, so at + 1 must already lie inside out.
void put16(Bytes& out, std::size_t at, unsigned v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A packed cell is a flags byte with the high bit set; each low bit marks one field that follows,
// in the order note, instrument, volume, effect, parameter. kEmpty has no field bits, so nothing
// follows it.
constexpr std::uint8_t kEmpty = 0x80;
constexpr std::uint8_t kNote = 0x01, kInstrument = 0x02, kVolume = 0x04, kEffect = 0x08, kParam = 0x10;

// Module header with an order list that plays every pattern once.
Bytes module_header(unsigned channels, unsigned patterns, unsigned tempo, unsigned bpm) {
    // The order list starts at offset 80, so the 254 patterns large_module allows at most fill
    // offsets 80 to 333, inside the 336 zeroed bytes.
    Bytes out(336, 0);
    const std::string id = "Extended Module: bench";
    for (std::size_t i = 0; i < id.size(); ++i) out[i] = static_cast<std::uint8_t>(id[i]);
    out[37] = 0x1A;
    const std::string tracker = "varnel bench";
    for (std::size_t i = 0; i < tracker.size(); ++i) out[38 + i] = static_cast<std::uint8_t>(tracker[i]);
    put16(out, 58, 0x0104);
    put16(out, 60, 276);
    // Song length and pattern count are both set to patterns; small_song overwrites the song
    // length afterwards.
    put16(out, 64, patterns);  // song length
    put16(out, 68, channels);
    put16(out, 70, patterns);
    put16(out, 72, 7);  // instruments
    put16(out, 74, 1);  // linear frequency table
    put16(out, 76, tempo);
    put16(out, 78, bpm);
    for (unsigned p = 0; p < patterns; ++p) out[80 + p] = static_cast<std::uint8_t>(p);
    return out;
}

void append_pattern(Bytes& out, unsigned rows, const Bytes& cells) {
    // The packed size is stored in 16 bits below, so a larger buffer would not fit in that field.
    if (cells.size() > 0xFFFF) throw std::length_error("pattern data above 64 KiB; use fewer channels");
    // The 9 counts this pattern header itself: 4 bytes of length, 1 zero byte, 2 for rows and 2
    // for the packed size.
    append32(out, 9);
    out.push_back(0);
    append16(out, rows);
    append16(out, static_cast<unsigned>(cells.size()));
    out.insert(out.end(), cells.begin(), cells.end());
}

// Seven instruments, each with `samples` 8-bit samples of `length` bytes.
void append_instruments(Bytes& out, unsigned samples = 1, std::uint32_t length = 64) {
    for (unsigned i = 0; i < 7; ++i) {
        const std::size_t start = out.size();
        out.resize(start + 263, 0);
        // Bytes 0 and 1 together hold 0x0107, which is 263 in little-endian order.
        out[start] = 0x07;  // size 263
        out[start + 1] = 0x01;
        const std::string name = "wave " + std::to_string(i + 1);
        for (std::size_t k = 0; k < name.size(); ++k) out[start + 4 + k] = static_cast<std::uint8_t>(name[k]);
        put16(out, start + 27, samples);
        out[start + 29] = 40;  // sample header size
        // All of an instrument's sample headers come before any of its sample data.
        for (unsigned k = 0; k < samples; ++k) {
            Bytes header(40, 0);
            for (int b = 0; b < 4; ++b) header[b] = static_cast<std::uint8_t>(length >> (8 * b));
            header[12] = 64;    // volume
            header[15] = 0x80;  // panning
            out.insert(out.end(), header.begin(), header.end());
        }
        // Square waves, stored as deltas: +64 at the start, -128 half way.
        for (unsigned k = 0; k < samples; ++k) {
            const std::size_t data = out.size();
            out.resize(data + length, 0);
            // Only offsets that are multiples of 32 are set: 0x40 where the offset is a multiple
            // of 64, 0x80 otherwise. The default length of 64 sets offsets 0 and 32.
            for (std::size_t at = 0; at < length; at += 32) out[data + at] = at % 64 == 0 ? 0x40 : 0x80;
        }
    }
}

// A cell of one of the busy channels; the kinds take 4 bytes on average.
void busy_cell(Bytes& out, unsigned p, unsigned r, unsigned c) {
    // Notes stay within 1 to 96. For p = 0, r = 1, c = 2 this gives 1 + 27 % 96 = 28.
    const auto note = static_cast<std::uint8_t>(1 + (r * 5 + c * 11 + p) % 96);
    const auto instrument = static_cast<std::uint8_t>(1 + (r + c) % 7);
    // Volume-column values run from 0x10 to 0x50.
    const auto volume = static_cast<std::uint8_t>(0x10 + (r * 3 + c) % 0x41);
    const auto ticks = static_cast<std::uint8_t>(1 + (r + c * 5 + p) % 31);
    // The selector spreads the four kinds over rows and channels. For r = 0, c = 2, p = 0 it is 6,
    // the unpacked cell, whose first byte is a note of at most 96 and so never has the packed high
    // bit.
    switch ((r * 7 + c * 3 + p) % 8) {
        case 5:
            out.insert(out.end(), {0x80 | kNote | kVolume, note, volume});
            break;
        case 6:  // unpacked: all five fields
            out.insert(out.end(), {note, instrument, volume, 0x0F, ticks});
            break;
        case 7:
            out.insert(out.end(), {0x80 | kVolume | kEffect | kParam, volume, 0x0F, ticks});
            break;
        default:
            out.insert(out.end(), {0x80 | kNote | kInstrument | kVolume, note, instrument, volume});
            break;
    }
}

}  // namespace

std::vector<std::uint8_t> large_module(const Shape& shape) {
    // Channels above 64 pass this check but can make append_pattern throw length_error.
    if (shape.channels < 2 || shape.channels > 255 || shape.rows < 1 || shape.rows > 255 || shape.patterns < 1 ||
        shape.patterns > 254) {
        throw std::invalid_argument("shape outside 2-255 channels, 1-255 rows, 1-254 patterns");
    }
    Bytes out = module_header(shape.channels, shape.patterns, 6, 125);
    static constexpr std::uint8_t kMelody[8] = {49, 53, 56, 61, 58, 54, 51, 46};
    // Reused for every pattern and cleared each time, so its storage is kept from one pattern to
    // the next.
    Bytes cells;
    for (unsigned p = 0; p < shape.patterns; ++p) {
        cells.clear();
        for (unsigned r = 0; r < shape.rows; ++r) {
            // Channel 1 on SQUARE at rows 0, 16, ...; channel 2 on POLY4 at 8, 24, ...
            if (r % 16 == 0) {
                // The melody index advances once every 16 rows and shifts by one per pattern. For
                // p = 1, r = 16 the index is 2, which gives note 56 on instrument 1.
                cells.insert(cells.end(), {0x80 | kNote | kInstrument, kMelody[(r / 16 + p) % 8], 1});
            } else {
                cells.push_back(kEmpty);
            }
            if (r % 16 == 8) {
                // Channel 1 plays the melody three steps later and an octave lower. For p = 0, r =
                // 8 the index is 3, which gives 61 - 12 = 49 on instrument 3 at volume 0x40.
                cells.insert(cells.end(), {0x80 | kNote | kInstrument | kVolume,
                                           static_cast<std::uint8_t>(kMelody[(r / 16 + p + 3) % 8] - 12), 3, 0x40});
            } else {
                cells.push_back(kEmpty);
            }
            // Cells follow channel order within the row, so the busy channels 2 and up come after
            // the two sparse ones.
            for (unsigned c = 2; c < shape.channels; ++c) busy_cell(cells, p, r, c);
        }
        append_pattern(out, shape.rows, cells);
    }
    append_instruments(out);
    return out;
}

std::vector<std::uint8_t> small_song(std::size_t sample_bytes) {
    constexpr unsigned kChannels = 4, kRows = 64, kPatterns = 6;
    Bytes out = module_header(kChannels, kPatterns, 6, 125);
    // Play the six patterns as 0 1 0 2 3 4 3 5.
    const std::uint8_t order[] = {0, 1, 0, 2, 3, 4, 3, 5};
    // The song length becomes 8, and entries 80 to 87 replace the 0 to 5 that module_header wrote.
    put16(out, 64, sizeof order);
    for (std::size_t i = 0; i < sizeof order; ++i) out[80 + i] = order[i];
    static constexpr std::uint8_t kLead[16] = {49, 0, 53, 56, 61, 0, 58, 56, 54, 0, 53, 51, 49, 0, 46, 0};
    Bytes cells;
    for (unsigned p = 0; p < kPatterns; ++p) {
        cells.clear();
        for (unsigned r = 0; r < kRows; ++r) {
            // A zero in kLead means no note on that row.
            const std::uint8_t lead = kLead[(r / 4 + p) % 16];
            if (r % 4 == 0 && lead != 0) {
                cells.insert(cells.end(), {0x80 | kNote | kInstrument | kVolume, lead, static_cast<std::uint8_t>(1 + p % 2),
                                           static_cast<std::uint8_t>(0x30 + (r % 16))});
            } else {
                cells.push_back(kEmpty);
            }
            if (r % 8 == 0) {
                // Bass notes step through 25, 27, 29, 31 and 33. For r = 8, p = 0 this is 25 + 1 *
                // 2 = 27.
                cells.insert(cells.end(), {0x80 | kNote | kInstrument, static_cast<std::uint8_t>(25 + (r / 8 + p) % 5 * 2), 3});
            } else if (r % 8 == 6) {
                // Note 97 is written two rows before the next bass note.
                cells.insert(cells.end(), {0x80 | kNote, 97});
            } else {
                cells.push_back(kEmpty);
            }
            if (r % 4 == 2) {
                cells.insert(cells.end(), {0x80 | kNote | kInstrument, 37, 5});
            } else {
                cells.push_back(kEmpty);
            }
            // In patterns 2 and 5 row 32 carries speed effect 0x0F with 4. Rows 12, 28, 44 and 60
            // carry note 61 on instrument 6.
            if (r == 32 && p % 3 == 2) {
                cells.insert(cells.end(), {0x80 | kEffect | kParam, 0x0F, 4});
            } else if (r % 16 == 12) {
                cells.insert(cells.end(), {0x80 | kNote | kInstrument | kVolume, 61, 6, 0x28});
            } else {
                cells.push_back(kEmpty);
            }
        }
        append_pattern(out, kRows, cells);
    }
    if (sample_bytes == 0) {
        append_instruments(out);
    } else {
        constexpr unsigned kSamplesEach = 4;
        // The bytes are split evenly over 28 samples and the remainder is dropped. 1 MiB gives
        // 37449 bytes each, which is 4 bytes short of the total.
        append_instruments(out, kSamplesEach, static_cast<std::uint32_t>(sample_bytes / (7 * kSamplesEach)));
    }
    return out;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and the result is true only if both the write
    // and the close succeeded.
    return std::fclose(file) == 0 && written;
}

}  // namespace varnel_bench
