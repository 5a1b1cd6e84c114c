// Parsing and encoding of large modules. Each case takes the module's shape
// as channels, rows and patterns, so that halving any one of them shows
// whether the time follows the size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>

#include "module_gen.h"
#include "musicdata/note_div.h"
#include "musicdata/pattern_stream.h"
#include "output_file.h"
#include "xmreader/xmreader.h"

namespace {

// The arguments come in the order set by shapes(): channels, rows, patterns.
varnel_bench::Shape shape_of(const benchmark::State& state) {
    return {static_cast<unsigned>(state.range(0)), static_cast<unsigned>(state.range(1)),
            static_cast<unsigned>(state.range(2))};
}

// Generated once per shape and kept for all cases.
const xm::Bytes& module_bytes(const varnel_bench::Shape& shape) {
    // Entries are never removed, and std::map nodes do not move, so the returned reference stays
    // valid for every later case.
    static std::map<std::tuple<unsigned, unsigned, unsigned>, xm::Bytes> cache;
    auto [it, added] = cache.try_emplace({shape.channels, shape.rows, shape.patterns});
    // The module is generated only when try_emplace inserted a new, empty entry.
    if (added) it->second = varnel_bench::large_module(shape);
    return it->second;
}

void BM_Parse(benchmark::State& state) {
    const xm::Bytes& bytes = module_bytes(shape_of(state));
    for (auto _ : state) {
        // Parse consumes its bytes, so each iteration gets a fresh copy, made outside the timed
        // part.
        state.PauseTiming();
        xm::Bytes copy = bytes;
        state.ResumeTiming();
        auto module = xm::XModule::parse(std::move(copy));
        if (!module) {
            state.SkipWithError(module.error().why.c_str());
            break;
        }
        benchmark::DoNotOptimize(module);
        // Destroying the parsed module is also kept out of the timed part.
        state.PauseTiming();
        { auto discard = std::move(module); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Encode(benchmark::State& state) {
    // Parsing happens once, before the loop, so only encoding is timed.
    auto parsed = xm::XModule::parse(module_bytes(shape_of(state)));
    if (!parsed) throw std::runtime_error(parsed.error().why);
    const xm::XModule& module = parsed.value();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("varnel_bench_" + std::to_string(::getpid()) + ".asm")).string();
    std::FILE* warnings = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        auto music = varnel::OutputFile::create(path);
        if (!music) {
            state.SkipWithError(music.error().message.c_str());
            break;
        }
        // A fresh map each iteration, so no iteration starts with entries left by an earlier one.
        varnel::NoteDivMap note_div;
        auto total = varnel::encode_patterns(module, varnel::into(music.value()), note_div,
                                             varnel::conversion_sink(warnings));
        if (!total || !music.value().close()) {
            state.SkipWithError(total ? "close failed" : total.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(total.value());
    }
    std::fclose(warnings);
    std::filesystem::remove(path);
}

// Apart from the full size, each case halves exactly one dimension, so a time that follows size
// should roughly halve.
void shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"channels", "rows", "patterns"});
    b->Args({64, 255, 254});  // the full size
    b->Args({32, 255, 254});  // half the channels
    b->Args({64, 127, 254});  // half the rows
    b->Args({64, 255, 127});  // half the patterns
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Parse)->Apply(shapes);
BENCHMARK(BM_Encode)->Apply(shapes);

BENCHMARK_MAIN();
