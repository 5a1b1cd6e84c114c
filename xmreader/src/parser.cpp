#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "byte_reader.h"
#include "file_buffer.h"
#include "file_format.h"
#include "parser.h"

namespace xm {

namespace {

using namespace format;

const char* const kCorrupted = "Corrupted or invalid XM data.";
const char* const kNotXM = "Not an eXtended Module.";
const char* const kWrongVersion = "XM data not from version 1.04 XM standard.";
const char* const kBadPattern = "XM Pattern data corrupt or incomplete.";
const char* const kBadInstrument = "XM Instrument data corrupt or incomplete.";

// Reads the blocks of one file into the parts of its module.
class Parser {
public:
    explicit Parser(SharedFile file) : file_(std::move(file)), data_(file_->data(), file_->size()) {}

    XMResult<XModule> module() {
        if (data_.size() < kMinFileBytes) return XMParseError{kCorrupted};
        const std::uint64_t header_size = kHeaderSize + std::uint64_t{*data_.u32(kHeaderSize)};
        if (!data_.holds(0, header_size)) return XMParseError{kCorrupted};
        if (std::memcmp(data_.begin(), kId.data(), kId.size()) != 0) return XMParseError{kNotXM};
        if (*data_.u8(kVersion) != 0x04 || *data_.u8(kVersion + 1) != 0x01) return XMParseError{kWrongVersion};
        // Every header query must stay inside the header: the fields up to the
        // order table, and the order table as long as the song.
        if (header_size < kOrder || header_size < kOrder + std::uint64_t{*data_.u16(kSongLength)}) {
            return XMParseError{kCorrupted};
        }

        XModule module;
        module.header = span(*data_.slice(0, header_size));
        const unsigned channels = module.channel_count();
        // The counts are only what the file claims: the lists grow with the
        // blocks that are really there, so a short file that declares 255
        // instruments gets no room for them.
        position_ = header_size;
        for (unsigned p = 0; p < module.pattern_count(); ++p) {
            auto pattern = next_pattern(channels);
            if (!pattern) return pattern.error();
            module.patterns.push_back(std::move(pattern).value());
        }
        for (unsigned i = 0; i < module.instrument_count(); ++i) {
            auto instrument = next_instrument();
            if (!instrument) return instrument.error();
            module.instruments.push_back(std::move(instrument).value());
        }
        return module;
    }

private:
    ByteSpan span(const ByteReader& part) const { return ByteSpan(file_, part.begin(), part.size()); }

    // The pattern block at the position, which moves past it.
    XMResult<XMPattern> next_pattern(unsigned channels) {
        if (!data_.holds(position_, kPatternFixedBytes)) return XMParseError{kBadPattern};
        const std::uint64_t header_length = *data_.u32(position_ + kPatternHeaderLength);
        const std::uint64_t packed_size = *data_.u16(position_ + kPatternPackedSize);
        // A header that ends before the row count is refused along with those
        // that the format refuses.
        if (header_length + packed_size < kPatternFixedBytes || header_length < kPatternRows + 2) {
            return XMParseError{kBadPattern};
        }
        const auto block = data_.slice(position_, header_length + packed_size);
        if (!block) return XMParseError{kBadPattern};
        const std::size_t rows = *block->u8(kPatternRows);
        // Every cell takes a byte at least, so a block that can't hold them all
        // is refused before anything is allocated for it. A packed size of 0
        // is how trackers store an empty pattern.
        if (packed_size != 0 && rows * channels > packed_size) return XMParseError{kBadPattern};

        const ByteReader packed = *block->slice(header_length, packed_size);
        auto cells = walk_cells(packed, rows, channels);
        if (!cells) return XMParseError{kBadPattern};
        std::vector<XMTrack> tracks;
        tracks.reserve(channels);
        for (auto& starts : cells->starts) tracks.emplace_back(span(packed), std::move(starts), rows);
        position_ += header_length + packed_size;
        return XMPattern(span(*block->slice(0, header_length)), std::move(tracks), std::move(cells->row_tempos));
    }

