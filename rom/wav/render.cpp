/*
 * Runs the cartridge image on the console model one step at a time and writes what it plays into a
 * WAV file. Each TIA write goes to TiaLevels, which keeps the two channels' volumes as level pairs
 * at the audio clock. Once a chunk of clocks is pending, Sink turns it into float samples with
 * AudioOutput and hands WavWriter only the frames before the sound's end. Without a length asked
 * for, the end moves to a second after the player starts its sequence's second pass.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "console.h"
#include "tia_levels.h"
#include "wav_writer.h"

namespace varnel::rom {

namespace {

// Clocks of levels taken at a time on their way into the file.
constexpr std::size_t kChunkClocks = 1 << 14;

std::uint64_t cycles_of(double seconds, double cpu_hz) {
    return static_cast<std::uint64_t>(std::llround(seconds * cpu_hz));
}

Failure player_fault(const console::Console& console, double cpu_hz, const std::string& what) {
    char at[32];
    // The console's cycle count in seconds, to three decimals, so that the fault can be found in
    // the song.
    std::snprintf(at, sizeof at, "%.3f", static_cast<double>(console.cycle()) / cpu_hz);
    return failure(kExitDoesNotFit, "varnel's player went wrong on the console model after " + std::string(at) +
                                        " seconds (" + what + "); please report it, with the song");
}

// Levels on their way into the file, up to the sound's end.
class Sink {
public:
    Sink(const OutputFormat& format, WavWriter& writer) : format_(format), output_(format), writer_(writer) {}

    // The sound ends at this cycle: the file gets the samples before it.
    void end_at(std::uint64_t cycle, double cpu_hz) {
        // Frames through the end, rounded up: an end at cycle 1 500 000 with a 1 000 000 Hz clock
        // at 44 100 Hz gives 66 150.
        const auto total = static_cast<std::uint64_t>(std::ceil(static_cast<double>(cycle) / cpu_hz * format_.rate()));
        // An end moved before what is already written leaves no frames to go.
        left_ = total > written_ ? total - written_ : 0;
    }

    Status take(std::span<const std::uint8_t> levels) {
        samples_.clear();
        output_.take(levels, samples_);
        // Frames past the end are dropped, so the file stops there although the loop renders
        // beyond it.
        const std::uint64_t frames = std::min<std::uint64_t>(samples_.size() / format_.channels(), left_);
        left_ -= frames;
        written_ += frames;
        return writer_.append(std::span(samples_).first(frames * format_.channels()));
    }

private:
    OutputFormat format_;
    AudioOutput output_;
    WavWriter& writer_;
    std::uint64_t written_ = 0;
    std::uint64_t left_ = std::numeric_limits<std::uint64_t>::max();
    std::vector<float> samples_;
};

}  // namespace

Result<Rendered> render(std::span<const std::uint8_t> image, const RenderRequest& request, PendingFile& file) {
    const double cpu_hz = console::cpu_hz(request.format.standard);
    console::Console console(std::vector<std::uint8_t>(image.begin(), image.end()));
    TiaLevels tia;
    console.on_tia_write = [&tia](std::uint64_t cycle, std::uint8_t reg, std::uint8_t value) {
        tia.write(cycle, reg, value);
    };
    auto writer = WavWriter::start(file, request.format.header_rate(), request.format.channels());
    if (!writer) return writer.error();
    Sink sink(request.format, writer.value());

    Rendered rendered;
    // With a length asked for, the loop never looks for the wrap, and the end stays at that
    // length.
    bool wrapped = request.seconds.has_value();
    bool last_event = false;  // the sequence's end is read: the next event starts the next pass
    std::uint64_t end = cycles_of(request.seconds.value_or(kMaxSeconds), cpu_hz);
    sink.end_at(end, cpu_hz);
    // The resampler takes the levels a little past a sample's time.
    const std::uint64_t beyond = (Resampler::kReach + 1) * kCyclesPerAudioClock;
    std::vector<std::uint8_t> levels;
    while (console.cycle() < end + beyond) {
        if (!console.step()) return player_fault(console, cpu_hz, console.fault());
        // The player must reach sequence_end before a visit to event counts as the next pass, so
        // the first pass's own visits to event don't end it.
        if (!wrapped && console.pc() == request.start_over.sequence_end) last_event = true;
        if (!wrapped && last_event && console.pc() == request.start_over.event) {
            wrapped = true;
            rendered.pass_seconds = static_cast<double>(console.cycle()) / cpu_hz;
            // The min keeps the kMaxSeconds cap when a pass ends less than a second before it.
            end = std::min(end, console.cycle() + cycles_of(1.0, cpu_hz));
            sink.end_at(end, cpu_hz);
        }
        // Levels go on in chunks of at least kChunkClocks clocks rather than after every step.
        if (tia.pending() < kChunkClocks) continue;
        // An unmodelled waveform fails the render before its levels reach the file.
        if (tia.unmodelled()) return player_fault(console, cpu_hz, *tia.unmodelled());
        levels.clear();
        tia.take_until(console.cycle(), levels);
        if (auto taken = sink.take(levels); !taken) return taken.error();
    }
    if (tia.unmodelled()) return player_fault(console, cpu_hz, *tia.unmodelled());
    levels.clear();
    // The clocks left through end + beyond give the resampler its look-ahead for the last frames.
    tia.take_until(end + beyond, levels);
    if (auto taken = sink.take(levels); !taken) return taken.error();
    if (auto finished = writer.value().finish(); !finished) return finished.error();
    rendered.seconds = static_cast<double>(end) / cpu_hz;
    return rendered;
}

}  // namespace varnel::rom
