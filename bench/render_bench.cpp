// varnel-rom --wav on a three-minute song: the render alone, in process
// (mono and stereo at 48000 Hz, and at the TIA's own rate), and the whole
// varnel-rom process, conversion and assembly included. Each reports the
// song's length against the time it took ("real_time_ratio": how many times
// faster than the song plays; under 3 seconds for three minutes is a ratio
// above 60). Needs acme.
//
// The song: 125 BPM, 6 ticks a row, 24 patterns of 64 rows (eight
// different ones) in which both channels strike a note every other row,
// every waveform in turn: 3:04.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "acme.h"
#include "cartridge.h"
#include "pending_file.h"
#include "player_sources.h"
#include "process.h"
#include "render.h"
#include "temp_folder.h"
#include "xm_song.h"

namespace {

namespace fs = std::filesystem;
using varnel::rom::Failure;

constexpr int kRows = 64;
constexpr double kSongSeconds = 24 * kRows * 6 * 0.02;

// A note, instrument and volume in a packed cell.
void put_note(varnel::kit::Bytes& cells, std::uint8_t note, std::uint8_t instrument, std::uint8_t volume) {
    cells.insert(cells.end(), {0x87, note, instrument, volume});
}

varnel::kit::XmPattern busy_pattern(int p) {
    // (note, instrument) pairs within every waveform's range
    static const std::uint8_t kVoices[][2] = {{61, 1}, {49, 2}, {53, 3}, {46, 4}, {49, 5}, {13, 6}, {13, 7}};
    varnel::kit::XmPattern pattern{kRows, {}};
    for (int row = 0; row < kRows; ++row) {
        for (int channel = 0; channel < 2; ++channel) {
            if (row % 2 != 0) {
                pattern.cells.push_back(0x80);
                continue;
            }
            const auto& voice = kVoices[(row / 2 + p + 3 * channel) % 7];
            put_note(pattern.cells, static_cast<std::uint8_t>(voice[0] + (row / 2) % 5), voice[1],
                     static_cast<std::uint8_t>(0x20 + (row * 5 + channel * 17) % 0x30));
        }
    }
    return pattern;
}

varnel::kit::Bytes three_minute_song() {
    std::vector<varnel::kit::XmPattern> patterns;
    for (int p = 0; p < 8; ++p) patterns.push_back(busy_pattern(p));
    std::vector<std::uint8_t> order;
    for (int i = 0; i < 24; ++i) order.push_back(static_cast<std::uint8_t>(i * 5 % 8));
    return varnel::kit::xm_song("three minutes", "varnel bench", order, 2, patterns, {});
}

void fail(const Failure& failure) { throw std::runtime_error(failure.text); }

// The song's file and its image, made once.
struct Made {
    varnel::rom::TempFolder folder;
    fs::path song;
    varnel::rom::Cartridge cartridge;
};

const Made& made() {
    static const Made once = [] {
        auto folder = varnel::rom::TempFolder::create();
        if (!folder) fail(folder.error());
        const fs::path song = folder.value().path() / "song.xm";
        const varnel::kit::Bytes bytes = three_minute_song();
        std::ofstream(song, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        const auto acme = varnel::rom::Acme::find(false);
        if (!acme) fail(acme.error());
        const auto player = varnel::rom::player_sources();
        if (!player) fail(player.error());
        const fs::path work = folder.value().path() / "work";
        fs::create_directory(work);
        const varnel::rom::Workshop workshop{acme.value(), player.value(), work};
        auto cartridge = varnel::rom::make_cartridge(song.string(), false, workshop);
        if (!cartridge) fail(cartridge.error());
        std::fflush(stdout);
        return Made{std::move(folder).value(), song, std::move(cartridge).value()};
    }();
    return once;
}

// How many times faster than the song plays, from the wall time of all
// iterations.
void report_ratio(benchmark::State& state, double seconds, std::chrono::steady_clock::duration took) {
    const double wall = std::chrono::duration<double>(took).count();
    state.counters["real_time_ratio"] = seconds * static_cast<double>(state.iterations()) / wall;
}

// range(0): stereo; range(1): at the TIA's own rate.
void BM_Render(benchmark::State& state) {
    const Made& song = made();
    const varnel::rom::RenderRequest request{
        {varnel::console::Standard::ntsc, state.range(0) != 0, state.range(1) != 0}, std::nullopt,
        *song.cartridge.start_over};
    const std::string out = (song.folder.path() / "song.wav").string();
    double seconds = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto file = varnel::rom::PendingFile::create(out);
        if (!file) fail(file.error());
        const auto rendered = varnel::rom::render(song.cartridge.image, request, file.value());
        if (!rendered) fail(rendered.error());
        if (auto committed = file.value().commit(); !committed) fail(committed.error());
        seconds = rendered.value().seconds;
    }
    state.counters["song_seconds"] = seconds;
    report_ratio(state, seconds, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_Render)->ArgNames({"stereo", "native"})->Args({0, 0})->Args({1, 0})->Args({0, 1})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);

// The whole of `varnel-rom --wav SONG.xm`, as a musician runs it.
void BM_VarnelRomWav(benchmark::State& state) {
    const Made& song = made();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto finished = varnel::rom::run_program(VARNEL_ROM, {"--wav", song.song.string(), "song.wav"},
                                                       song.folder.path());
        if (!finished) fail(finished.error());
        if (finished.value().status != 0) throw std::runtime_error(finished.value().output);
    }
    report_ratio(state, kSongSeconds + 1.0, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_VarnelRomWav)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4.0);

}  // namespace

BENCHMARK_MAIN();