    struct PatternCells {
        std::vector<std::vector<std::uint16_t>> starts;  // per channel, where each row's cell begins
        std::vector<std::optional<std::uint8_t>> row_tempos;
    };

    // The cells of a pattern, walked row by row and channel by channel;
    // nothing when a cell runs past the data. A pattern without packed data
    // has no starts.
    static std::optional<PatternCells> walk_cells(const ByteReader& packed, std::size_t rows, unsigned channels) {
        PatternCells cells{std::vector<std::vector<std::uint16_t>>(channels),
                           std::vector<std::optional<std::uint8_t>>(rows)};
        if (packed.size() == 0) return cells;
        std::vector<std::uint16_t*> next(channels);
        for (unsigned c = 0; c < channels; ++c) {
            cells.starts[c].resize(rows);
            next[c] = cells.starts[c].data();
        }
        // Where a cell ends depends on its first byte, so the walk is one long
        // chain of dependent reads; they are kept to two a cell.
        std::size_t at = 0;
        for (std::size_t r = 0; r < rows; ++r) {
            for (unsigned c = 0; c < channels; ++c) {
                const auto first = packed.u8(at);
                if (!first) return std::nullopt;
                const std::size_t length = kCellLength[*first];
                if (!packed.holds(at, length)) return std::nullopt;
                *next[c]++ = static_cast<std::uint16_t>(at);  // below the 16-bit packed size
                // Effect and parameter are a cell's last fields; a higher
                // channel's tempo replaces a lower one's.
                if ((cell_fields(*first) & kEffectAndParam) == kEffectAndParam) {
                    const XMCell effects{{}, {}, {}, packed.u8(at + length - 2), packed.u8(at + length - 1)};
                    if (const auto tempo = effects.tempo()) cells.row_tempos[r] = tempo;
                }
                at += length;
            }
        }
        return cells;
    }

    // The instrument block at the position, which moves past it.
    XMResult<XMInstrument> next_instrument() {
        if (!data_.holds(position_, kInstrumentFixedBytes)) return XMParseError{kBadInstrument};
        const std::uint64_t size = *data_.u32(position_ + kInstrumentSize);
        const unsigned sample_count = *data_.u8(position_ + kSampleCount);
        if (sample_count == 0) {
            // Without samples the size field covers the whole block.
            const std::uint64_t length = std::max<std::uint64_t>(size, kInstrumentFixedBytes);
            if (!data_.holds(position_, length)) return XMParseError{kBadInstrument};
            XMInstrument instrument{span(*data_.slice(position_, kInstrumentFixedBytes)), {}};
            position_ += length;
            return instrument;
        }

        const auto headers = data_.slice(position_ + size, kSampleHeaderBytes * sample_count);
        if (!headers) return XMParseError{kBadInstrument};
        std::uint64_t data_length = 0;
        for (unsigned sample = 0; sample < sample_count; ++sample) {
            data_length += *headers->u32(kSampleHeaderBytes * sample + kSampleLength);
        }
        const auto block = data_.slice(position_, size + headers->size() + data_length);
        if (!block) return XMParseError{kBadInstrument};

        XMInstrument instrument{span(*block->slice(0, size)), {}};
        instrument.samples.reserve(sample_count);
        std::uint64_t data_at = size + headers->size();
        for (unsigned sample = 0; sample < sample_count; ++sample) {
            const ByteReader header = *headers->slice(kSampleHeaderBytes * sample, kSampleHeaderBytes);
            const std::uint64_t length = *header.u32(kSampleLength);
            instrument.samples.push_back(XMSample{span(header), span(*block->slice(data_at, length))});
            data_at += length;
        }
        position_ += block->size();
        return instrument;
    }

    SharedFile file_;
    ByteReader data_;
    std::uint64_t position_ = 0;
};

}  // namespace

XMResult<XModule> parse_file(SharedFile file) { return Parser(std::move(file)).module(); }

XMResult<XModule> XModule::parse(Bytes data) { return parse_file(std::make_shared<const FileBuffer>(std::move(data))); }

}  // namespace xm
