// The player as a listener hears it: songs made for the purpose, made into
// cartridge images by varnel-rom, run and recorded in the Stella emulator.
// Stella's recording of the two TIA channels is stereo, so each channel is
// measured on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "audio.h"
#include "clocks.h"
#include "musicdata/note_div.h"
#include "musicdata/waveforms.h"
#include "rom.h"
#include "run_varnel.h"
#include "stella.h"
#include "xm_writer.h"

namespace playertest {
namespace {

using xmtest::Module;
using xmtest::note;
using xmtest::TempDir;

constexpr std::uint8_t kKeyOff = 97;
constexpr float kSoundThreshold = 0.02f;

struct Waveform {
    std::uint8_t instrument;
    unsigned doubled_div;
    unsigned steps;  // the waveform's period; 0 for noise, which has no pitch to measure
    std::string_view name;
};

// Varnel's waveform of an instrument; noise (a period of hundreds of steps)
// is heard but not measured.
constexpr Waveform waveform(std::uint8_t instrument, bool noise) {
    const varnel::Waveform& w = varnel::kWaveforms[instrument - 1u];
    return {instrument, w.doubled_div, noise ? 0 : w.steps, w.symbol};
}
constexpr Waveform kSquare = waveform(1, false);
constexpr Waveform kPoly9 = waveform(2, true);
constexpr Waveform kPoly4 = waveform(3, false);
constexpr Waveform kR1813 = waveform(4, false);
constexpr Waveform kPoly5 = waveform(5, false);
constexpr Waveform kPoly5_4 = waveform(6, true);
constexpr Waveform kR1813Poly4 = waveform(7, true);

struct Voice {
    Waveform waveform;
    std::uint8_t note;
};

std::string describe(const Voice& v) { return std::string(v.waveform.name) + " note " + std::to_string(v.note); }

// What the note value gives: the waveform steps rate * (65536 - N) / 65536
// times a second, and repeats every `steps` steps.
double expected_frequency(const Voice& v, Standard standard) {
    const double rate = rate_of(standard);
    const unsigned n = note_value(v.note, v.waveform.doubled_div, rate);
    return rate * (65536.0 - n) / 65536.0 / v.waveform.steps;
}

// ---- pitch: segments of two voices, one per channel, each 3 rows long and
// followed by a row of silence, at 4 ticks a row and 50 ticks a second.
struct Segment {
    Voice channel[2];
};
constexpr double kTick = 0.02;
constexpr int kSegmentRows = 4;
constexpr int kSpeed = 4;
constexpr double kSegmentSeconds = kSegmentRows * kSpeed * kTick;

std::vector<Segment> pitch_segments() {
    std::vector<Voice> pitched;
    for (const Waveform& w : {kSquare, kPoly4, kR1813, kPoly5}) {
        for (std::uint8_t n : {46, 53, 61}) pitched.push_back({w, n});  // A-3, E-4, C-5
    }
    std::vector<Segment> segments;
    // Every voice on channel 1, and six segments later on channel 2.
    for (std::size_t i = 0; i < pitched.size(); ++i) {
        segments.push_back({{pitched[i], pitched[(i + 6) % pitched.size()]}});
    }
    const Voice noise[] = {{kPoly9, 49}, {kPoly5_4, 13}, {kR1813Poly4, 13}};
    for (int i = 0; i < 3; ++i) segments.push_back({{noise[i], noise[(i + 1) % 3]}});
    return segments;
}

Module segment_song(const std::vector<Segment>& segments) {
    Module song;
    song.tempo = kSpeed;
    song.bpm = 125;
    song.patterns[0].rows = static_cast<std::uint16_t>(segments.size() * kSegmentRows);
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const int row = static_cast<int>(s) * kSegmentRows;
        for (int c = 0; c < 2; ++c) {
            const Voice& v = segments[s].channel[c];
            song.patterns[0].at(row, c, note(v.note, v.waveform.instrument, 0x50));
            song.patterns[0].at(row + kSegmentRows - 1, c, note(kKeyOff));
        }
    }
    return song;
}

std::size_t samples(double seconds) { return static_cast<std::size_t>(seconds * Recording::kRate); }

// Stella records in real time: on a busy machine it may stretch a stretch
// of sound now and then. So each segment is found by its own start, and a
// pitch is the median of three measurements across the segment.
std::optional<double> median_pitch(const Sound& sound, std::size_t segment_start, double expected) {
    std::vector<double> found;
    for (double from : {0.06, 0.10, 0.14}) {
        if (auto f = pitch(sound, segment_start + samples(from), samples(0.07), expected, Recording::kRate)) {
            found.push_back(*f);
        }
    }
    if (found.empty()) return std::nullopt;
    std::sort(found.begin(), found.end());
    return found[found.size() / 2];
}

class StellaPlayer : public testing::TestWithParam<Standard> {
protected:
    void SetUp() override {
        if (!stella_available()) GTEST_SKIP() << "stella or xvfb-run is not installed";
        if (!xmtest::find_program("acme")) GTEST_SKIP() << "acme is not installed";
    }
};

// What is wrong with each voice of the segment song in a recording: one
// text per voice, empty when it is right.
std::vector<std::string> pitch_problems(const Recording& r, const std::vector<Segment>& segments, Standard standard) {
    std::vector<std::string> problems(2 * segments.size());
    // Channel 1 sounds in every segment, after a row of silence.
    const std::vector<std::size_t> starts = onsets(r.left, kSoundThreshold, samples(0.02));
    for (std::size_t s = 0; s < segments.size(); ++s) {
        for (int c = 0; c < 2; ++c) {
            const Voice& v = segments[s].channel[c];
            const Sound& sound = c == 0 ? r.left : r.right;
            std::ostringstream problem;
            problem << "segment " << s << ", channel " << c + 1 << ", " << describe(v) << ": ";
            if (starts.size() < segments.size()) {
                problem << "only " << starts.size() << " segments heard";
            } else if (v.waveform.steps == 0) {
                if (rms(sound, starts[s] + samples(0.06), samples(0.15)) < 0.01) problem << "silent";
            } else {
                const double expected = expected_frequency(v, standard);
                const auto measured = median_pitch(sound, starts[s], expected);
                if (!measured) {
                    problem << "no pitch within 3 % of " << expected << " Hz";
                } else if (std::fabs(cents(*measured, expected)) > 10.0) {
                    problem << *measured << " Hz, " << cents(*measured, expected) << " cents from " << expected << " Hz";
                }
            }
            if (problem.str().back() != ' ') problems[2 * s + c] = problem.str();
        }
    }
    return problems;
}

TEST_P(StellaPlayer, EachWaveformSoundsAtItsNoteOnBothChannels) {
    const Standard standard = GetParam();
    const std::vector<Segment> segments = pitch_segments();
    const TempDir dir;
    const auto image = build_image(dir, segment_song(segments), standard);
    ASSERT_FALSE(image.empty());
    const double song_seconds = segments.size() * kSegmentSeconds;
    // Stella plays in real time, and a busy machine can make it stutter,
    // which stretches the sound recorded then. So a voice wrong in one
    // recording gets two more chances: a fault of the player shows in all.
    std::vector<std::string> problems(2 * segments.size(), "not recorded");
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::vector<std::string> found = pitch_problems(record(image, song_seconds + 2.5), segments, standard);
        bool all_right = true;
        for (std::size_t i = 0; i < problems.size(); ++i) {
            if (!problems[i].empty()) problems[i] = found[i];
            all_right = all_right && problems[i].empty();
        }
        if (all_right) break;
    }
    std::string wrong;
    for (const std::string& p : problems) {
        if (!p.empty()) wrong += p + "\n";
    }
    EXPECT_EQ(wrong, "");
}

