// The kit's tuning heard through a real tracker engine: libxmp renders the
// template song with one note of one instrument, and the sound must repeat
// at the rate the cartridge repeats the waveform for that note, within 2
// cents, at the bottom, middle and top of the instrument's range.
#include <gtest/gtest.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit_files.h"
#include "pitch.h"
#include "xm_writer.h"

namespace kittest {
namespace {

// The pattern plays at speed 31, 64 rows of 31 ticks at 125 BPM, before the
// song comes round and strikes the note again.
constexpr std::uint8_t kSpeed = 31;
constexpr double kPatternSeconds = 64 * kSpeed * 2.5 / 125;

std::size_t u16(const xm::Bytes& bytes, std::size_t at) { return bytes.at(at) | std::size_t{bytes.at(at + 1)} << 8; }
std::size_t u32(const xm::Bytes& bytes, std::size_t at) { return u16(bytes, at) | u16(bytes, at + 2) << 16; }

// The template song whose pattern holds the note on channel 1 from row 0.
xm::Bytes with_note(const xm::Bytes& song, std::uint8_t note, std::uint8_t instrument) {
    xmtest::Pattern pattern;
    pattern.at(0, 0, xmtest::note(note, instrument)).at(0, 1, xmtest::tempo(kSpeed));
    const xm::Bytes cells = xmtest::encode_cells(pattern, 2);
    const std::size_t at = 60 + u32(song, 60);  // the pattern's header
    const std::size_t header = u32(song, at);
    const std::size_t old_size = u16(song, at + 7);
    xm::Bytes out(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(at + header));
    xmtest::put16(out, at + 7, static_cast<std::uint16_t>(cells.size()));
    out.insert(out.end(), cells.begin(), cells.end());
    out.insert(out.end(), song.begin() + static_cast<std::ptrdiff_t>(at + header + old_size), song.end());
    return out;
}

// The song's sound, mono, as libxmp mixes it with its default interpolation;
// empty when libxmp can't load or play it.
std::vector<double> render(const xm::Bytes& song, int rate, double seconds) {
    std::vector<double> sound;
    xmp_context context = xmp_create_context();
    if (xmp_load_module_from_memory(context, song.data(), static_cast<long>(song.size())) == 0) {
        if (xmp_start_player(context, rate, XMP_FORMAT_MONO) == 0) {
            std::vector<std::int16_t> buffer(static_cast<std::size_t>(rate * seconds));
            if (xmp_play_buffer(context, buffer.data(), static_cast<int>(buffer.size() * 2), 0) == 0) {
                sound.assign(buffer.begin(), buffer.end());
            }
            xmp_end_player(context);
        }
        xmp_release_module(context);
    }
    xmp_free_context(context);
    return sound;
}

// How alike the sound is to itself `lag` samples later, between samples
// by a straight line: 1 when it repeats exactly.
double likeness(const std::vector<double>& x, double lag) {
    const auto whole = static_cast<std::size_t>(lag);
    const double part = lag - static_cast<double>(whole);
    double xy = 0.0, xx = 0.0, yy = 0.0;
    for (std::size_t i = 0; i + whole + 1 < x.size(); ++i) {
        const double later = x[i + whole] + part * (x[i + whole + 1] - x[i + whole]);
        xy += x[i] * later;
        xx += x[i] * x[i];
        yy += later * later;
    }
    return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The lag within `reach` of `around` at which the sound is most like
// itself, placed between whole samples by a parabola through the best one
// and its neighbours.
double best_lag(const std::vector<double>& x, double around, double reach) {
    const double first = std::max(2.0, std::floor(around - reach));
    const double last = std::ceil(around + reach);
    double best = first;
    double peak = -2.0;
    for (double lag = first; lag <= last; ++lag) {
        const double value = likeness(x, lag);
        if (value > peak) {
            peak = value;
            best = lag;
        }
    }
    const double before = likeness(x, best - 1.0), after = likeness(x, best + 1.0);
    const double curve = before - 2.0 * peak + after;
    return best + (curve < 0.0 ? 0.5 * (before - after) / curve : 0.0);
}

// The period of the sound in samples: the lag within 1 % of the expected
// one where it repeats, then the lag of twice as many periods, and so on,
// while the sound holds them twice over. Single periods jitter, as their
// edges fall between samples; many at once pin the period down.
double measured_period(const std::vector<double>& x, double expected) {
    double period = best_lag(x, expected, std::max(2.0, expected / 100.0));
    for (double periods = 2.0; 2.0 * periods * expected <= static_cast<double>(x.size()); periods *= 2.0) {
        period = best_lag(x, periods * period, 2.0) / periods;
    }
    return period;
}

class KitTuning : public testing::TestWithParam<int> {};

TEST_P(KitTuning, TheSoundRepeatsAtTheCartridgesRate) {
    const auto instrument = static_cast<std::uint8_t>(GetParam());
    const xm::Bytes song = read_file(kit_dir() / "tia-kit.xm");
    ASSERT_FALSE(song.empty());
    for (std::uint8_t note : range_notes(instrument)) {
        SCOPED_TRACE("note " + std::to_string(note));
        const double expected = cartridge_repetition_rate(note, instrument);
        const double steps_per_second = expected * varnel::kWaveforms[instrument - 1u].steps;
        // Many samples a step, as far as libxmp's rates allow: at a few, a
        // waveform's edges alias into a sound that seems to repeat at a
        // whole number of samples.
        const int rate = static_cast<int>(std::clamp(64.0 * steps_per_second, 8000.0, 48000.0));
        // Two seconds, or a long period four times over, after the note's
        // first tick.
        const double seconds = std::max(2.0, 4.5 / expected);
        ASSERT_LT(seconds, kPatternSeconds);
        std::vector<double> sound = render(with_note(song, note, instrument), rate, seconds);
        ASSERT_FALSE(sound.empty()) << "libxmp didn't play the song";
        sound.erase(sound.begin(), sound.begin() + rate / 50);

        const double period = measured_period(sound, rate / expected);
        const double repeat = likeness(sound, period);
        EXPECT_GT(repeat, 0.9) << "the sound doesn't repeat";
        // A tuning an octave or more too high would repeat as well sooner.
        for (double fraction : {2.0, 3.0}) {
            EXPECT_LT(likeness(sound, period / fraction), repeat - 0.05)
                << "the sound repeats every 1/" << fraction << " of the period: it is too high";
        }
        EXPECT_NEAR(cents(rate / period, expected), 0.0, 2.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Instruments, KitTuning, testing::Range(1, 8),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(varnel::kWaveforms[info.param - 1u].symbol);
                         });

}  // namespace
}  // namespace kittest
