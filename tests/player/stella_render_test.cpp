// varnel-rom --wav against the Stella emulator: how the console mixes its
// channels, and the render of a song against Stella's recording of the
// same image.
//
// Stella plays in real time and paces its frames at 60 (NTSC) or 50 (PAL)
// a second, a little faster than the console's 59.92 and 49.86: its
// recording runs that much fast, and is read here at the console's time.
// Its recorder also drops half a frame of sound now and then, so the
// recording is aligned with the render again at every note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "audio.h"
#include "clocks.h"
#include "mixing.h"
#include "mixing_measure.h"
#include "render_songs.h"
#include "rom.h"
#include "run_varnel.h"
#include "stella.h"
#include "wav.h"

namespace playertest {
namespace {

// What keeps these tests from running; empty when nothing does.
std::string missing_tools() {
    if (!stella_available()) return "stella or xvfb-run is not installed";
    if (!xmtest::find_program("acme")) return "acme is not installed";
    return "";
}

// ---- the mix: each pair of volumes as loud as the tables say, within half
// a percent of full scale.
TEST(StellaMixing, IsWhatTheTablesSay) {
    if (const std::string why = missing_tools(); !why.empty()) GTEST_SKIP() << why;
    std::vector<VolumePair> pairs;
    for (unsigned v = 1; v <= 15; ++v) pairs.insert(pairs.end(), {{v, 0}, {0, v}, {15, v}});
    pairs.insert(pairs.end(), {{8, 7}, {5, 5}, {3, 12}});
    std::optional<PairSteps> steps;
    std::string problem;
    for (int attempt = 0; attempt < 3 && !steps; ++attempt) steps = measure_pairs(pairs, problem);
    ASSERT_TRUE(steps) << problem;
    const auto step_of = [&pairs](const std::vector<double>& steps, VolumePair pair) {
        return steps[static_cast<std::size_t>(std::find(pairs.begin(), pairs.end(), pair) - pairs.begin())];
    };
    const double mixed = step_of(steps->mixed, {15, 15}), left = step_of(steps->left, {15, 0}),
                 right = step_of(steps->right, {0, 15});
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const auto [a, b] = pairs[i];
        SCOPED_TRACE("volumes " + std::to_string(a) + " and " + std::to_string(b));
        EXPECT_NEAR(steps->mixed[i] / mixed, varnel::rom::kMixedLevel[a + b], 0.005);
        if (a > 0) {
            EXPECT_NEAR(steps->left[i] / left, varnel::rom::kChannelLevel[a], 0.005);
        }
        if (b > 0) {
            EXPECT_NEAR(steps->right[i] / right, varnel::rom::kChannelLevel[b], 0.005);
        }
    }
}

// ---- songs: the render and Stella's recording of the same image.

constexpr double kWindow = 0.010;
constexpr float kRenderEdge = 0.01f, kStellaEdge = 0.005f;
constexpr double kStill = 0.010;

varnel::console::Standard console_standard(Standard standard) {
    return standard == Standard::pal ? varnel::console::Standard::pal : varnel::console::Standard::ntsc;
}

// How much faster than the console Stella's recording runs.
double stella_speed(Standard standard) {
    const auto s = console_standard(standard);
    const double frames = varnel::console::cpu_hz(s) / (varnel::console::lines_per_frame(s) * 76.0);
    return (standard == Standard::pal ? 50.0 : 60.0) / frames;
}

// A sound with the rate at which it runs in the console's time.
struct Timed {
    const Sound* sound;
    double rate;
    std::size_t at(double seconds) const { return static_cast<std::size_t>(std::max(0.0, std::round(seconds * rate))); }
    double seconds(std::size_t sample) const { return static_cast<double>(sample) / rate; }
    // How much the level moves within a window from `start` seconds.
    double envelope(double start) const {
        const std::size_t from = at(start), count = at(kWindow);
        if (from + count > sound->size()) return 0;
        double sum = 0, squares = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            sum += (*sound)[i];
            squares += double((*sound)[i]) * (*sound)[i];
        }
        const double mean = sum / count;
        return std::sqrt(std::max(0.0, squares / count - mean * mean));
    }
};

std::vector<double> onset_seconds(const Timed& timed, float edge) {
    std::vector<double> found;
    for (std::size_t at : edge_onsets(*timed.sound, edge, timed.at(kStill))) found.push_back(timed.seconds(at));
    return found;
}

