// The converter's four files, assembled by the real ACME assembler behind a
// stand-in player, must assemble cleanly, match the size report byte for
// byte, and play back, as the player reads them, exactly what the module
// says row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <xmreader/xmreader.h>

#include "acme.h"
#include "module_model.h"
#include "musicdata/waveforms.h"
#include "random_songs.h"
#include "run_varnel.h"
#include "stream_decoder.h"

namespace acmetest {
namespace {

using xmtest::Cell;
using xmtest::Module;
using xmtest::note;
using xmtest::Pattern;
using xmtest::RunOutput;
using xmtest::TempDir;

std::string hex(unsigned v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

std::string label_of(std::size_t pattern) { return "ptn" + hex(static_cast<unsigned>(pattern + 1)); }

struct Figures {
    std::uint64_t patterns = 0, sequence = 0, instruments = 0, note_div = 0, total = 0;
};

// The number after a "label:" line of the size report.
std::optional<std::uint64_t> figure(const std::string& report, const std::string& label) {
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(label, 0) == 0) return std::strtoull(line.c_str() + label.size(), nullptr, 10);
    }
    return std::nullopt;
}

std::optional<Figures> read_report(const std::string& report) {
    const auto patterns = figure(report, "patterns:");
    const auto sequence = figure(report, "sequence:");
    const auto instruments = figure(report, "instruments:");
    const auto note_div = figure(report, "note_div:");
    const auto total = figure(report, "total:");
    if (!patterns || !sequence || !instruments || !note_div || !total) return std::nullopt;
    return Figures{*patterns, *sequence, *instruments, *note_div, *total};
}

// The used patterns, in the order their blocks are laid out; those that the
// file doesn't store come after the others.
std::vector<std::size_t> used_patterns(const xm::XModule& module) {
    std::vector<std::size_t> used;
    const xm::Bytes order = module.sequence();
    for (std::size_t p = 0; p < 256; ++p) {
        if (std::find(order.begin(), order.end(), p) != order.end()) used.push_back(p);
    }
    return used;
}

std::uint8_t image_byte(const Assembly& a, std::uint32_t address) {
    if (address < kImageStart || address - kImageStart >= a.image.size()) {
        ADD_FAILURE() << "address $" << hex(address) << " outside the image";
        return 0;
    }
    return a.image[address - kImageStart];
}

// def.h numbers the waveforms the song uses 0, 1, 2, ... in table order; the
// player keeps code only for those, which the "instruments:" figure counts.
void check_waveform_symbols(const Assembly& a, const xm::XModule& module, const std::vector<std::size_t>& used,
                            const Figures& report) {
    constexpr std::size_t kCount = varnel::kWaveforms.size();
    bool in_song[kCount] = {true};
    for (std::size_t p : used) {
        if (p >= module.patterns.size()) continue;  // empty
        for (unsigned c = 0; c < 2; ++c) {
            const xm::XMTrack& track = module.patterns[p].tracks.at(c);
            for (std::size_t r = 0; r < track.rows(); ++r) {
                const unsigned k = track.cell(r).instrument.value_or(0);
                if (k >= 1 && k <= kCount) in_song[k - 1] = true;
            }
        }
    }
    unsigned rank = 0;
    std::uint64_t code = 0;
    for (std::size_t w = 0; w < kCount; ++w) {
        const std::string symbol(varnel::kWaveforms[w].symbol);
        EXPECT_EQ(a.defines(symbol), in_song[w]) << symbol;
        if (!a.defines(symbol)) continue;
        EXPECT_EQ(a.symbol(symbol), rank++) << symbol;
        code += varnel::kWaveforms[w].player_bytes;
    }
    EXPECT_EQ(code, report.instruments) << "player code for the waveforms in def.h";
}

void check_sizes(const Assembly& a, const std::vector<std::size_t>& used, const Figures& report) {
    const std::uint32_t first = a.symbol(label_of(used.front()));
    const std::uint32_t table_hi = a.symbol("note_table_hi");
    const std::uint32_t table_lo = a.symbol("note_table_lo");
    const std::uint32_t image_end = kImageStart + static_cast<std::uint32_t>(a.image.size());
    EXPECT_EQ(a.symbol("sequence"), kImageStart + kPlayerBytes);
    EXPECT_EQ(first - a.symbol("sequence"), report.sequence) << "sequence to " << label_of(used.front());
    EXPECT_EQ(a.symbol("ptnEnd") - first, report.patterns) << label_of(used.front()) << " to ptnEnd";
    EXPECT_EQ(a.symbol("ptnEnd"), table_hi) << "the note tables follow the stream";
    EXPECT_EQ(image_end - table_lo, table_lo - table_hi) << "note_table_hi and note_table_lo differ in length";
    EXPECT_EQ(image_end - table_hi, report.note_div) << "the two note tables";
    EXPECT_EQ(a.image.size(), report.total - report.instruments) << "the whole image";
}

// The player finds pattern s (1 to n) through entry s - 1 of the low-byte
// table and the nibble of byte s >> 1 of the packed table: high for odd s,
// low for even s. Entry n of the low-byte table holds ptnEnd's low byte.
void check_lookup(const Assembly& a, const std::vector<std::size_t>& used) {
    const std::uint32_t lo = a.symbol("pattern_lookup_lo");
    const std::uint32_t hi = a.symbol("pattern_lookup_hi");
    for (unsigned s = 1; s <= used.size(); ++s) {
        const std::uint8_t packed = image_byte(a, hi + (s >> 1));
        const unsigned bits8to11 = (s & 1) ? packed >> 4 : packed & 0x0f;
        const unsigned read_back = bits8to11 << 8 | image_byte(a, lo + s - 1);
        EXPECT_EQ(read_back, a.symbol(label_of(used[s - 1])) & 0xfff)
            << "sequence number " << s << " (" << label_of(used[s - 1]) << ")";
    }
    EXPECT_EQ(image_byte(a, lo + static_cast<std::uint32_t>(used.size())), a.symbol("ptnEnd") & 0xff)
        << "low byte of ptnEnd";
    EXPECT_EQ(image_byte(a, hi) & 0x0f, 0) << "the low half of the first packed byte";
}

// What each channel plays, tick by tick.
void check_sounds(const Playback& played, const xm::XModule& module, double rate) {
    const std::vector<ExpectedTick> expected = expected_song(module, rate);
    const std::size_t common = std::min(expected.size(), played.ticks.size());
    for (std::size_t t = 0; t < common; ++t) {
        const ExpectedTick& e = expected[t];
        if (played.ticks[t] == e.tick) continue;
        ADD_FAILURE() << "tick " << t << " (order position " << e.order_position << ", pattern " << e.pattern
                      << ", row " << e.row << "):\n  module: " << e.tick << "\n  player: " << played.ticks[t];
        return;
    }
    EXPECT_EQ(played.ticks.size(), expected.size()) << "ticks in the song";
}

// Where events begin and which channels get entries: a re-struck note or an
// event split for nothing sounds the same tick by tick but not on the chip.
void check_events(const Playback& played, const xm::XModule& module) {
    const std::vector<ExpectedEvent> expected = expected_events(module);
    const std::size_t common = std::min(expected.size(), played.events.size());
    for (std::size_t i = 0; i < common; ++i) {
        const ExpectedEvent& e = expected[i];
        const PlayedEvent& p = played.events[i];
        if (p.ticks == e.ticks && p.entry[0] == e.entry[0] && p.entry[1] == e.entry[1]) continue;
        ADD_FAILURE() << "event " << i << " (order position " << e.order_position << ", pattern " << e.pattern
                      << ", from row " << e.first_row << "):\n  module: " << e.ticks << " ticks, entries ch1 "
                      << e.entry[0] << " ch2 " << e.entry[1] << "\n  player: " << p.ticks << " ticks, entries ch1 "
                      << p.entry[0] << " ch2 " << p.entry[1];
        return;
    }
    EXPECT_EQ(played.events.size(), expected.size()) << "events in the song";
}

void check_playback(const Assembly& a, const xm::XModule& module, const std::vector<std::size_t>& used, double rate) {
    const Playback played = play(a);
    ASSERT_EQ(played.error, "") << "the player could not read the image";

    // Each sequence entry plays its pattern's block from its label to the
    // next label (ptnEnd after the last).
    const xm::Bytes order = module.sequence();
    ASSERT_EQ(played.patterns.size(), order.size()) << "sequence entries played";
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto at = std::find(used.begin(), used.end(), order[i]) - used.begin();
        const PatternVisit& visit = played.patterns[i];
        EXPECT_EQ(visit.sequence_number, at + 1) << "sequence entry " << i;
        EXPECT_EQ(visit.start, a.symbol(label_of(order[i]))) << "sequence entry " << i;
        const std::string next = static_cast<std::size_t>(at + 1) < used.size() ? label_of(used[at + 1]) : "ptnEnd";
        EXPECT_EQ(visit.end, a.symbol(next)) << "block " << label_of(order[i]) << " must end at " << next;
    }
    check_sounds(played, module, rate);
    check_events(played, module);
}

