// XModule::parse: what it refuses (and in which order it checks), how it
// decodes the two cell forms, and what the header queries and the
// instrument records give for the bytes of the file.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "xm_writer.h"
#include "xmreader/xmreader.h"

using namespace xmtest;
using xm::XModule;

namespace {

// Parse reports refusals by these exact texts, and the tests compare them in full.
const std::string kCorrupted = "Corrupted or invalid XM data.";
const std::string kNotXM = "Not an eXtended Module.";
const std::string kWrongVersion = "XM data not from version 1.04 XM standard.";
const std::string kBadPattern = "XM Pattern data corrupt or incomplete.";
const std::string kBadInstrument = "XM Instrument data corrupt or incomplete.";

// The writer's module header is 60 + 276 bytes; the first pattern block, or
// the first instrument block when there are no patterns, starts here.
constexpr std::size_t kFirstBlock = 336;

// Only used to shorten. Bytes past the new size are dropped.
Bytes truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}
Bytes without_last(Bytes bytes, std::size_t count) { return truncated(bytes, bytes.size() - count); }

// With no order entries and no patterns, the writer gives just the 60 + H bytes of the module
// header. Tests then add back only the blocks they need.
Module without_blocks() {
    Module m;
    m.order.clear();
    m.patterns.clear();
    return m;
}

// A pattern whose packed data are given byte for byte.
Pattern raw_pattern(std::uint16_t rows, Bytes data, std::optional<std::uint32_t> header_length = {},
                    std::optional<std::uint16_t> packed_size = {}) {
    // Header length and packed size left empty take the writer's own values. PatternShapes shows
    // that the header then comes out 9 bytes long.
    Pattern p;
    p.rows = rows;
    p.data = std::move(data);
    p.header_length = header_length;
    p.packed_size = packed_size;
    return p;
}

Instrument instrument(std::vector<Bytes> sample_data, std::optional<std::uint32_t> size = {}) {
    // Each buffer becomes one sample whose second member is left empty, and an empty size leaves
    // the instrument size to the writer.
    Instrument ins;
    for (Bytes& data : sample_data) ins.samples.push_back(Sample{std::move(data), std::nullopt});
    ins.size = size;
    return ins;
}

// On a refusal this records a nonfatal failure with its reason and returns an empty module. The
// test goes on, and its later size checks fail in its place.
XModule parse_module(const Bytes& bytes) {
    auto parsed = XModule::parse(bytes);
    if (!parsed) {
        ADD_FAILURE() << "parse failed: " << parsed.error().why;
        return XModule{};
    }
    return std::move(parsed).value();
}

struct Refusal {
    std::string name;
    Bytes bytes;
    std::string why;
};

