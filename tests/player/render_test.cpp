// varnel-rom --wav: what the console plays, rendered on the console model,
// held against the tracker's timeline of the song and the note tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "audio.h"
#include "clocks.h"
#include "console.h"
#include "render_songs.h"
#include "rom.h"
#include "run_varnel.h"
#include "wav.h"

namespace playertest {
namespace {

// A note starts where a channel moves after 10 ms without moving.
constexpr float kEdge = 0.01f;
constexpr double kStill = 0.010;

varnel::console::Standard console_standard(Standard standard) {
    return standard == Standard::pal ? varnel::console::Standard::pal : varnel::console::Standard::ntsc;
}

// The TIA's audio clock, at which the renders here are made (--native-rate):
// their edges fall on its samples, without the ringing that band-limiting
// adds before an edge. (A WAV file's header holds the rate in whole hertz.)
double tia_rate(Standard standard) { return varnel::console::cpu_hz(console_standard(standard)) / 38; }

// The player steps its channels once every 88 cycles, in a frame's whole
// slots: its pitch against the note tables' rate, in cents (README, "What
// the player does"; -1.0 NTSC, -1.8 PAL).
double player_cents(Standard standard) {
    const auto console = console_standard(standard);
    const double frame_cycles = varnel::console::lines_per_frame(console) * double{varnel::console::kCyclesPerLine};
    const double slots = std::floor(frame_cycles / 88);
    return 1200 * std::log2(slots * varnel::console::cpu_hz(console) / frame_cycles / rate_of(standard));
}

std::size_t at_sample(double seconds, double rate) { return static_cast<std::size_t>(std::lround(seconds * rate)); }

// When a channel of the render moves after 10 ms of standing still, in
// seconds.
std::vector<double> heard_onsets(const Sound& channel, double rate) {
    std::vector<double> onsets;
    for (std::size_t at : edge_onsets(channel, kEdge, at_sample(kStill, rate))) onsets.push_back(at / rate);
    return onsets;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

std::string listed(const std::vector<double>& seconds) {
    std::ostringstream text;
    for (double s : seconds) text << " " << s;
    return text.str();
}

struct Channel {
    std::vector<Note> notes;     // in the rendered time
    std::vector<double> onsets;  // heard, in seconds
};

// When a channel starts to sound after 10 ms of silence, by the player's
// writes to its volume register on the console model, in seconds.
std::vector<double> written_onsets(const std::vector<std::uint8_t>& image, Standard standard, unsigned channel,
                                   double seconds) {
    const double cpu_hz = varnel::console::cpu_hz(console_standard(standard));
    varnel::console::Console console(image);
    std::vector<double> onsets;
    double sounded = -1;
    console.on_tia_write = [&](std::uint64_t cycle, std::uint8_t reg, std::uint8_t value) {
        if (reg != 0x19 + channel || (value & 15) == 0) return;
        const double t = static_cast<double>(cycle) / cpu_hz;
        if (sounded < 0 || t - sounded >= kStill) onsets.push_back(t);
        sounded = t;
    };
    while (console.cycle() < seconds * cpu_hz && console.step()) {
    }
    EXPECT_EQ(console.fault(), "");
    return onsets;
}

// Each song rendered in stereo at the TIA's rate, on either standard.
class Render : public testing::TestWithParam<std::tuple<std::size_t, Standard>> {
protected:
    void SetUp() override {
        if (!xmtest::find_program("acme")) GTEST_SKIP() << "acme is not installed";
        wav = render_wav(dir, song.module, standard, {"--stereo", "--native-rate"});
        ASSERT_TRUE(wav);
        ASSERT_EQ(wav->channels.size(), 2u);
        ASSERT_EQ(wav->rate, std::lround(rate));
        length = static_cast<double>(wav->channels[0].size()) / rate;
    }

    const RenderSong song = render_songs()[std::get<0>(GetParam())];
    const Standard standard = std::get<1>(GetParam());
    const double rate = tia_rate(standard);
    const xmtest::TempDir dir;
    std::optional<Wav> wav;
    double length = 0;
};

// Every note of each channel starts on its tick, within 1 ms once the
// player's start is taken off (the same for all of them: the player starts
// each event 0.6 to 1.9 ms after its tick, README "What the player does"),
// over one pass of the song and the start of the next; and sounds at its
// note table's pitch as the player plays it (its steps' rate against the
// tables'), within what a measurement over a short note can tell. The
// render itself keeps the player's time to the audio clock
// (HearsNotesStartWhereThePlayerWritesThem).
TEST_P(Render, KeepsTheTrackersTimelineAndTheNoteTablesPitch) {
    const double on_time = 0.001;
    Channel channels[2];
    std::vector<double> offsets;
    for (unsigned c = 0; c < 2; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        const std::vector<Note> notes = timeline(song.module, standard, c, 2);
        const std::vector<double> heard = heard_onsets(wav->channels[c], rate);
        ASSERT_FALSE(heard.empty() || notes.empty());
        // Each note that starts within the render, by the first note's
        // start, is heard within two ticks of it, and nothing else is.
        const double first = heard[0] - notes[0].start;
        const double within = 2 * on_time;
        std::size_t h = 0;
        for (const Note& note : notes) {
            if (note.start + first > length - within) break;
            const bool extra = h < heard.size() && heard[h] < note.start + first - within;
            ASSERT_FALSE(extra) << "a note heard at " << heard[h] << " s\nheard:" << listed(heard);
            ASSERT_TRUE(h < heard.size() && heard[h] < note.start + first + within)
                << "the note at " << note.start << " s isn't heard\nheard:" << listed(heard);
            channels[c].notes.push_back(note);
            channels[c].onsets.push_back(heard[h]);
            offsets.push_back(heard[h++] - note.start);
        }
    }
    const double start = median(offsets);
    EXPECT_LT(std::fabs(start), 0.05) << "the player's start";

    for (unsigned c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i < channels[c].notes.size(); ++i) {
            const Note& note = channels[c].notes[i];
            SCOPED_TRACE("channel " + std::to_string(c + 1) + ", note at " + std::to_string(note.start) + " s");
            EXPECT_NEAR(channels[c].onsets[i] - start, note.start, on_time);
            const double expected = note_frequency(note, standard);
            if (expected == 0 || note.end - note.start < 0.15 || note.end + start > length) continue;
            const std::size_t from = at_sample(note.start + start + 0.03, rate);
            const std::size_t count = at_sample(note.end - note.start - 0.05, rate);
            const auto heard = pitch(wav->channels[c], from, count, expected, rate, 0.08);
            ASSERT_TRUE(heard) << "no pitch within 3 % of " << expected << " Hz";
            EXPECT_NEAR(cents(*heard, expected), player_cents(standard), 1.5) << *heard << " Hz against " << expected << " Hz";
        }
    }
}

// The render hears each note start where the player's first write of its
// volume puts it, within an audio clock.
TEST_P(Render, HearsNotesStartWhereThePlayerWritesThem) {
    ASSERT_FALSE(build_image(dir, song.module, standard).empty());
    const std::string image_bytes = dir.read("song.bin");
    for (unsigned c = 0; c < 2; ++c) {
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        std::vector<double> written =
            written_onsets(std::vector<std::uint8_t>(image_bytes.begin(), image_bytes.end()), standard, c, length);
        std::vector<double> heard = heard_onsets(wav->channels[c], rate);
        // (A note may start in the render's last milliseconds.)
        while (!written.empty() && written.back() > length - 0.005) written.pop_back();
        while (!heard.empty() && heard.back() > length - 0.005) heard.pop_back();
        ASSERT_EQ(heard.size(), written.size()) << "heard:" << listed(heard) << "\nwritten:" << listed(written);
        // The first clock after the write takes it.
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_GT(heard[i], written[i]) << "note " << i;
            EXPECT_LE(heard[i], written[i] + 1.000001 / rate) << "note " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Songs, Render, testing::Combine(testing::Values(0u, 1u, 2u), testing::Values(Standard::ntsc, Standard::pal)),
    [](const testing::TestParamInfo<std::tuple<std::size_t, Standard>>& info) {
        return render_songs()[std::get<0>(info.param)].name + "_" + name_of(std::get<1>(info.param));
    });

}  // namespace
}  // namespace playertest