void check_assembly(const std::filesystem::path& acme, const TempDir& dir, const xm::XModule& module,
                    const Figures& report, const std::string& note_table, double rate) {
    SCOPED_TRACE(note_table);
    const Assembly a = assemble(acme, dir, note_table);
    ASSERT_EQ(a.status, 0) << a.messages;
    EXPECT_EQ(a.messages, "") << "acme printed warnings";
    const std::vector<std::size_t> used = used_patterns(module);
    ASSERT_FALSE(used.empty());
    for (const char* name : {"sequence", "pattern_lookup_lo", "pattern_lookup_hi", "ptnEnd", "note_table_hi",
                             "note_table_lo"}) {
        ASSERT_TRUE(a.defines(name)) << name;
    }
    for (std::size_t p : used) ASSERT_TRUE(a.defines(label_of(p))) << label_of(p);

    check_waveform_symbols(a, module, used, report);
    check_sizes(a, used, report);
    check_lookup(a, used);
    check_playback(a, module, used, rate);
}

// The song with varnel's own player: a 4 KB image with the reset and IRQ
// vectors at its end. The player (its core and the waveforms the song uses)
// takes more than the report counts for it; the song's own bytes after it are
// exactly what the report counts for the song. A song the report fits but the
// player doesn't is refused by the assembly, with a message of its own.
void check_cartridge(const std::filesystem::path& acme, const TempDir& dir, const Figures& report, bool pal) {
    SCOPED_TRACE(pal ? "cartridge, PAL" : "cartridge, NTSC");
    const Assembly a = assemble_cartridge(acme, dir, pal);
    if (a.status != 0 && a.messages.find("player and song take") != std::string::npos) {
        ASSERT_TRUE(a.image.empty()) << "an image written for a song that doesn't fit";
        return;
    }
    ASSERT_EQ(a.status, 0) << a.messages;
    EXPECT_EQ(a.messages, "") << "acme printed warnings";
    ASSERT_EQ(a.image.size(), 4096u);
    const std::uint32_t start = a.symbol("start");
    for (unsigned vector : {0xffcu, 0xffeu}) {
        EXPECT_EQ(a.image[vector] | a.image[vector + 1] << 8, start) << "vector at $f" << hex(vector);
    }
    EXPECT_EQ(a.symbol("image_bytes") - (a.symbol("player_end") - kImageStart),
              report.patterns + report.sequence + report.note_div);
}