std::vector<Refusal> refusals() {
    // The cases are grouped by the check they break: size, identification, version, header length
    // and order table, then pattern blocks, then instrument blocks.
    std::vector<Refusal> cases;
    const Bytes plain = write_xm(without_blocks());  // exactly 60 + H bytes

    // The size comes first, then the identification, the version and the
    // header length; each case breaks one check, or two to show which wins.
    cases.push_back({"empty data", {}, kCorrupted});
    // The 32-bit header size is stored at offset 60, so 63 bytes cannot hold it.
    cases.push_back({"63 bytes", truncated(plain, 63), kCorrupted});
    cases.push_back({"one byte short of 60 + H", without_last(plain, 1), kCorrupted});
    // Both the identification and the size are wrong here. The header size read from bytes 60 to
    // 63 is 0x78787878, far beyond 100 bytes, and the size check is the one reported.
    cases.push_back({"no XM, header size beyond the end", Bytes(100, 'x'), kCorrupted});
    {
        Bytes b = plain;
        // 60 + 0xffffffff does not fit in 32 bits. Kept to 32 bits it would come to 59, within the
        // file, yet the case is still expected to be refused as corrupted.
        put32(b, 60, 0xFFFFFFFF);
        cases.push_back({"header size 0xffffffff", b, kCorrupted});
    }
    {
        Module m = without_blocks();
        // The version is wrong as well. The identification is checked first, so that is the one
        // reported.
        m.id = "Extended module: ";
        m.version = 0x0103;
        cases.push_back({"identification differs in case, before version", write_xm(m), kNotXM});
    }
    {
        Module m = without_blocks();
        m.id = "Extended Module:_";
        // Only the last character differs: '_' where a blank belongs.
        cases.push_back({"identification without its blank", write_xm(m), kNotXM});
    }
    {
        Module m = without_blocks();
        m.version = 0x0103;
        cases.push_back({"version 0x0103", write_xm(m), kWrongVersion});
        // The stored bytes of 0x0104 in reverse order.
        m.version = 0x0401;
        cases.push_back({"version bytes swapped", write_xm(m), kWrongVersion});
        m.version = 0x0103;
        // A header length of 19 is too short as well, but the version check wins.
        m.header_size = 19;
        cases.push_back({"version before header length", write_xm(m), kWrongVersion});
    }
    // The fixed fields run to offset 80, so H must be at least 20. With 19, 60 + 19 reaches only
    // 79.
    for (std::uint32_t h : {4u, 12u, 19u}) {
        Module m = without_blocks();
        m.header_size = h;
        cases.push_back({"header size " + std::to_string(h) + " ends before offset 80", write_xm(m), kCorrupted});
    }
    {
        Module m = without_blocks();
        m.order = {0, 2, 1};
        // The order table starts at offset 80, so three entries need H of at least 23. With 22 the
        // last entry is one byte outside the header.
        m.header_size = 22;
        cases.push_back({"order table one byte beyond the header", write_xm(m), kCorrupted});
        m.header_size = 276;
        // 257 is 0x0101. Read whole, it needs 80 + 257 = 337 bytes, one more than 60 + 276. A
        // length read from its low byte alone would need just one entry.
        m.song_length = 257;
        cases.push_back({"song length read with its high byte", write_xm(m), kCorrupted});
    }

    {
        Module m = without_blocks();
        // One pattern is announced but no block bytes follow.
        m.pattern_count = 1;
        cases.push_back({"no bytes at the pattern", write_xm(m), kBadPattern});
        // Eight bytes are one short of the 9-byte pattern header.
        m.trailer = {9, 0, 0, 0, 0, 0, 0, 0};
        cases.push_back({"8 bytes at the pattern", write_xm(m), kBadPattern});
    }
    {
        Module m;
        m.patterns = {raw_pattern(0, {}, 8, 0)};
        // A header length of 8 is below the 9 bytes of fixed pattern fields.
        cases.push_back({"L 8 with P 0", write_xm(m), kBadPattern});
        m.patterns = {raw_pattern(0, {}, 6, 3)};
        // The packed size sits at offset 7 of the block (see the L + P case below), so a header of
        // 6 bytes stops before the 16-bit row count that comes just ahead of it.
        cases.push_back({"L 6 leaves the row count outside the header", write_xm(m), kBadPattern});
    }
    {
        Module m;
        // The packed size is one more than the cell bytes that follow, so the block would run one
        // byte past the end of the file.
        m.patterns[0].packed_size = 129;  // 128 bytes of cells follow
        cases.push_back({"block one byte beyond the end", write_xm(m), kBadPattern});
    }
    {
        Module m;
        m.patterns = {raw_pattern(0, {})};
        m.trailer = Bytes(16, 0x80);
        Bytes b = write_xm(m);
        // L is 0xffffffff and P is 10. Their sum, 0x100000009, keeps only 9 in 32 bits, which
        // would point inside the 16 trailing bytes.
        put32(b, kFirstBlock, 0xFFFFFFFF);
        put16(b, kFirstBlock + 7, 10);
        cases.push_back({"L + P beyond 32 bits", b, kBadPattern});
    }
    {
        // Bytes that would make whole cells follow each block, so a decoder
        // that read past its block would find something there.
        Module m;
        // Each 0x80 byte is one whole empty cell, so an overrun into the trailer would decode
        // without error. These cases must therefore be caught at the block's own end.
        m.trailer = Bytes(64, 0x80);
        m.patterns = {raw_pattern(1, {0x81, 0x30})};
        cases.push_back({"second cell beyond the block", write_xm(m), kBadPattern});
        // The second cell starts with 0x31, without bit 7, so it is an unpacked cell of five
        // bytes, but only two are left.
        m.patterns = {raw_pattern(1, {0x80, 0x31, 0x01})};
        cases.push_back({"unpacked cell cut short", write_xm(m), kBadPattern});
        // 0x83 asks for a note and an instrument byte, and only the note byte is there.
        m.patterns = {raw_pattern(1, {0x80, 0x83, 0x31})};
        cases.push_back({"packed cell's fields cut short", write_xm(m), kBadPattern});
        m.patterns = {raw_pattern(64, Bytes(64, 0x80))};
        cases.push_back({"fewer bytes than cells", write_xm(m), kBadPattern});
        m.patterns = {raw_pattern(1, {0x81, 0x30}), raw_pattern(1, {0x81})};
        cases.push_back({"second pattern cut short", write_xm(m), kBadPattern});
    }
    {
        Module m;
        // The pattern is broken and the announced instrument is missing too. Patterns are checked
        // first, so the pattern error is reported.
        m.patterns[0].packed_size = 129;
        m.instrument_count = 1;
        cases.push_back({"pattern checked before instrument", write_xm(m), kBadPattern});
    }

    {
        Module m = without_blocks();
        m.instrument_count = 1;
        cases.push_back({"no bytes at the instrument", write_xm(m), kBadInstrument});
        // Twenty-eight bytes are one short of the smallest instrument block, 29 bytes (see
        // TwentyNineZeroBytesAreAnInstrument).
        m.trailer = Bytes(28, 0);
        cases.push_back({"28 bytes at the instrument", write_xm(m), kBadInstrument});
    }
    {
        Module m = without_blocks();
        m.instruments = {instrument({}, 263)};
        // An instrument without samples still takes its whole size S, here 263 bytes. Cutting the
        // last byte is refused even though the 29 fixed bytes are present.
        cases.push_back({"no samples, S bytes beyond the end", without_last(write_xm(m), 1), kBadInstrument});
        m.instruments = {instrument({{}})};
        // The sample has no data, so the missing byte belongs to its 40-byte sample header.
        cases.push_back({"sample header cut short", without_last(write_xm(m), 1), kBadInstrument});
        m.instruments = {instrument({Bytes(10, 1)})};
        cases.push_back({"sample data beyond the end", without_last(write_xm(m), 1), kBadInstrument});
        m.instruments = {instrument({Bytes(10, 1), Bytes(10, 2)})};
        // Three samples are announced, but only two headers are written, so the third header would
        // have to come from past the end.
        m.instruments[0].sample_count = 3;
        cases.push_back({"more samples than headers", write_xm(m), kBadInstrument});
    }
    {
        Module m = without_blocks();
        m.instruments = {instrument({{}, {}})};
        // Together the two lengths are 2^32, which would wrap to 0 in 32 bits and fit within the
        // 64 trailing zero bytes.
        m.instruments[0].samples[0].length = 0x80000000;
        m.instruments[0].samples[1].length = 0x80000000;
        m.trailer = Bytes(64, 0);
        cases.push_back({"sample lengths beyond 32 bits", write_xm(m), kBadInstrument});
    }
    // An instrument size of 0xffffffff is refused whether or not samples follow, even with 64 more
    // bytes after the block.
    for (bool with_sample : {false, true}) {
        Module m = without_blocks();
        m.instruments = {with_sample ? instrument({{1, 2, 3, 4}}) : instrument({})};
        m.trailer = Bytes(64, 0);
        Bytes b = write_xm(m);
        put32(b, kFirstBlock, 0xFFFFFFFF);
        cases.push_back({std::string("S of 0xffffffff ") + (with_sample ? "with" : "without") + " samples", b,
                         kBadInstrument});
    }
    return cases;
}

