// Writes the fuzzers' seed corpus into a directory: small valid modules of
// the kinds the tests use, and a few damaged ones, so that fuzzing starts from
// every part of the format instead of from the identification text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "xm_writer.h"

using namespace xmtest;

namespace {

// Builds each seed as a name and a Module. main writes each one to name.xm, so the names must stay
// unique or a later seed replaces an earlier file.
std::vector<std::pair<std::string, Module>> seeds() {
    std::vector<std::pair<std::string, Module>> list;

    Module empty;
    empty.patterns[0].rows = 1;
    list.emplace_back("one_row", empty);

    Module song;
    song.patterns[0].rows = 8;
    song.patterns[0].at(0, 0, note(49, 1)).at(4, 0, note(53, 1, 0x30)).at(2, 1, note(34, 3));
    list.emplace_back("two_channels", song);

    Module tempos;
    tempos.channels = 4;
    tempos.order = {1, 0, 1, 2};
    tempos.patterns.resize(3);
    for (auto& p : tempos.patterns) p.rows = 16;
    tempos.patterns[0].at(0, 0, note(60, 2, 0x40)).at(3, 2, tempo(3)).at(3, 3, tempo(5)).at(8, 1, note(97, 7));
    tempos.patterns[1].at(0, 1, note(12, 5)).at(1, 1, Cell{1, 6, 0x20, 0x0F, 0x7D, true}).at(15, 0, tempo(1));
    tempos.patterns[2].at(0, 0, Cell{0, 0, 0, 0, 0, true}).at(5, 0, note(61, 4, 0x10)).at(6, 0, tempo(0));
    list.emplace_back("tempo_effects", tempos);

    // Starts from a copy of the two-channel song, so its pattern is unchanged; instruments[1] is
    // left as resize made it, with no samples assigned.
    Module samples = song;
    samples.instruments.resize(3);
    samples.instruments[0].samples = {Sample{Bytes(10, 0x11), {}}, Sample{Bytes(20, 0x22), {}}};
    samples.instruments[2].samples = {Sample{Bytes(4, 0x7F), {}}};
    list.emplace_back("instruments_and_samples", samples);

    Module notes;
    notes.patterns[0].rows = 64;
    // Alternates channels 0 and 1 by row: row 10, for example, goes to channel 0 with arguments 30
    // and 4.
    for (int r = 0; r < 64; ++r) notes.patterns[0].at(r, r % 2, note(static_cast<std::uint8_t>(r + 20), r % 7 + 1));
    list.emplace_back("many_notes", notes);

    Module one_channel;
    one_channel.channels = 1;
    list.emplace_back("one_channel", one_channel);

    Module bad_instrument = song;
    bad_instrument.patterns[0].at(1, 1, note(40, 9));
    list.emplace_back("instrument_out_of_range", bad_instrument);

    Module empty_pattern = song;
    // The added Pattern is default-built and then given packed_size 0. The order plays it second,
    // after pattern 0.
    empty_pattern.patterns.push_back(Pattern{});
    empty_pattern.patterns[1].packed_size = 0;
    empty_pattern.order = {0, 1};
    list.emplace_back("packed_size_zero", empty_pattern);
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Reports failure by throwing std::filesystem::filesystem_error; nothing here catches it.
    std::filesystem::create_directories(dir);
    for (const auto& [name, module] : seeds()) {
        const Bytes bytes = write_xm(module);
        std::ofstream out(dir / (name + ".xm"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed open also sets the stream's failbit, so this check catches it too. The first
        // failure stops the run with status 1, and files already written stay.
        if (!out) {
            std::fprintf(stderr, "make_seeds: can't write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