enum class Outcome { checked, block_too_long };

Outcome round_trip(const std::filesystem::path& acme, const xmtest::Bytes& song) {
    TempDir dir;
    dir.write("music.xm", song);
    const RunOutput run = xmtest::run_varnel(dir, {});
    if (run.status == 101 && run.err.find("Maximum length exceeded") != std::string::npos) {
        return Outcome::block_too_long;
    }
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    if (run.status != 0) return Outcome::checked;
    const std::optional<Figures> report = read_report(run.out);
    EXPECT_TRUE(report) << "no size report in:\n" << run.out;
    if (!report) return Outcome::checked;

    auto module = xm::XModule::parse(song);
    EXPECT_TRUE(module) << module.error().why;
    if (!module) return Outcome::checked;
    check_assembly(acme, dir, module.value(), *report, "note_table_pal.h", kPalRate);
    check_assembly(acme, dir, module.value(), *report, "note_table_ntsc.h", kNtscRate);
    if (run.out.find("\nSuccess, ") != std::string::npos) {
        check_cartridge(acme, dir, *report, true);
        check_cartridge(acme, dir, *report, false);
    }
    return Outcome::checked;
}

using AcmeRoundTrip = WithAcme;

Cell only_volume(std::uint8_t volume) { return Cell{std::nullopt, std::nullopt, volume, std::nullopt, std::nullopt}; }
Cell only_instrument(std::uint8_t k) { return Cell{std::nullopt, k, std::nullopt, std::nullopt, std::nullopt}; }
Cell effect(std::uint8_t e, std::optional<std::uint8_t> param) { return Cell{std::nullopt, std::nullopt, std::nullopt, e, param}; }
Cell unpacked_empty() {
    Cell c;
    c.unpacked = true;  // note 0, instrument 0, volume 0, effect 0 present
    return c;
}