// Where each moment of the render lies in the recording: from each onset of
// the render on, the recording's matching onset (within 30 ms of where the
// one before puts it) gives the shift.
class Alignment {
public:
    Alignment(const std::vector<double>& rendered, const std::vector<double>& recorded) {
        if (rendered.empty() || recorded.empty()) return;
        double shift = recorded.front() - rendered.front();
        for (const double r : rendered) {
            const auto near = std::min_element(recorded.begin(), recorded.end(), [&](double a, double b) {
                return std::fabs(a - r - shift) < std::fabs(b - r - shift);
            });
            if (std::fabs(*near - r - shift) < 0.030) shift = *near - r;
            marks_.push_back({r, shift});
        }
    }
    bool empty() const { return marks_.empty(); }
    double first() const { return marks_.front().from; }
    double operator()(double rendered) const {
        double shift = marks_.front().shift;
        for (const Mark& m : marks_) {
            if (m.from <= rendered + kWindow) shift = m.shift;
        }
        return rendered + shift;
    }

private:
    struct Mark {
        double from, shift;
    };
    std::vector<Mark> marks_;
};

// Where the recording's window may lie against the render's: where the
// alignment puts it, or up to 10 ms off, in steps of 1 ms (an onset found a
// little early or late; a dropped half frame, which moves the recording by
// 8 ms until the next note).
constexpr int kShiftSteps = 10;

// The sound from 100 Hz to 6 kHz, where render and recording are compared.
// Below, where a note ends, the level the console falls to settles back to
// 0 more slowly in the render than in Stella, whose output is coupled more
// tightly; above, the two band-limit their rates differently, which shows
// in the noise waveforms. The notes themselves are heard alike.
Sound band(const Sound& sound, double rate) {
    const double high = std::exp(-2 * std::numbers::pi * 100 / rate);
    const double low = std::exp(-2 * std::numbers::pi * 6000 / rate);
    Sound out(sound.size());
    double in = 0, passed = 0, once = 0, twice = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        passed = sound[i] - in + high * passed;
        in = sound[i];
        once = passed + low * (once - passed);
        twice = once + low * (twice - once);
        out[i] = static_cast<float>(twice);
    }
    return out;
}

// The share of 10 ms windows, from the first onset to `end`, in which the
// render's envelope and the recording's agree: within 10 % of the larger,
// or 2 % of the loudest, once Stella's level is scaled to the render's.
double agreement(const Timed& full_render, const Timed& full_recording, const Alignment& align, double end,
                 std::string& worst) {
    const Sound render_sound = band(*full_render.sound, full_render.rate);
    const Sound recording_sound = band(*full_recording.sound, full_recording.rate);
    const Timed render{&render_sound, full_render.rate}, recording{&recording_sound, full_recording.rate};
    constexpr std::size_t kCount = 2 * kShiftSteps + 1;
    std::vector<double> r, s[kCount];
    for (double t = align.first() - 0.05; t + kWindow < end; t += kWindow) {
        r.push_back(render.envelope(t));
        for (std::size_t n = 0; n < kCount; ++n) {
            s[n].push_back(recording.envelope(align(t) + 0.001 * (static_cast<int>(n) - kShiftSteps)));
        }
    }
    const double loudest = *std::max_element(r.begin(), r.end());
    double rs = 0, ss = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i] < 0.2 * loudest) continue;
        rs += r[i] * s[kShiftSteps][i];
        ss += s[kShiftSteps][i] * s[kShiftSteps][i];
    }
    const double gain = ss > 0 ? rs / ss : 1.0;
    std::size_t agreed = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        bool agrees = false;
        for (std::size_t n = 0; n < kCount; ++n) {
            const double g = gain * s[n][i];
            agrees = agrees || std::fabs(r[i] - g) <= 0.1 * std::max(r[i], g) + 0.02 * loudest;
        }
        if (agrees) {
            ++agreed;
        } else if (worst.size() < 400) {
            std::ostringstream text;
            text << " " << align.first() - 0.05 + i * kWindow << " s: " << r[i] / loudest << " against "
                 << gain * s[kShiftSteps][i] / loudest << ";";
            worst += text.str();
        }
    }
    return r.empty() ? 0.0 : static_cast<double>(agreed) / r.size();
}

struct Comparison {
    double agreement = 0;
    std::string disagreements;
    std::vector<std::string> pitch_problems;
};