// ---- timing, volume and the loop: channel 1 plays C-5 on SQUARE at
// volumes 15, 8 and 0, with rests between, at 3 ticks a row and then 5
// ticks a row, at 150 BPM; the song plays again and again.
constexpr double kTimingTick = 2.5 / 150;
constexpr int kLoopTicks = 10 * 3 + 6 * 5;
constexpr int kNoteTicks[] = {0, 12, 30, 45};  // the notes heard in a loop

Module timing_song() {
    Module song;
    song.tempo = 3;
    song.bpm = 150;
    song.patterns[0].rows = 16;
    song.patterns[0]
        .at(0, 0, note(61, 1, 0x50))   // tick 0: volume 15
        .at(2, 0, note(kKeyOff))
        .at(4, 0, note(61, 1, 0x34))   // tick 12: volume 8
        .at(6, 0, note(kKeyOff))
        .at(8, 0, note(61, 1, 0x10))   // tick 24: volume 0
        .at(10, 0, note(61, 1, 0x50))  // tick 30, and 5 ticks a row from here
        .at(10, 1, xmtest::tempo(5))
        .at(11, 0, note(kKeyOff))
        .at(13, 0, note(61, 1, 0x50))  // tick 45
        .at(14, 0, note(kKeyOff));
    return song;
}