struct NamedSong {
    const char* name;
    Module song;
};

std::vector<NamedSong> hand_made_songs() {
    std::vector<NamedSong> songs;

    Module worked;
    worked.patterns[0].rows = 8;
    worked.patterns[0].at(0, 0, note(49, 1)).at(4, 0, note(53, 1, 0x30)).at(2, 1, note(34, 3));
    songs.push_back({"worked example", worked});

    Module held;
    held.patterns[0].at(0, 0, note(49, 1)).at(0, 1, note(61, 4, 0x20));
    songs.push_back({"notes held past the 63-tick limit", held});

    Module tempos;
    tempos.channels = 3;
    tempos.tempo = 5;
    tempos.patterns.assign(2, Pattern{});
    tempos.patterns[0].rows = 16;
    tempos.patterns[0]
        .at(0, 0, note(49, 1))
        .at(2, 0, xmtest::tempo(3))
        .at(5, 2, xmtest::tempo(31))
        .at(6, 0, xmtest::tempo(2))
        .at(6, 2, xmtest::tempo(9))           // the higher channel wins on one row
        .at(7, 1, note(30, 3))
        .at(9, 1, effect(0x0F, 0x7D))         // BPM, not ticks
        .at(10, 0, effect(0x0F, std::nullopt))
        .at(12, 2, xmtest::tempo(1))
        .at(13, 0, note(50, 1));
    tempos.patterns[1].rows = 4;  // no tempo of its own: the default again
    tempos.patterns[1].at(0, 0, note(51, 1)).at(2, 1, note(52, 1));
    tempos.order = {0, 1, 0};
    songs.push_back({"tempo changes", tempos});

    Module rests;
    rests.patterns[0].rows = 16;
    rests.patterns[0]
        .at(0, 0, note(49, 1, 0x50))
        .at(2, 0, note(97, 1))  // key-off
        .at(3, 0, unpacked_empty())
        .at(4, 0, note(50, 3, 0x10))  // volume 0
        .at(5, 0, only_volume(0x14))
        .at(6, 0, only_volume(0x15))
        .at(7, 0, note(52, 5))  // a note without volume is full volume
        .at(8, 0, only_volume(0x90))
        .at(9, 0, only_volume(0x30))
        .at(10, 0, only_instrument(6))  // now too high for POLY5_4
        .at(12, 0, only_instrument(0))
        .at(0, 1, note(60))
        .at(4, 1, note(96, 0))
        .at(8, 1, note(1, 7, 0x11))
        .at(11, 1, note(97));
    songs.push_back({"rests, key-offs and silent volumes", rests});

    Module octaves;
    octaves.tempo = 3;
    octaves.patterns[0].rows = 16;
    const std::pair<std::uint8_t, std::uint8_t> ch1[] = {{49, 2}, {61, 1}, {85, 2}, {93, 2}, {94, 2}, {82, 3},
                                                         {83, 3}, {69, 4}, {70, 5}, {22, 6}, {23, 7}, {96, 1}};
    for (int r = 0; r < 12; ++r) octaves.patterns[0].at(r, 0, note(ch1[r].first, ch1[r].second));
    octaves.patterns[0].at(0, 1, note(69, 5)).at(3, 1, note(22, 7)).at(6, 1, note(97, 2)).at(9, 1, note(1, 2));
    songs.push_back({"octave of instrument 2 and the range limits", octaves});

    Module ranks;
    ranks.patterns[0].rows = 8;
    ranks.patterns[0].at(0, 0, note(40, 2)).at(0, 1, note(10, 7)).at(4, 0, note(41, 7, 0x40)).at(4, 1, note(12, 2, 0x20));
    songs.push_back({"symbols ranked among the used waveforms", ranks});

    Module full_block;
    full_block.tempo = 1;
    full_block.patterns[0].rows = 51;  // 51 events of 5 bytes
    for (int r = 0; r < 51; ++r) {
        full_block.patterns[0].at(r, 0, note(static_cast<std::uint8_t>(1 + r), 1));
        full_block.patterns[0].at(r, 1, note(static_cast<std::uint8_t>(90 - r), 3 + r % 3));
    }
    songs.push_back({"a block of exactly 255 bytes", full_block});

    // Enough data to spread the labels over many 256-byte pages, with
    // sequence numbers above 15 and gaps in the labels.
    Module pages;
    pages.tempo = 2;
    pages.patterns.assign(20, Pattern{});
    for (int p = 0; p < 20; ++p) {
        pages.patterns[p].rows = 40;
        for (int r = 0; r < 40; ++r) {
            const auto n = static_cast<std::uint8_t>(10 + (r * 7 + p * 3) % 60);
            pages.patterns[p].at(r, r % 2, note(n, static_cast<std::uint8_t>(1 + (r + p) % 5)));
        }
    }
    pages.order = {19, 3, 5, 3, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 19, 4};
    songs.push_back({"seventeen patterns over many pages", pages});

    // FastTracker 2 saves songs whose order list names a pattern one past the
    // last it stores; they play it as 64 empty rows.
    Module unstored;
    unstored.tempo = 5;
    unstored.patterns.assign(2, Pattern{});
    unstored.patterns[0].rows = 4;
    unstored.patterns[0].at(0, 0, note(40, 3)).at(2, 1, note(41, 1));
    unstored.patterns[1].rows = 3;
    unstored.patterns[1].at(1, 0, note(42, 5)).at(1, 1, xmtest::tempo(3));
    unstored.order = {0, 2, 1, 4, 2};
    songs.push_back({"patterns the file doesn't store", unstored});

    Module pair;
    pair.patterns.assign(3, Pattern{});
    pair.patterns[0].rows = 1;
    pair.patterns[0].at(0, 0, note(30, 1));
    pair.patterns[2].rows = 2;
    pair.patterns[2].at(1, 1, note(31, 4));
    pair.order = {2, 0, 0, 2};
    songs.push_back({"two used patterns, one of a single row", pair});

    return songs;
}