TEST(Parse, RefusesDamagedDataWithTheFirstFailingCheck) {
    for (const Refusal& c : refusals()) {
        SCOPED_TRACE(c.name);
        const auto parsed = XModule::parse(c.bytes);
        // ASSERT ends the whole test at the first case that parses, so the cases after it are not
        // run.
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error().why, c.why);
    }
}

// A 20-byte header is the smallest that is accepted. With 23, the three order entries fill it
// exactly, since 80 + 3 = 83 = 60 + 23.
TEST(Parse, AcceptsTheSmallestHeaders) {
    // 60 + H bytes and nothing else: the fields up to offset 80 and an order
    // table as long as the song, no more.
    struct Case {
        std::uint32_t header_size;
        Bytes order;
    };
    for (const Case& c : {Case{20, {}}, Case{23, {0, 2, 1}}}) {
        Module m = without_blocks();
        m.header_size = c.header_size;
        m.order = c.order;
        const Bytes bytes = write_xm(m);
        const XModule module = parse_module(bytes);
        // With no blocks, the kept header is the whole file.
        EXPECT_EQ(module.header, bytes);
        EXPECT_EQ(module.sequence(), c.order);
        EXPECT_TRUE(module.patterns.empty());
        EXPECT_TRUE(module.instruments.empty());
    }
}