// The emulator's time of a write, in CPU cycles, from frames of a fixed
// length.
double cycles_at(const RegisterWrite& w, int frame_lines) {
    return (double(w.frame) * frame_lines + w.line) * 76.0 + w.cycle;
}

// When channel 1's notes start, in seconds of emulated time, from its level
// writes while the image plays for `seconds`: a note starts where the
// channel turns from silence (no level but 0 for over `rest` seconds) to
// its volume.
std::vector<double> note_starts(const std::filesystem::path& image, Standard standard, double seconds,
                                double rest) {
    const int frame_lines = standard == Standard::pal ? 312 : 262;
    const double cpu_hz = varnel::console::cpu_hz(standard == Standard::pal ? varnel::console::Standard::pal : varnel::console::Standard::ntsc);
    std::vector<double> heard;
    double last_sound = -1e12;
    for (const RegisterWrite& w : register_writes(image, "AUDV0", seconds)) {
        if ((w.value & 0x0f) == 0) continue;  // (AUDV keeps 4 bits)
        const double t = cycles_at(w, frame_lines) / cpu_hz;
        if (t - last_sound > rest) heard.push_back(t);
        last_sound = t;
    }
    return heard;
}

TEST_P(StellaPlayer, EventsKeepTheTrackersTimelineAndTheSongLoops) {
    const TempDir dir;
    const auto image = build_image(dir, timing_song(), GetParam());
    ASSERT_FALSE(image.empty());
    constexpr int kLoops = 3;
    const std::vector<double> heard = note_starts(image, GetParam(), kLoops * kLoopTicks * kTimingTick + 2.0, 0.02);
    ASSERT_GE(heard.size(), 4u * kLoops) << "notes heard";
    // Every sounding note, loop after loop, starts within a tick of the
    // tracker's timeline after the first; the one at volume 0 is not heard.
    for (int loop = 0; loop < kLoops; ++loop) {
        for (int i = 0; i < 4; ++i) {
            const double expected = (loop * kLoopTicks + kNoteTicks[i]) * kTimingTick;
            EXPECT_NEAR(heard[loop * 4 + i] - heard[0], expected, kTimingTick) << "loop " << loop << ", note " << i;
        }
    }
}

// The loudness of the notes at volumes 15, 8 and 0 in a recording of the
// timing song, found from the first two, which are heard apart.
std::optional<std::array<double, 3>> loudness(const Recording& r) {
    const std::vector<std::size_t> found = onsets(r.left, kSoundThreshold, samples(0.02));
    if (found.size() < 2) return std::nullopt;
    const std::size_t step = found[1] - found[0];  // 12 ticks
    std::array<double, 3> level{};
    for (int i = 0; i < 3; ++i) level[i] = rms(r.left, found[0] + i * step + samples(kTimingTick), samples(4 * kTimingTick));
    return level;
}

TEST_P(StellaPlayer, LouderVolumesSoundLouder) {
    const TempDir dir;
    const auto image = build_image(dir, timing_song(), GetParam());
    ASSERT_FALSE(image.empty());
    std::optional<std::array<double, 3>> level;
    for (int attempt = 0; attempt < 3; ++attempt) {  // (a stutter, as above)
        level = loudness(record(image, kLoopTicks * kTimingTick + 2.0));
        if (level && (*level)[0] > 1.4 * (*level)[1] && (*level)[1] > 10 * (*level)[2] && (*level)[2] < 0.005) break;
    }
    ASSERT_TRUE(level) << "the notes at volumes 15 and 8 weren't heard";
    const auto [v15, v8, v0] = *level;
    EXPECT_GT(v15, 1.4 * v8) << "volume 15 against 8";
    EXPECT_GT(v8, 10 * v0) << "volume 8 against 0";
    EXPECT_LT(v0, 0.005) << "volume 0 is silence";
}

