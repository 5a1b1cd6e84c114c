// The TIA instrument kit as the build writes it: a template song to start
// from, which varnel converts; .xi files that carry the same instruments;
// and samples tuned so that trackers play the cartridge's pitches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kit_files.h"
#include "pitch.h"
#include "run_varnel.h"

namespace kittest {
namespace {

struct Expected {
    const char* symbol;
    const char* name;
};

// Instruments 1 to 7.
constexpr Expected kKit[] = {
    {"SQUARE", "SQUARE up to B-7"},   {"POLY9", "POLY9 up to G#7"},       {"POLY4", "POLY4 up to A-6"},
    {"R1813", "R1813 up to G#5"},     {"POLY5", "POLY5 up to G#5"},       {"POLY5_4", "POLY5_4 up to A-1"},
    {"R1813_POLY4", "R1813_POLY4 up to A-1"},
};

std::vector<Instrument> template_instruments() {
    auto song = xm::XModule::parse(read_file(kit_dir() / "tia-kit.xm"));
    if (!song) {
        ADD_FAILURE() << "tia-kit.xm: " << song.error().why;
        return {};
    }
    return instruments(song.value());
}

TEST(KitFiles, TheTemplateIsAnEmptySongWithTheSevenInstruments) {
    auto parsed = xm::XModule::parse(read_file(kit_dir() / "tia-kit.xm"));
    ASSERT_TRUE(parsed) << parsed.error().why;
    const xm::XModule& song = parsed.value();
    EXPECT_EQ(song.channel_count(), 2);
    EXPECT_EQ(song.default_tempo(), 6);
    EXPECT_EQ(song.default_bpm(), 125);
    EXPECT_EQ(song.sequence(), xm::Bytes{0});
    ASSERT_EQ(song.patterns.size(), 1u);
    EXPECT_EQ(song.patterns[0].row_count(), 64);
    for (const xm::XMTrack& track : song.patterns[0].tracks) {
        for (std::size_t row = 0; row < 64; ++row) EXPECT_EQ(track.cell(row), xm::XMCell{}) << "row " << row;
    }

    const std::vector<Instrument> kit = instruments(song);
    ASSERT_EQ(kit.size(), std::size(kKit));
    for (std::size_t i = 0; i < kit.size(); ++i) {
        SCOPED_TRACE(kKit[i].symbol);
        EXPECT_EQ(kit[i].name, kKit[i].name);
        // Every note plays the one sample, with no envelope: a key-off
        // silences it at once, as a rest does on the cartridge.
        EXPECT_TRUE(std::all_of(kit[i].body.begin(), kit[i].body.end(), [](std::uint8_t b) { return b == 0; }));
        ASSERT_EQ(kit[i].samples.size(), 1u);
        const Sample& sample = kit[i].samples[0];
        EXPECT_EQ(sample.name, kKit[i].name);
        EXPECT_EQ(sample.type, 1) << "a forward loop of 8-bit frames";
        EXPECT_EQ(sample.loop_start, 0u);
        EXPECT_EQ(sample.loop_length, sample.frames.size());
        EXPECT_EQ(sample.volume, 64);
        EXPECT_TRUE(stepped_bits(sample, varnel::kWaveforms[i].steps)) << "not a whole period of equal steps";
    }
}

TEST(KitFiles, EachXiFileHoldsTheTemplatesInstrument) {
    const std::vector<Instrument> kit = template_instruments();
    ASSERT_EQ(kit.size(), std::size(kKit));
    for (std::size_t i = 0; i < kit.size(); ++i) {
        SCOPED_TRACE(kKit[i].symbol);
        const std::optional<Instrument> xi = read_xi(read_file(kit_dir() / (std::string(kKit[i].symbol) + ".xi")));
        ASSERT_TRUE(xi) << "not an instrument file";
        EXPECT_EQ(*xi, kit[i]);
    }
}

// How often a tracker plays the whole sample for a note, with a
// linear-frequency table: C-4 plays a sample at 8363 frames a second, moved
// by the relative note and the finetune, in 1/128 semitone. FastTracker 2
// starts a note with the finetune's top five bits only.
double tracker_repetition_rate(std::uint8_t note, const Sample& sample, bool top_five_bits) {
    const int finetune = top_five_bits ? (sample.finetune >> 3) * 8 : sample.finetune;
    const double semitones = note - 49 + sample.relative_note + finetune / 128.0;
    return 8363.0 * std::pow(2.0, semitones / 12.0) / static_cast<double>(sample.frames.size());
}

TEST(KitFiles, TrackersPlayEveryNoteOfTheRangeAtTheCartridgesPitch) {
    const std::vector<Instrument> kit = template_instruments();
    ASSERT_EQ(kit.size(), std::size(kKit));
    for (std::size_t i = 0; i < kit.size(); ++i) {
        SCOPED_TRACE(kKit[i].symbol);
        const auto instrument = static_cast<std::uint8_t>(i + 1);
        const Sample& sample = kit[i].samples.at(0);
        for (std::uint8_t note = 1; note <= varnel::highest_note(instrument); ++note) {
            SCOPED_TRACE(int{note});
            const double cartridge = cartridge_repetition_rate(note, instrument);
            for (bool top_five_bits : {false, true}) {
                EXPECT_NEAR(cents(tracker_repetition_rate(note, sample, top_five_bits), cartridge), 0.0, 2.0);
            }
            // Trackers play ten octaves, up to B-9.
            EXPECT_GE(note + sample.relative_note, 1);
            EXPECT_LE(note + sample.relative_note, 120);
        }
    }
}

// A song started from the template begins with nothing that the cartridge
// plays differently from the tracker: restart position 0, two channels, no
// effects.
TEST(KitFiles, VarnelConvertsTheTemplateCleanly) {
    const xmtest::TempDir dir;
    const std::string song = (kit_dir() / "tia-kit.xm").string();
    const xmtest::RunOutput run = xmtest::run_varnel(dir, {song});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("Replaced"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nSuccess, "), std::string::npos) << run.out;

    const xmtest::RunOutput check = xmtest::run_varnel(dir, {"--check", song});
    EXPECT_EQ(check.status, 0);
    const std::string alike =
        "\n\nWhere the cartridge plays differently from the tracker:\n"
        "The cartridge plays this song as the tracker does.\n";
    EXPECT_TRUE(check.out.ends_with(alike)) << check.out;
}

}  // namespace
}  // namespace kittest