TEST(Parse, HeaderQueriesReadTheLowBytes) {
    Module m = without_blocks();
    // Each 16-bit field gets a nonzero high byte. The queries below use only the low byte: 0x0102
    // channels gives 2, and 0x0203 tempo gives 3.
    m.channels = 0x0102;
    m.tempo = 0x0203;
    m.bpm = 0x0105;
    m.restart = 0x0102;  // a 16-bit position, read whole
    // 0x0100 reads as 0 patterns, so no pattern block is expected and the instrument block starts
    // at kFirstBlock. 0x0101 instruments reads as 1.
    m.pattern_count = 0x0100;
    m.instruments = {instrument({})};
    m.instrument_count = 0x0101;
    const Bytes bytes = write_xm(m);
    const XModule module = parse_module(bytes);
    EXPECT_EQ(module.header, Bytes(bytes.begin(), bytes.begin() + kFirstBlock));
    EXPECT_EQ(module.channel_count(), 2);
    EXPECT_EQ(module.pattern_count(), 0);
    EXPECT_EQ(module.instrument_count(), 1);
    EXPECT_EQ(module.default_tempo(), 3);
    EXPECT_EQ(module.default_bpm(), 5);
    EXPECT_EQ(module.restart_position(), 0x0102);
    EXPECT_TRUE(module.patterns.empty());
    EXPECT_EQ(module.instruments.size(), 1u);
}

TEST(Parse, SequenceIsTheOrderTableAsLongAsTheSong) {
    struct Case {
        Bytes order;
        std::uint32_t header_size;
    };
    // The entries are i * 7 cut to a byte. Three hundred of them need H of at least 320 (80 + 300
    // = 60 + 320), and 400 is used.
    Bytes long_song(300);
    for (std::size_t i = 0; i < long_song.size(); ++i) long_song[i] = static_cast<std::uint8_t>(i * 7);
    // Entries are copied as stored, whether or not such a pattern exists.
    for (const Case& c : {Case{{}, 276}, Case{{0, 2, 1}, 276}, Case{Bytes(256, 0xFE), 276}, Case{long_song, 400}}) {
        SCOPED_TRACE(c.order.size());
        Module m = without_blocks();
        m.order = c.order;
        m.header_size = c.header_size;
        EXPECT_EQ(parse_module(write_xm(m)).sequence(), c.order);
    }
}