// ---- a busy song: at 255 BPM and two ticks a row, an event every other
// tick with both channels changed, a new pattern every 16 rows. Channel 1
// plays C-5 on SQUARE every other row; channel 2 changes waveform and note
// every row, POLY9 (the longest table) among them.
constexpr double kBusyTick = 2.5 / 255;
constexpr int kBusyRowTicks = 2;
constexpr int kBusyPatterns = 4;
constexpr int kBusyRows = 16;

Module busy_song() {
    Module song;
    song.tempo = kBusyRowTicks;
    song.bpm = 255;
    song.patterns.resize(kBusyPatterns);
    song.order.clear();
    const std::uint8_t second[][2] = {{49, 2}, {37, 3}, {40, 4}, {44, 5}, {30, 6}, {25, 7}, {61, 1}};
    for (int p = 0; p < kBusyPatterns; ++p) {
        song.order.push_back(static_cast<std::uint8_t>(p));
        song.patterns[p].rows = kBusyRows;
        for (int r = 0; r < kBusyRows; ++r) {
            song.patterns[p].at(r, 0, r % 2 == 0 ? note(61, 1, 0x50) : note(kKeyOff));
            const auto& [n, instrument] = second[(p * kBusyRows + r) % 7];
            song.patterns[p].at(r, 1, note(n, instrument, 0x40));
        }
    }
    return song;
}

TEST_P(StellaPlayer, ABusySongKeepsTheTrackersTimeline) {
    const TempDir dir;
    const auto image = build_image(dir, busy_song(), GetParam());
    ASSERT_FALSE(image.empty());
    constexpr int kLoopRows = kBusyPatterns * kBusyRows;
    constexpr int kLoops = 2;
    constexpr double kRow = kBusyRowTicks * kBusyTick;
    // Channel 1's rests last a row.
    const std::vector<double> heard =
        note_starts(image, GetParam(), kLoops * kLoopRows * kRow + 2.0, 0.6 * kRow);
    ASSERT_GE(heard.size(), static_cast<std::size_t>(kLoops * kLoopRows / 2)) << "notes heard";
    for (std::size_t i = 0; i < kLoops * kLoopRows / 2; ++i) {
        EXPECT_NEAR(heard[i] - heard[0], 2.0 * i * kRow, kBusyTick) << "note " << i;
        if (HasFailure()) return;
    }
}

// ---- both channels at the top of their waveforms' ranges at once, where
// every sample steps: channel 1 plays its top note 3 rows out of 4,
// channel 2 changes between its top note and the one below on every row
// (an event every row), at 6 ticks a row and 125 BPM. The steps are read
// from the kernel's own writes of each channel's table pointer (pt, at $80
// and $80 + CH: the player's RAM, which an acme test holds to these), one
// a pair: each moves it on by the pair's steps.
constexpr unsigned kPointer1 = 0x80, kPointer2 = 0x8d;
struct Pairing {
    Voice channel[2];
};
void PrintTo(const Pairing& p, std::ostream* out) { *out << describe(p.channel[0]) << " and " << describe(p.channel[1]); }
constexpr double kTopTick = 2.5 / 125;
constexpr int kTopSpeed = 6;
constexpr double kTopRow = kTopSpeed * kTopTick;

Module top_song(const Pairing& pairing) {
    Module song;
    song.tempo = kTopSpeed;
    song.bpm = 125;
    song.patterns[0].rows = 16;
    for (int row = 0; row < 16; ++row) {
        const Voice& one = pairing.channel[0];
        const Voice& two = pairing.channel[1];
        if (row % 4 == 0) song.patterns[0].at(row, 0, note(one.note, one.waveform.instrument, 0x50));
        if (row % 4 == 3) song.patterns[0].at(row, 0, note(kKeyOff));
        song.patterns[0].at(row, 1, note(static_cast<std::uint8_t>(two.note - row % 2), two.waveform.instrument, 0x40));
    }
    return song;
}