TEST_F(AcmeRoundTrip, HandMadeSongs) {
    for (const NamedSong& named : hand_made_songs()) {
        SCOPED_TRACE(named.name);
        EXPECT_EQ(round_trip(acme, xmtest::write_xm(named.song)), Outcome::checked) << "a block came out longer than 255 bytes";
    }
}

// 300 seeds in four shards, which the test runner can run side by side.
class AcmeRandomSongs : public AcmeRoundTrip, public testing::WithParamInterface<unsigned> {};

TEST_P(AcmeRandomSongs, Seeded) {
    constexpr unsigned kSongs = 75;
    unsigned redrawn = 0;
    for (unsigned seed = GetParam(); seed < GetParam() + kSongs; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        Outcome outcome;
        do {
            outcome = round_trip(acme, xmtest::write_xm(random_song(random)));
            if (outcome == Outcome::block_too_long) ++redrawn;
        } while (outcome == Outcome::block_too_long);
        if (HasFailure()) return;  // one failing song says enough
    }
    // The generator must mostly stay within a block's limit, or the songs
    // that are checked lean towards the sparse ones.
    EXPECT_LT(redrawn, kSongs / 2);
}

INSTANTIATE_TEST_SUITE_P(FirstSeeds, AcmeRandomSongs, testing::Values(1u, 76u, 151u, 226u));

// The songs in the examples folder, and any further XM files named in
// VARNEL_ACME_SONGS (separated by colons), which lets the round trip be run
// on songs from elsewhere without building them into the tests.
std::vector<std::filesystem::path> song_files() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VARNEL_EXAMPLES_DIR)) {
        if (entry.path().extension() == ".xm") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    if (const char* more = std::getenv("VARNEL_ACME_SONGS")) {
        std::istringstream list(more);
        std::string path;
        while (std::getline(list, path, ':')) {
            if (!path.empty()) files.emplace_back(path);
        }
    }
    return files;
}

TEST_F(AcmeRoundTrip, SongFiles) {
    for (const std::filesystem::path& file : song_files()) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            ADD_FAILURE() << "can't read the song";
            continue;
        }
        const xmtest::Bytes song{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(round_trip(acme, song), Outcome::checked) << "a block came out longer than 255 bytes";
    }
}

}  // namespace
}  // namespace acmetest
