// Files cut short anywhere: every prefix of a valid module either parses to
// the same module (when only bytes after the last block are missing) or is
// refused with the message of the part of the file in which the cut falls.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "xm_writer.h"
#include "xmreader/xmreader.h"

using namespace xmtest;

namespace {

// Everything the parser keeps, as text, so that two modules compare whole.
std::string dump(const xm::XModule& module) {
    std::ostringstream out;
    auto bytes = [&](const auto& b) {
        out << b.size() << ':';
        for (std::uint8_t v : b) out << ' ' << int{v};
        out << '\n';
    };
    auto entry = [&](const std::optional<std::uint8_t>& e) { out << ' ' << (e ? std::to_string(*e) : "-"); };
    bytes(module.header);
    for (const xm::XMPattern& p : module.patterns) {
        out << "pattern\n";
        bytes(p.header);
        for (const xm::XMTrack& t : p.tracks) {
            out << t.rows() << ':';
            for (std::size_t r = 0; r < t.rows(); ++r) {
                const xm::XMCell c = t.cell(r);
                for (const auto* e : {&c.note, &c.instrument, &c.volume, &c.effect, &c.effect_param}) entry(*e);
            }
            out << '\n';
        }
    }
    for (const xm::XMInstrument& i : module.instruments) {
        out << "instrument\n";
        bytes(i.header);
        for (const xm::XMSample& s : i.samples) {
            bytes(s.header);
            bytes(s.data);
        }
    }
    return out.str();
}

struct Fixture {
    std::string name;
    Module module;
};

std::vector<Fixture> fixtures() {
    std::vector<Fixture> list;
    {
        // Four channels, three patterns: packed and unpacked cells, tempo
        // effects, a longer pattern header and bytes left over in a block.
        Module m;
        m.channels = 4;
        m.order = {0, 1, 2, 1};
        m.patterns.resize(3);
        m.patterns[0].rows = 6;
        m.patterns[0].at(0, 0, note(49, 1, 0x40)).at(2, 3, tempo(3)).at(5, 1, Cell{97, 7, 0x10, 0x0F, 0x7D, true});
        m.patterns[1].rows = 2;
        m.patterns[1].header_length = 13;
        m.patterns[1].at(1, 2, Cell{0, 0, 0, 0, 0, true});
        m.patterns[2].rows = 3;
        m.patterns[2].data = Bytes{0x81, 60, 0x80, 0x80, 0x80, 0x9F, 1, 2, 3, 4, 5, 0x80, 0x80, 0x80, 0x80, 0x80,
                                   0x80, 0xE1, 61, 0xAA, 0xBB};
        list.push_back({"patterns", m});
    }
    {
        // Instruments with two samples, without samples, with an empty
        // sample and a header longer than usual; bytes after the last block.
        Module m;
        m.patterns[0].rows = 2;
        m.patterns[0].at(1, 1, note(30, 2));
        m.instruments.resize(4);
        m.instruments[0].samples = {Sample{Bytes(10, 0x11), {}}, Sample{Bytes(20, 0x22), {}}};
        m.instruments[2].samples = {Sample{{}, {}}};
        m.instruments[3].size = 300;
        m.instruments[3].samples = {Sample{Bytes{1, 2, 3}, {}}};
        m.trailer = {0xDE, 0xAD};
        list.push_back({"instruments and samples", m});
    }
    {
        // The shortest header that holds every field, and no blocks.
        Module m;
        m.header_size = 23;
        m.order = {0, 2, 1};
        m.patterns.clear();
        list.push_back({"header only", m});
    }
    return list;
}

// Where a fixture's parts end: the module header, the pattern blocks and the
// instrument blocks.
struct Layout {
    std::size_t header_end, patterns_end, instruments_end;
};

Layout layout_of(Module m) {
    Layout layout{};
    m.trailer.clear();
    layout.instruments_end = write_xm(m).size();
    m.instruments.clear();
    layout.patterns_end = write_xm(m).size();
    layout.header_end = 60 + std::size_t{m.header_size};
    return layout;
}

TEST(Truncation, EveryPrefixParsesOrFailsWithTheMessageOfItsPart) {
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        const Bytes file = write_xm(fixture.module);
        const Layout layout = layout_of(fixture.module);
        auto whole = xm::XModule::parse(file);
        ASSERT_TRUE(whole.ok()) << whole.error().why;
        const std::string expected_module = dump(whole.value());

        for (std::size_t size = 0; size <= file.size(); ++size) {
            SCOPED_TRACE("first " + std::to_string(size) + " of " + std::to_string(file.size()) + " bytes");
            auto parsed = xm::XModule::parse(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
            if (size >= layout.instruments_end) {
                ASSERT_TRUE(parsed.ok()) << parsed.error().why;
                EXPECT_EQ(dump(parsed.value()), expected_module);
                continue;
            }
            ASSERT_FALSE(parsed.ok());
            const char* expected = size < layout.header_end     ? "Corrupted or invalid XM data."
                                   : size < layout.patterns_end ? "XM Pattern data corrupt or incomplete."
                                                                : "XM Instrument data corrupt or incomplete.";
            ASSERT_EQ(parsed.error().why, expected);
        }
    }
}

}  // namespace