// Steps a second at the note value the note table gives the voice.
double expected_steps(const Voice& v, Standard standard, int below = 0) {
    const double rate = standard == Standard::pal ? varnel::kRatePal : varnel::kRateNtsc;
    const std::uint8_t played = varnel::played_note(static_cast<std::uint8_t>(v.note - below), v.waveform.instrument);
    return rate * (65536.0 - varnel::note_value(played, v.waveform.doubled_div, rate)) / 65536.0;
}

// The steps of a channel between two times, from its pointer's writes: a
// write 0 to 2 on from the one before is the kernel's; others (a table's
// end, a note's start) move it elsewhere.
struct PointerWrite {
    double at;
    unsigned value;
};
double steps_between(const std::vector<PointerWrite>& writes, double from, double to) {
    double steps = 0;
    for (std::size_t i = 1; i < writes.size(); ++i) {
        if (writes[i].at < from || writes[i].at >= to) continue;
        const unsigned moved = (writes[i].value - writes[i - 1].value) & 0xff;
        if (moved <= 2) steps += moved;
    }
    return steps;
}

class TopPairings : public testing::TestWithParam<std::tuple<Pairing, Standard>> {
protected:
    void SetUp() override {
        if (!stella_available()) GTEST_SKIP() << "stella or xvfb-run is not installed";
        if (!xmtest::find_program("acme")) GTEST_SKIP() << "acme is not installed";
    }
};

TEST_P(TopPairings, HoldPitchFramesAndTime) {
    const auto& [pairing, standard] = GetParam();
    const int lines = standard == Standard::pal ? 312 : 262;
    const double cpu_hz = varnel::console::cpu_hz(standard == Standard::pal ? varnel::console::Standard::pal : varnel::console::Standard::ntsc);
    const TempDir dir;
    const auto image = build_image(dir, top_song(pairing), standard);
    ASSERT_FALSE(image.empty());
    const std::vector<RegisterWrite> writes =
        register_writes(image, {"VSYNC", "AUDV0", "$80", "$8d"}, 4.0);
    std::vector<double> sounding;  // channel 1's writes of a level above 0
    std::vector<PointerWrite> pointer[2];
    std::vector<RegisterWrite> vsync;
    for (const RegisterWrite& w : writes) {
        if (w.frame < 10) continue;  // the emulator's and the player's start
        const double at = cycles_at(w, lines) / cpu_hz;
        if (w.reg == 0) vsync.push_back(w);
        if (w.reg == 1 && (w.value & 15) != 0) sounding.push_back(at);
        if (w.reg >= 2) pointer[w.reg - 2].push_back({at, w.value});
    }
    // Every frame has the standard's lines.
    ASSERT_GT(vsync.size(), 100u) << "too few VSYNC writes";
    for (std::size_t i = 0; i + 1 < vsync.size(); ++i) {
        if ((vsync[i].value & 2) == 0) continue;
        EXPECT_EQ(vsync[i].line, lines - 3) << "VSYNC on, frame " << vsync[i].frame;
        EXPECT_EQ(vsync[i + 1].frame, vsync[i].frame + 1) << "frame " << vsync[i].frame;
        if (HasFailure()) return;
    }
    // Channel 1's notes start where the tracker's rows put them, within
    // 2 ms, each after a row of silence, and step at their note's rate.
    std::vector<double> starts;
    for (std::size_t i = 0; i < sounding.size(); ++i) {
        if (i == 0 || sounding[i] - sounding[i - 1] > kTopRow / 2) starts.push_back(sounding[i]);
    }
    ASSERT_GE(starts.size(), 4u) << "notes heard on channel 1";
    const double one = expected_steps(pairing.channel[0], standard);
    for (std::size_t n = 1; n + 1 < starts.size(); ++n) {
        EXPECT_NEAR(starts[n] - starts[1], (n - 1) * 4 * kTopRow, 0.002) << "note " << n;
        const double from = starts[n] + kTopTick, to = starts[n] + 2.5 * kTopRow;
        EXPECT_NEAR(cents(steps_between(pointer[0], from, to) / (to - from), one), 0.0, 5.0)
            << describe(pairing.channel[0]) << ", note " << n;
    }
    // Channel 2, on its two notes in turn, steps at their rates throughout.
    ASSERT_GE(pointer[1].size(), 2u) << "channel 2 silent";
    const double from = pointer[1].front().at + kTopRow, to = pointer[1].back().at;
    const double two = (expected_steps(pairing.channel[1], standard) + expected_steps(pairing.channel[1], standard, 1)) / 2;
    EXPECT_NEAR(cents(steps_between(pointer[1], from, to) / (to - from), two), 0.0, 5.0) << describe(pairing.channel[1]);
}

