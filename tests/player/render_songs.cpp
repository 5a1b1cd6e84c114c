#include "render_songs.h"

#include <stdexcept>

#include "module_model.h"
#include "musicdata/waveforms.h"

namespace playertest {

namespace {

using xmtest::Module;
using xmtest::note;

constexpr std::uint8_t kKeyOff = 97;

// The volume column value that the TIA plays at `volume`.
std::uint8_t xm_volume(int volume) { return static_cast<std::uint8_t>(0x10 + 4 * volume + 4); }

// Each waveform on channel 1 for four rows after a rest, and on channel 2,
// two rows later, the waveforms in another order: both channels sound
// together half the time.
Module waveform_song() {
    const std::pair<std::uint8_t, std::uint8_t> voices[] = {{61, 1}, {49, 2}, {53, 3}, {46, 4},
                                                            {49, 5}, {13, 6}, {13, 7}};  // (note, instrument)
    Module song;
    song.tempo = 4;
    song.bpm = 125;
    song.patterns[0].rows = 7 * 6 + 2;
    for (int s = 0; s < 7; ++s) {
        const auto [one_note, one] = voices[s];
        const auto [two_note, two] = voices[(s + 3) % 7];
        song.patterns[0].at(6 * s + 1, 0, note(one_note, one, 0x50)).at(6 * s + 5, 0, note(kKeyOff));
        song.patterns[0].at(6 * s + 3, 1, note(two_note, two, 0x40)).at(6 * s + 7, 1, note(kKeyOff));
    }
    return song;
}

// Channel 1 plays SQUARE C-5 at volumes 0 to 15, channel 2 POLY4 A-4 at 15
// down to 0, three rows apart.
Module volume_song() {
    Module song;
    song.tempo = 3;
    song.bpm = 150;
    song.patterns[0].rows = 16 * 6 + 4;
    for (int v = 0; v < 16; ++v) {
        song.patterns[0].at(6 * v + 1, 0, note(61, 1, xm_volume(v))).at(6 * v + 5, 0, note(kKeyOff));
        song.patterns[0].at(6 * v + 4, 1, note(58, 3, xm_volume(15 - v))).at(6 * v + 8, 1, note(kKeyOff));
    }
    return song;
}

// Notes of one and two rows, rests of one to three rows (a key-off, then
// empty rows), speed changes within a pattern, two patterns, one of them
// played twice.
Module rest_song() {
    Module song;
    song.tempo = 2;
    song.bpm = 140;
    song.patterns.assign(2, xmtest::Pattern{});
    song.order = {0, 1, 0};
    xmtest::Pattern& a = song.patterns[0];
    a.rows = 24;
    a.at(0, 0, note(61, 1, 0x50)).at(1, 0, note(kKeyOff)).at(2, 0, note(65, 1, 0x30)).at(4, 0, note(kKeyOff));
    a.at(7, 0, note(57, 3, 0x50)).at(8, 0, note(kKeyOff)).at(9, 0, note(49, 2, 0x50)).at(11, 0, note(kKeyOff));
    a.at(8, 1, xmtest::tempo(5));
    a.at(3, 1, note(46, 5, 0x48)).at(5, 1, note(kKeyOff)).at(10, 1, note(40, 4, 0x50)).at(12, 1, note(kKeyOff));
    a.at(14, 0, note(63, 1, 0x50)).at(15, 0, note(kKeyOff)).at(17, 1, note(20, 6, 0x50)).at(19, 1, note(kKeyOff));
    a.at(16, 1, xmtest::tempo(3));
    xmtest::Pattern& b = song.patterns[1];
    b.rows = 12;
    b.at(0, 1, note(51, 1, 0x50)).at(2, 1, note(kKeyOff)).at(3, 0, note(22, 7, 0x50)).at(4, 0, note(kKeyOff));
    b.at(6, 1, note(56, 3, 0x38)).at(7, 1, note(kKeyOff)).at(8, 0, note(60, 1, 0x50)).at(10, 0, note(kKeyOff));
    return song;
}

}  // namespace

std::vector<RenderSong> render_songs() {
    return {{"waveforms", waveform_song()}, {"volumes", volume_song()}, {"rests", rest_song()}};
}

std::vector<Note> timeline(const Module& module, Standard standard, unsigned channel, unsigned passes) {
    auto parsed = xm::XModule::parse(xmtest::write_xm(module));
    if (!parsed) throw std::runtime_error(parsed.error().why);
    const double tick = 2.5 / module.bpm;
    const auto ticks = acmetest::expected_song(parsed.value(), rate_of(standard));
    std::vector<Note> notes;
    bool sounding = false;
    for (std::size_t t = 0; t < passes * ticks.size(); ++t) {
        const acmetest::Sound& sound = ticks[t % ticks.size()].tick.channel[channel];
        const bool sounds = sound.volume > 0 && sound.note != 0xffff;
        if (sounds && !sounding) notes.push_back({t * tick, 0, sound.waveform, sound.volume, sound.note});
        if (sounding && !sounds) notes.back().end = t * tick;
        sounding = sounds;
    }
    if (sounding) notes.back().end = passes * ticks.size() * tick;
    return notes;
}

double note_frequency(const Note& note, Standard standard) {
    const unsigned steps = varnel::kWaveforms[note.waveform].steps;
    if (steps > 31) return 0;
    return rate_of(standard) * (65536.0 - note.value) / 65536.0 / steps;
}

}  // namespace playertest
