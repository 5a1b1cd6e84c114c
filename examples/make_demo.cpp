// Writes the demo song examples/demo.xm: a short tune in A minor that shows
// what a song for the two TIA channels looks like. Both channels are used, all
// seven waveforms appear, notes carry volume-column values, and each pattern
// has its own speed (effect F).
//
// The seven instruments are those of the TIA instrument kit, so that the song
// sounds in a tracker as it does on the cartridge. varnel itself never reads
// them.
//
// Usage: make_demo OUTPUT.xm
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bytes.h"
#include "musicdata/tia_kit.h"
#include "xm_song.h"

namespace {

using varnel::kit::Bytes;

constexpr std::uint16_t kChannels = 2;
constexpr std::uint8_t kEmpty = 0x80;  // packed cell with no fields
constexpr std::uint8_t kSpeedEffect = 0x0F;

// Instrument numbers, which select the TIA waveforms.
enum Instrument : std::uint8_t { SQUARE = 1, POLY9, POLY4, R1813, POLY5, POLY5_4, R1813_POLY4 };

// Note numbers as trackers count them: 1 is C-0, 49 is C-4, 97 is key-off.
enum Note : std::uint8_t {
    C1 = 13, F1 = 18, F2 = 30, G2 = 32, A2 = 34, C3 = 37, A3 = 46, C4 = 49, D4 = 51, E4 = 53, F4 = 54,
    G4 = 56, A4 = 58, B4 = 60, C5 = 61, D5 = 63, E5 = 65, KeyOff = 97
};

// Volume column: 0x10 + volume (0 to 64).
constexpr std::uint8_t vol(int volume) { return static_cast<std::uint8_t>(0x10 + volume); }

struct Cell {
    std::uint8_t note = 0, instrument = 0, volume = 0, effect = 0, param = 0;
    bool has_effect = false;
};

struct Pattern {
    int rows;
    std::map<std::pair<int, int>, Cell> cells;  // (row, channel)

    Pattern& note(int row, int channel, std::uint8_t n, std::uint8_t instrument, std::uint8_t volume = 0) {
        Cell& cell = cells[{row, channel}];
        cell.note = n;
        cell.instrument = instrument;
        cell.volume = volume;
        return *this;
    }
    // A volume change without a new note.
    Pattern& volume(int row, int channel, std::uint8_t volume) {
        cells[{row, channel}].volume = volume;
        return *this;
    }
    Pattern& speed(int row, int channel, std::uint8_t ticks_per_row) {
        Cell& cell = cells[{row, channel}];
        cell.effect = kSpeedEffect;
        cell.param = ticks_per_row;
        cell.has_effect = true;
        return *this;
    }
};

Bytes packed_cells(const Pattern& pattern) {
    Bytes out;
    for (int r = 0; r < pattern.rows; ++r) {
        for (int c = 0; c < kChannels; ++c) {
            const auto it = pattern.cells.find({r, c});
            if (it == pattern.cells.end()) {
                out.push_back(kEmpty);
                continue;
            }
            const Cell& cell = it->second;
            const bool fields[5] = {cell.note != 0, cell.instrument != 0, cell.volume != 0, cell.has_effect,
                                    cell.has_effect};
            const std::uint8_t values[5] = {cell.note, cell.instrument, cell.volume, cell.effect, cell.param};
            std::uint8_t flags = kEmpty;
            for (int f = 0; f < 5; ++f) flags |= fields[f] ? static_cast<std::uint8_t>(1u << f) : 0;
            out.push_back(flags);
            for (int f = 0; f < 5; ++f) {
                if (fields[f]) out.push_back(values[f]);
            }
        }
    }
    return out;
}

std::vector<Pattern> score() {
    std::vector<Pattern> patterns;

    // 0: intro. Square arpeggios over Am F C G, accents at full volume and
    // the other notes softer; a slow R1813 bass.
    Pattern intro{32, {}};
    const std::uint8_t chords[4][4] = {{A4, C5, E5, C5}, {F4, A4, C5, A4}, {C4, E4, G4, E4}, {G4, B4, D5, B4}};
    const std::uint8_t bass[4] = {A2, F2, C3, G2};
    for (int bar = 0; bar < 4; ++bar) {
        for (int step = 0; step < 4; ++step) {
            intro.note(bar * 8 + step * 2, 0, chords[bar][step], SQUARE, step == 0 ? 0 : vol(32));
        }
        intro.note(bar * 8, 1, bass[bar], R1813, vol(48));
    }
    patterns.push_back(intro);

    // 1: groove, faster. POLY9 lead (one octave up); channel 2 shares
    // kick, POLY4 bass, snare and hi-hat.
    Pattern groove{32, {}};
    groove.speed(0, 0, 4);
    const std::pair<int, std::uint8_t> lead[] = {{0, A3}, {4, C4}, {6, E4}, {8, D4}, {12, C4}, {16, E4}, {20, G4}, {24, A4}};
    for (const auto& [row, n] : lead) groove.note(row, 0, n, POLY9, row == 24 ? vol(64) : 0);
    groove.volume(27, 0, vol(40)).volume(29, 0, vol(24)).volume(31, 0, vol(12));
    for (int bar = 0; bar < 4; ++bar) {
        const int row = bar * 8;
        groove.note(row, 1, C1, POLY5_4)
            .note(row + 2, 1, bass[bar], POLY4, vol(56))
            .note(row + 4, 1, F1, R1813_POLY4)
            .note(row + 6, 1, C5, POLY5, vol(24));
    }
    patterns.push_back(groove);

    // 2: swell. One long square note that grows and fades row by row
    // over a pulsing bass, back at the song's speed, which the tracker
    // would otherwise carry over from the groove.
    Pattern swell{32, {}};
    swell.speed(0, 0, 6);
    swell.note(0, 0, E5, SQUARE, vol(4));
    for (int row = 1; row < 32; ++row) {
        const int level = row < 16 ? 4 + row * 4 : 64 - (row - 15) * 3;
        swell.volume(row, 0, vol(level));
    }
    for (int bar = 0; bar < 4; ++bar) {
        swell.note(bar * 8, 1, bass[bar], R1813).note(bar * 8 + 4, 1, bass[bar], R1813, vol(32));
    }
    patterns.push_back(swell);

    // 3: outro, slower. The arpeggio falls and fades; both channels stop
    // with a key-off.
    Pattern outro{32, {}};
    outro.speed(0, 0, 8);
    const std::uint8_t fall[] = {E5, C5, A4, E4, C4, A3};
    for (int i = 0; i < 6; ++i) outro.note(i * 4, 0, fall[i], SQUARE, vol(64 - i * 8));
    outro.note(0, 1, A2, R1813).volume(12, 1, vol(40)).volume(20, 1, vol(20));
    outro.note(28, 0, KeyOff, 0).note(28, 1, KeyOff, 0);
    patterns.push_back(outro);

    return patterns;
}

Bytes demo_song() {
    std::vector<varnel::kit::XmPattern> blocks;
    for (const Pattern& pattern : score()) {
        blocks.push_back({static_cast<std::uint16_t>(pattern.rows), packed_cells(pattern)});
    }
    return varnel::kit::xm_song("varnel demo", "make_demo", {0, 1, 2, 1, 3}, kChannels, blocks,
                                varnel::kit::tia_kit());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: make_demo OUTPUT.xm\n", stderr);
        return 2;
    }
    const Bytes song = demo_song();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(song.data(), 1, song.size(), file) == song.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