// The top note of each waveform that varnel converts (B-7, G#7, A-6, G#5,
// G#5, A-1, A-1).
Voice top(const Waveform& w) { return {w, varnel::highest_note(w.instrument)}; }
const Voice kTopSquare = top(kSquare), kTopPoly9 = top(kPoly9), kTopPoly4 = top(kPoly4), kTopR1813 = top(kR1813),
            kTopPoly5 = top(kPoly5), kTopPoly5_4 = top(kPoly5_4), kTopR1813Poly4 = top(kR1813Poly4);

INSTANTIATE_TEST_SUITE_P(
    Standards, TopPairings,
    testing::Combine(testing::Values(Pairing{{kTopSquare, kTopSquare}}, Pairing{{kTopPoly4, kTopPoly4}},
                                     Pairing{{kTopR1813, kTopPoly5}}, Pairing{{kTopPoly9, kTopPoly9}},
                                     Pairing{{kTopPoly5_4, kTopR1813Poly4}}, Pairing{{kTopR1813Poly4, kTopSquare}}),
                     testing::Values(Standard::ntsc, Standard::pal)),
    [](const testing::TestParamInfo<std::tuple<Pairing, Standard>>& info) {
        const Pairing& p = std::get<0>(info.param);
        std::string name = std::string(p.channel[0].waveform.name) + "_" + std::string(p.channel[1].waveform.name) +
                           "_" + std::string(name_of(std::get<1>(info.param)));
        return name;
    });

// ---- the picture: every frame has the standard's line count, with VSYNC
// on from the start of its last 3 lines (Stella numbers a frame's lines
// from the end of VSYNC), whether the song is calm or as busy as can be.
TEST_P(StellaPlayer, FramesAreStable) {
    const Standard standard = GetParam();
    const int lines = standard == Standard::pal ? 312 : 262;
    const std::pair<const char*, Module> songs[] = {{"segments", segment_song(pitch_segments())},
                                                    {"busy", busy_song()}};
    for (const auto& [name, song] : songs) {
        SCOPED_TRACE(name);
        const TempDir dir;
        const auto image = build_image(dir, song, standard);
        ASSERT_FALSE(image.empty());
        const std::vector<RegisterWrite> writes = register_writes(image, "VSYNC", 4.0);
        ASSERT_GT(writes.size(), 100u) << "too few VSYNC writes";
        // The first frames are the emulator's and the player's start.
        for (std::size_t i = 10; i + 1 < writes.size(); i += 1) {
            const RegisterWrite& w = writes[i];
            const RegisterWrite& next = writes[i + 1];
            if (w.value & 2) {
                EXPECT_EQ(w.line, lines - 3) << "VSYNC on, frame " << w.frame;
                EXPECT_EQ(next.value & 2, 0u) << "VSYNC on twice, frame " << w.frame;
                EXPECT_EQ(next.frame, w.frame + 1) << "frame " << w.frame;
            } else {
                EXPECT_EQ(w.line, 0) << "VSYNC off, frame " << w.frame;
                EXPECT_NE(next.value & 2, 0u) << "VSYNC off twice, frame " << w.frame;
            }
            if (HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, StellaPlayer, testing::Values(Standard::ntsc, Standard::pal),
                         [](const testing::TestParamInfo<Standard>& info) { return std::string(name_of(info.param)); });

}  // namespace
}  // namespace playertest
