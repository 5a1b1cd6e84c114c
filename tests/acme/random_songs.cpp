#include "random_songs.h"

namespace acmetest {

namespace {

// Only the raw generator is used: the standard distributions differ between
// library implementations, and a seed must give the same song everywhere.
class Dice {
public:
    explicit Dice(std::mt19937& random) : random_(random) {}
    unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }
    unsigned between(unsigned lo, unsigned hi) { return lo + below(hi - lo + 1); }
    bool percent(unsigned p) { return below(100) < p; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(random_()); }

private:
    std::mt19937& random_;
};

xmtest::Cell random_cell(Dice& dice, unsigned note_percent, bool on_played_channel) {
    xmtest::Cell cell;
    if (dice.percent(note_percent)) {
        cell.note = static_cast<std::uint8_t>(dice.percent(8) ? 97 : dice.between(1, 97));
    }
    if (dice.percent(45)) cell.instrument = static_cast<std::uint8_t>(on_played_channel ? dice.between(0, 7) : dice.byte());
    if (dice.percent(35)) {
        // Mostly real volumes (0x10 to 0x50); the rest are column effects
        // that don't set a volume.
        cell.volume = dice.percent(75) ? static_cast<std::uint8_t>(dice.between(0x10, 0x50)) : dice.byte();
        if (*cell.volume >= 0x10 && *cell.volume <= 0x50 && dice.percent(50)) {
            // Quiet volumes are where the silent entries come from.
            cell.volume = static_cast<std::uint8_t>(dice.between(0x10, 0x18));
        }
    }
    const unsigned effect = dice.below(100);
    if (effect < 8) {
        cell.effect = 0x0F;
        cell.param = static_cast<std::uint8_t>(dice.between(1, 31));
    } else if (effect < 10) {
        cell.effect = 0x0F;  // a BPM change, which leaves the ticks per row alone
        cell.param = static_cast<std::uint8_t>(dice.between(0x20, 0xff));
    } else if (effect < 11) {
        cell.effect = 0x0F;  // no parameter: nothing changes
    } else if (effect < 16) {
        cell.effect = static_cast<std::uint8_t>(dice.between(0, 0x0E));
        cell.param = dice.byte();
    }
    // All five bytes, absent ones as 0: a note 0 that is present. A tempo
    // effect would get the parameter 0 that way, so it keeps its packed form.
    if (dice.percent(4) && cell.effect != 0x0F) cell.unpacked = true;
    return cell;
}

}  // namespace

xmtest::Module random_song(std::mt19937& random) {
    Dice dice(random);
    xmtest::Module song;
    song.channels = static_cast<std::uint16_t>(dice.between(2, 4));
    song.tempo = static_cast<std::uint16_t>(dice.between(1, 31));
    song.bpm = static_cast<std::uint16_t>(dice.between(32, 255));
    song.patterns.assign(dice.between(1, 5), xmtest::Pattern{});
    for (xmtest::Pattern& pattern : song.patterns) {
        pattern.rows = static_cast<std::uint16_t>(dice.percent(10) ? dice.between(1, 3) : dice.between(1, 64));
        // From nearly empty patterns to busy ones whose blocks come close to
        // (and sometimes pass) 255 bytes.
        const unsigned density = dice.between(2, 100);
        const unsigned note_percent = dice.between(30, 95);
        for (int r = 0; r < pattern.rows; ++r) {
            for (int c = 0; c < song.channels; ++c) {
                if (dice.percent(density)) pattern.at(r, c, random_cell(dice, note_percent, c < 2));
            }
        }
    }
    song.order.clear();
    const unsigned length = dice.between(1, 8);
    for (unsigned i = 0; i < length; ++i) {
        song.order.push_back(static_cast<std::uint8_t>(dice.below(static_cast<unsigned>(song.patterns.size()))));
    }
    // Now and then an entry names a pattern that the file doesn't store.
    if (dice.percent(15)) {
        song.order[dice.below(length)] = static_cast<std::uint8_t>(song.patterns.size() + dice.below(3));
    }
    return song;
}

}  // namespace acmetest