TEST(Parse, PatternShapes) {
    struct Case {
        std::string name;
        std::uint16_t channels;
        Pattern pattern;
        std::size_t tracks, rows, header_length;
    };
    Pattern long_header;
    long_header.rows = 4;
    long_header.header_length = 12;
    long_header.at(0, 0, note(0x31));
    // The stored row count comes back whole from row_count(), but the tracks get only its low
    // byte. So 256 gives 0 rows, and 0x140 gives 0x40 = 64 rows, 128 cells on two channels, each
    // one 0x80 byte. The channel count is cut the same way, so 0x103 gives 3 tracks.
    const std::vector<Case> cases{
        {"row count 256 is read as 0", 2, raw_pattern(256, {}), 2, 0, 9},
        {"row count 0x140 gives 64 rows", 2, raw_pattern(0x140, Bytes(128, 0x80)), 2, 64, 9},
        {"L 9, P 0, no rows", 2, raw_pattern(0, {}, 9, 0), 2, 0, 9},
        {"channel count 0 gives no tracks", 0, raw_pattern(64, {}), 0, 0, 9},
        {"channel count 0x103 gives 3 tracks", 0x103, raw_pattern(1, {0x80, 0x80, 0x80}), 3, 1, 9},
        {"P 0 is an empty pattern", 4, raw_pattern(64, {}), 4, 64, 9},
        {"header longer than 9 bytes", 2, long_header, 2, 4, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module m;
        m.channels = c.channels;
        // A second pattern after it shows where the first one ended.
        Pattern after;
        after.rows = 2;
        after.at(1, 0, note(0x42));
        m.patterns = {c.pattern, after};
        const XModule module = parse_module(write_xm(m));
        ASSERT_EQ(module.patterns.size(), 2u);
        const xm::XMPattern& p = module.patterns[0];
        EXPECT_EQ(p.header.size(), c.header_length);
        EXPECT_EQ(p.row_count(), c.pattern.rows);
        ASSERT_EQ(p.tracks.size(), c.tracks);
        for (const xm::XMTrack& t : p.tracks) {
            EXPECT_EQ(t.rows(), c.rows);
            for (std::size_t r = 0; r < c.rows; ++r) {
                // The only entry: the note in row 0 of channel 0, where a case has one.
                xm::XMCell expected;
                // Every other cell must equal a default XMCell, with all five entries empty.
                if (&t == &p.tracks[0] && r == 0 && c.pattern.cells.count({0, 0}) != 0) expected.note = 0x31;
                EXPECT_EQ(t.cell(r), expected) << "row " << r;
            }
        }
        // With no channels the second pattern has no tracks either, so it has nothing to check.
        if (c.tracks > 0) {
            EXPECT_EQ(module.patterns[1].tracks[0].cell(1).note, std::optional<std::uint8_t>(0x42));
        }
    }
}

TEST(Parse, IgnoresBytesLeftInABlockAndAfterTheLastBlock) {
    Module m;
    // In pattern 0, one row of two cells uses the first three bytes. The note 0x32 and the byte
    // 0x33 left in its block are skipped, and pattern 1 starts right after that block's packed
    // size.
    m.patterns = {raw_pattern(1, {0x81, 0x31, 0x80, 0x81, 0x32, 0x33}), raw_pattern(1, {0x80, 0x81, 0x34})};
    // Bytes after the last block are not read.
    m.trailer = {0xFF, 0x00, 0x17};
    const XModule module = parse_module(write_xm(m));
    ASSERT_EQ(module.patterns.size(), 2u);
    EXPECT_EQ(module.patterns[0].tracks[0].cell(0).note, std::optional<std::uint8_t>(0x31));
    EXPECT_FALSE(module.patterns[0].tracks[1].cell(0).note);
    EXPECT_EQ(module.patterns[1].tracks[1].cell(0).note, std::optional<std::uint8_t>(0x34));
}

TEST(Parse, DecodesPackedAndUnpackedCells) {
    using Entries = std::array<std::optional<std::uint8_t>, 5>;
    // An empty optional stands for a field the cell leaves out.
    const std::optional<std::uint8_t> _;
    struct Case {
        std::string name;
        Bytes cell;
        Entries entries;  // note, instrument, volume, effect, parameter
    };
    // With bit 7 set, the first byte is a mask. Bits 0 to 4 select, in that order, note,
    // instrument, volume, effect and parameter, and bits 5 and 6 are ignored. Without bit 7, the
    // byte is the note of an unpacked cell of five bytes.
    const std::vector<Case> cases{
        {"0x80: nothing", {0x80}, {_, _, _, _, _}},
        {"0x81: note", {0x81, 0x31}, {0x31, _, _, _, _}},
        {"0x82: instrument", {0x82, 0x02}, {_, 0x02, _, _, _}},
        {"0x84: volume", {0x84, 0x40}, {_, _, 0x40, _, _}},
        {"0x88: effect", {0x88, 0x0F}, {_, _, _, 0x0F, _}},
        {"0x90: parameter", {0x90, 0x7D}, {_, _, _, _, 0x7D}},
        {"0x95: fields in bit order", {0x95, 0x31, 0x40, 0x06}, {0x31, _, 0x40, _, 0x06}},
        {"0x9f: all five", {0x9F, 0x31, 0x02, 0x40, 0x0F, 0x06}, {0x31, 0x02, 0x40, 0x0F, 0x06}},
        {"present zeros", {0x9F, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"field bytes with bit 7 set", {0x83, 0x80, 0x9F}, {0x80, 0x9F, _, _, _}},
        {"0xe1 is 0x81", {0xE1, 0x31}, {0x31, _, _, _, _}},
        {"0xa0 is 0x80", {0xA0}, {_, _, _, _, _}},
        {"0xff is 0x9f", {0xFF, 1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        {"unpacked zeros", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {"unpacked", {0x31, 0x02, 0x40, 0x0F, 0x06}, {0x31, 0x02, 0x40, 0x0F, 0x06}},
        {"unpacked with high bytes", {0x7F, 0xFF, 0x80, 0x81, 0xFF}, {0x7F, 0xFF, 0x80, 0x81, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cell under test in row 0 of channel 0; a note in the cell after
        // it shows that the cell took exactly its own bytes.
        Bytes data = c.cell;
        // This second cell becomes row 1 of the same channel.
        data.insert(data.end(), {0x81, 0x42});
        Module m;
        m.channels = 1;
        m.patterns = {raw_pattern(2, data)};
        const XModule module = parse_module(write_xm(m));
        ASSERT_EQ(module.patterns.size(), 1u);
        const xm::XMTrack& t = module.patterns[0].tracks.at(0);
        const xm::XMCell cell = t.cell(0);
        const Entries got{cell.note, cell.instrument, cell.volume, cell.effect, cell.effect_param};
        EXPECT_EQ(got, c.entries);
        EXPECT_EQ(t.cell(1).note, std::optional<std::uint8_t>(0x42));
    }
}

TEST(Parse, CellsComeRowByRowAndChannelByChannel) {
    Module m;
    m.channels = 3;
    // The fourth cell, 4 followed by four zeros, is unpacked. It is row 1, channel 0, with note 4
    // and four present zero fields.
    m.patterns = {raw_pattern(2, {0x81, 1, 0x81, 2, 0x81, 3, 4, 0, 0, 0, 0, 0x81, 5, 0x81, 6})};
    const XModule module = parse_module(write_xm(m));
    ASSERT_EQ(module.patterns.size(), 1u);
    const auto& tracks = module.patterns[0].tracks;
    ASSERT_EQ(tracks.size(), 3u);
    for (std::size_t row = 0; row < 2; ++row) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            // Cells are stored row by row, so row r, channel c is cell r * 3 + c, holding note r *
            // 3 + c + 1.
            EXPECT_EQ(tracks[channel].cell(row).note, std::optional<std::uint8_t>(row * 3 + channel + 1))
                << "row " << row << ", channel " << channel;
        }
    }
}

TEST(Parse, InstrumentWithSamplesKeepsHeadersAndData) {
    Module m = without_blocks();
    Bytes ten(10), twenty(20);
    for (std::size_t i = 0; i < 10; ++i) ten[i] = static_cast<std::uint8_t>(i + 1);
    for (std::size_t i = 0; i < 20; ++i) twenty[i] = static_cast<std::uint8_t>(0x80 + i);
    // The first instrument has a 263-byte header and two samples. The second instrument's size of
    // 40 makes its header 40 bytes.
    m.instruments = {instrument({ten, twenty}, 263), instrument({{0x55}}, 40)};
    const Bytes bytes = write_xm(m);
    const XModule module = parse_module(bytes);
    ASSERT_EQ(module.instruments.size(), 2u);

    const xm::XMInstrument& first = module.instruments[0];
    // Bytes of the file counted from the start of the first instrument block.
    const auto at = [&](std::size_t offset, std::size_t count) {
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(kFirstBlock + offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(kFirstBlock + offset + count));
    };
    // After the instrument header come all the 40-byte sample headers, then each sample's data in
    // turn. So the first data starts at 263 + 80 and the second at 263 + 90.
    EXPECT_EQ(first.header, at(0, 263));
    ASSERT_EQ(first.samples.size(), 2u);
    EXPECT_EQ(first.samples[0].header, at(263, 40));
    EXPECT_EQ(first.samples[1].header, at(263 + 40, 40));
    EXPECT_EQ(first.samples[0].data, ten);     // from S + 80
    EXPECT_EQ(first.samples[1].data, twenty);  // from S + 90
    EXPECT_EQ(at(263 + 80, 10), ten);

    const xm::XMInstrument& second = module.instruments[1];
    EXPECT_EQ(second.header.size(), 40u);
    ASSERT_EQ(second.samples.size(), 1u);
    EXPECT_EQ(second.samples[0].data, Bytes{0x55});
}

TEST(Parse, SampleSettingsComeFromTheSampleHeader) {
    Module m = without_blocks();
    m.instruments = {instrument({Bytes(12, 1)}, 263)};
    Bytes bytes = write_xm(m);
    // Offsets within the first 40-byte sample header.
    const std::size_t header = kFirstBlock + 263;
    put32(bytes, header + 4, 2);   // loop start
    put32(bytes, header + 8, 10);  // loop length
    bytes[header + 12] = 48;       // volume
    bytes[header + 13] = 0xF0;     // finetune -16
    bytes[header + 14] = 0x12;     // ping-pong loop, 16-bit frames
    bytes[header + 15] = 0x20;     // panning
    bytes[header + 16] = 0xF4;     // relative note -12
    const XModule module = parse_module(bytes);
    ASSERT_EQ(module.instruments.size(), 1u);
    ASSERT_EQ(module.instruments[0].samples.size(), 1u);
    // The settings come in the order loop start, loop length, volume, finetune, type and relative
    // note. Finetune and relative note are signed bytes, so 0xF0 is -16 and 0xF4 is -12. Panning
    // is not among them.
    EXPECT_EQ(module.instruments[0].samples[0].settings(), (xm::XMSampleSettings{2, 10, 48, -16, 0x12, -12}));
}

TEST(Parse, InstrumentWithoutSamplesIsSBytesLongAtLeast29) {
    struct Case {
        std::uint32_t size;
        std::uint16_t sample_count;
    };
    // Sizes as trackers store them, sizes below the fixed fields, and a
    // sample count whose low byte is 0.
    for (const Case& c : {Case{29, 0}, Case{33, 0}, Case{263, 0}, Case{10, 0}, Case{0, 0}, Case{263, 0x0100}}) {
        SCOPED_TRACE(c.size);
        Module m = without_blocks();
        m.instruments = {instrument({}, c.size), instrument({{7, 8, 9}})};
        m.instruments[0].sample_count = c.sample_count;
        const Bytes bytes = write_xm(m);
        const XModule module = parse_module(bytes);
        ASSERT_EQ(module.instruments.size(), 2u);
        EXPECT_EQ(module.instruments[0].header,
                  Bytes(bytes.begin() + kFirstBlock, bytes.begin() + kFirstBlock + 29));
        EXPECT_TRUE(module.instruments[0].samples.empty());
        ASSERT_EQ(module.instruments[1].samples.size(), 1u);
        EXPECT_EQ(module.instruments[1].samples[0].data, (Bytes{7, 8, 9}));
    }
}

TEST(Parse, TwentyNineZeroBytesAreAnInstrument) {
    Module m = without_blocks();
    // Twenty-nine zero bytes hold a size of 0 and a sample count of 0, so the block is one
    // instrument of 29 bytes with no samples.
    m.instrument_count = 1;
    m.trailer = Bytes(29, 0);
    const XModule module = parse_module(write_xm(m));
    ASSERT_EQ(module.instruments.size(), 1u);
    EXPECT_EQ(module.instruments[0].header, Bytes(29, 0));
}

}  // namespace
