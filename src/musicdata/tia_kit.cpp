#include "musicdata/tia_kit.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "musicdata/note_div.h"
#include "musicdata/waveforms.h"
#include "text.h"

namespace varnel::kit {

namespace {

// A linear-frequency XM plays a sample at 8363 frames a second on C-4 with
// relative note 0 and finetune 0, and twice as fast an octave up.
constexpr double kC4FrameRate = 8363.0;
constexpr std::uint8_t kC4 = 49;

// FastTracker 2 keeps only the top five bits of the finetune when it starts
// a note, so it plays pitches on a grid of sixteenths of a semitone. Tuned
// on that grid, a sample sounds the same in every tracker.
constexpr int kGridPerSemitone = 16;
constexpr int kFinetunePerGridStep = 128 / kGridPerSemitone;

// Trackers play ten octaves, C-0 to B-9. Every note of an instrument's
// range, moved by the relative note, stays within C-0 to B-8, an octave
// clear of the top, where trackers' limits set in.
constexpr long kHighestMovedNote = 108;
// The highest relative note FastTracker 2 offers: it plays a sample's C-4
// at B-9.
constexpr long kHighestRelativeNote = 71;

// Steps a second of the waveform when the cartridge plays C-4 on it.
double c4_step_rate(std::size_t waveform) {
    const auto instrument = static_cast<std::uint8_t>(waveform + 1);
    return kWaveforms.at(waveform).doubled_div / 2.0 * note_frequency(played_note(kC4, instrument));
}

std::vector<std::int8_t> stepped(const std::vector<std::uint8_t>& bits, unsigned frames_per_step) {
    std::vector<std::int8_t> sample;
    sample.reserve(bits.size() * frames_per_step);
    for (std::uint8_t bit : bits) sample.insert(sample.end(), frames_per_step, bit != 0 ? kHigh : kLow);
    return sample;
}

}  // namespace

// Of the numbers of frames per step that the note range allows, the one
// whose pitch lies nearest the grid; more frames keep the edges sharper
// under a tracker's interpolation, so of equally near ones the most.
Tuning tuning(std::size_t waveform) {
    const long highest = highest_note(static_cast<std::uint8_t>(waveform + 1));
    Tuning best;
    double best_error = std::numeric_limits<double>::infinity();
    for (unsigned frames = 1;; ++frames) {
        // How far above C-4 the tracker must play the sample for C-4.
        const double semitones = 12.0 * std::log2(frames * c4_step_rate(waveform) / kC4FrameRate);
        const long grid = std::lround(semitones * kGridPerSemitone);
        const long relative = std::lround(static_cast<double>(grid) / kGridPerSemitone);
        if (relative > kHighestRelativeNote || highest + relative > kHighestMovedNote) break;
        if (relative < 0) continue;
        const double error = std::abs(semitones * kGridPerSemitone - static_cast<double>(grid));
        if (error <= best_error + 1e-9) {
            best_error = error;
            best = Tuning{frames, static_cast<std::int8_t>(relative),
                          static_cast<std::int8_t>((grid - relative * kGridPerSemitone) * kFinetunePerGridStep)};
        }
    }
    if (best.frames_per_step == 0) throw std::logic_error("no tuning keeps the waveform's notes in a tracker's range");
    return best;
}

std::vector<KitInstrument> tia_kit() {
    std::vector<KitInstrument> kit;
    for (std::size_t w = 0; w < kWaveforms.size(); ++w) {
        const std::string symbol(kWaveforms[w].symbol);
        const Tuning t = tuning(w);
        const std::uint8_t highest = highest_note(static_cast<std::uint8_t>(w + 1));
        kit.push_back({symbol, symbol + " up to " + note_name(highest), t, stepped(waveform_bits(w), t.frames_per_step)});
    }
    return kit;
}

}  // namespace varnel::kit