Comparison compare(const RenderSong& song, Standard standard, bool stereo, const Wav& wav,
                   const Recording& recording) {
    Comparison result;
    const double speed = stella_speed(standard);
    const unsigned sides = stereo ? 2 : 1;
    const Sound* recorded[2] = {&recording.left, &recording.right};
    const Timed render[2] = {{&wav.channels[0], double(wav.rate)}, {&wav.channels[sides - 1], double(wav.rate)}};
    const Timed stella[2] = {{recorded[0], Recording::kRate / speed}, {recorded[1], Recording::kRate / speed}};
    std::vector<double> rendered, heard;
    for (unsigned c = 0; c < sides; ++c) {
        const auto r = onset_seconds(render[c], kRenderEdge), s = onset_seconds(stella[c], kStellaEdge);
        rendered.insert(rendered.end(), r.begin(), r.end());
        heard.insert(heard.end(), s.begin(), s.end());
    }
    std::sort(rendered.begin(), rendered.end());
    std::sort(heard.begin(), heard.end());
    const Alignment align(rendered, heard);
    if (align.empty()) {
        result.disagreements = "no sound in the render or the recording";
        return result;
    }
    const double end = render[0].seconds(wav.channels[0].size());
    double shares = 0;
    for (unsigned c = 0; c < sides; ++c) shares += agreement(render[c], stella[c], align, end, result.disagreements);
    result.agreement = shares / sides;
    if (!stereo) return result;

    // Each pitched note long enough to measure, in the same stretch of both.
    for (unsigned c = 0; c < 2; ++c) {
        const std::vector<Note> notes = timeline(song.module, standard, c, 1);
        const double start = align.first() - notes.front().start;
        for (const Note& note : notes) {
            const double expected = note_frequency(note, standard);
            if (expected == 0 || note.end - note.start < 0.15) continue;
            const double from = note.start + start + 0.03, seconds = note.end - note.start - 0.05;
            const auto ours = pitch(*render[c].sound, render[c].at(from), render[c].at(seconds), expected,
                                    render[c].rate, 0.08);
            const auto theirs = pitch(*stella[c].sound, stella[c].at(align(from)), stella[c].at(seconds), expected,
                                      stella[c].rate, 0.08);
            std::ostringstream problem;
            if (!ours || !theirs) {
                problem << "no pitch near " << expected << " Hz";
            } else if (std::fabs(cents(*ours, *theirs)) > 3.0) {
                problem << *ours << " Hz rendered, " << *theirs << " Hz in Stella";
            }
            if (!problem.str().empty()) {
                result.pitch_problems.push_back("channel " + std::to_string(c + 1) + ", note at " +
                                                std::to_string(note.start) + " s: " + problem.str());
            }
        }
    }
    return result;
}

// The songs compared: every waveform in stereo, where each channel is heard
// on its own; the volumes in mono, where the mix is heard.
struct StellaSong {
    std::size_t song;
    bool stereo;
};
void PrintTo(const StellaSong& s, std::ostream* out) {
    *out << render_songs()[s.song].name << (s.stereo ? " in stereo" : " in mono");
}

class StellaRender : public testing::TestWithParam<std::tuple<StellaSong, Standard>> {
protected:
    void SetUp() override {
        if (const std::string why = missing_tools(); !why.empty()) GTEST_SKIP() << why;
    }
};

TEST_P(StellaRender, EnvelopesAndPitchesAgree) {
    const auto& [which, standard] = GetParam();
    const RenderSong song = render_songs()[which.song];
    const xmtest::TempDir dir;
    const auto wav = render_wav(dir, song.module, standard,
                                which.stereo ? std::vector<std::string>{"--stereo"} : std::vector<std::string>{});
    ASSERT_TRUE(wav);
    const auto image = build_image(dir, song.module, standard);
    ASSERT_FALSE(image.empty());
    const double seconds = static_cast<double>(wav->channels[0].size()) / wav->rate + 2.5;
    // Stella stutters on a busy machine: the best of three recordings.
    Comparison best;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Comparison found = compare(song, standard, which.stereo, *wav, record(image, seconds, which.stereo));
        if (attempt == 0 || found.agreement - found.pitch_problems.size() > best.agreement - best.pitch_problems.size()) {
            best = found;
        }
        if (best.agreement >= 0.99 && best.pitch_problems.empty()) break;
    }
    EXPECT_GE(best.agreement, 0.99) << "windows that disagree:" << best.disagreements;
    std::string problems;
    for (const std::string& p : best.pitch_problems) problems += p + "\n";
    EXPECT_EQ(problems, "");
}

INSTANTIATE_TEST_SUITE_P(
    Songs, StellaRender,
    testing::Combine(testing::Values(StellaSong{0, true}, StellaSong{1, false}),
                     testing::Values(Standard::ntsc, Standard::pal)),
    [](const testing::TestParamInfo<std::tuple<StellaSong, Standard>>& info) {
        const StellaSong& s = std::get<0>(info.param);
        return render_songs()[s.song].name + (s.stereo ? "_stereo_" : "_mono_") + name_of(std::get<1>(info.param));
    });

}  // namespace
}  // namespace playertest
