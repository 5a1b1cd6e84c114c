// `varnel --check` names where the cartridge plays a song differently from
// the tracker: one line per kind of difference, counted over its places and
// naming the first, then the total. A conversion prints none of it.
#include <gtest/gtest.h>

#include "instrument_files.h"
#include "musicdata/tia_kit.h"
#include "songs.h"

using namespace xmtest;

namespace {

// Heading that opens the differences part: differences_of keeps the output from here on, and
// before_differences cuts it off at the newline before it.
const std::string kHeading = "Where the cartridge plays differently from the tracker:\n";
// Printed under the heading in place of any difference lines and total when the check finds
// nothing.
const std::string kAlike = "The cartridge plays this song as the tracker does.\n";

// Empty patterns of 8 rows, played in the given order, with the kit's seven
// instruments: a song that the cartridge plays as the tracker does.
Module kit_song(std::size_t patterns, std::vector<std::uint8_t> order, std::uint16_t channels = 2) {
    // Eight rows per pattern keeps each song short while leaving room for places at rows 0 to 7;
    // channels defaults to 2 unless a case needs a third or fourth.
    Module m = empty_song(static_cast<int>(patterns), 8, std::move(order));
    m.channels = channels;
    // Each kit instrument goes in as its whole block, which write_xm copies as it stands; the
    // song's instrument k is the k-th entry that tia_kit returns.
    for (const varnel::kit::KitInstrument& instrument : varnel::kit::tia_kit()) {
        m.instruments.push_back(Instrument{varnel::kit::xm_instrument(instrument), {}, {}, {}});
    }
    return m;
}

// A cell with only a volume-column byte; packed, volume(0x20) encodes as 0x84 then 0x20, since the
// volume is the third field and sets flag bit 2.
Cell volume(std::uint8_t value) { return Cell{std::nullopt, std::nullopt, value, std::nullopt, std::nullopt}; }

// The part after the size report.
std::string differences_of(const std::string& out) {
    // A marker string instead of an empty one, so a missing heading shows up in the failed
    // comparison.
    const auto at = out.find(kHeading);
    return at == std::string::npos ? "(no differences part)" : out.substr(at);
}

// The size report and what comes before it, as a conversion prints them.
std::string before_differences(const std::string& out) { return out.substr(0, out.find("\n" + kHeading)); }

// Total line with singular and plural forms, e.g. total(10, 1) gives "In all: 10 places, 1 kind of
// difference.".
std::string total(std::size_t places, std::size_t kinds) {
    return "In all: " + std::to_string(places) + (places == 1 ? " place, " : " places, ") + std::to_string(kinds) +
           (kinds == 1 ? " kind" : " kinds") + " of difference.\n";
}

// One song per kind of difference, together with the single line and place count it should
// produce.
struct Case {
    const char* name;
    Module song;
    std::string line;  // "" when the cartridge plays it as the tracker does
    // Count passed to total; not used when line is empty.
    std::size_t places;
};

// Built anew on each call, so each test gets its own modules.
std::vector<Case> cases() {
    std::vector<Case> list;

    // The seven instruments, volumes, speeds and key-offs as the cartridge
    // plays them; the speed is set again where the pattern starts over.
    Module alike = kit_song(1, {0, 0});
    const std::uint8_t notes[7] = {49, 49, 37, 37, 37, 13, 13};
    // Instrument k plays on the first channel at row k-1 with volume 0x20+k, so rows 0 to 6 hold
    // one instrument each.
    for (std::uint8_t k = 1; k <= 7; ++k) alike.patterns[0].at(k - 1, 0, note(notes[k - 1], k, 0x20 + k));
    // Row 0 of the second channel sets speed 3 with its note, so each of the two passes starts at
    // the speed it sets itself; row 7 ends both channels' notes with note 97.
    alike.patterns[0]
        .at(0, 1, Cell{34, 3, std::nullopt, 0x0F, 3})
        .at(5, 1, tempo(5))
        .at(7, 0, note(97))
        .at(7, 1, note(97));
    list.push_back({"none", alike, "", 0});

    // Order {1, 0} plays pattern 1 first, so pattern 0's places are reported at order 0x1. The
    // note at row 2 and the volume at row 5 count as the 2 places, but pattern 1's effect-only
    // cell does not.
    Module channel3 = kit_song(2, {1, 0}, 3);
    channel3.patterns[0].at(2, 2, note(49, 1)).at(5, 2, volume(0x20));
    channel3.patterns[1].at(6, 2, effect(0x04, 0x44));  // vibrato: of a channel that isn't played
    list.push_back({"channel 3", channel3,
                    "Channel 3 holds notes, instruments or volumes, which the cartridge doesn't play (2 places, the "
                    "first at order 0x1, pattern 0x0, row 0x2).",
                    2});

    Module restart = kit_song(2, {0, 1});
    // One past the first order entry, so it differs from order 0x0, where the cartridge goes on.
    restart.restart = 1;
    list.push_back({"restart position", restart,
                    "The song's restart position is order 0x1: after the end of the order list the tracker goes on "
                    "from there, the cartridge from order 0x0.",
                    1});

    Module bpm0 = kit_song(1, {0});
    // A header value, so it counts as one place with no order, pattern or row.
    bpm0.bpm = 0;
    list.push_back({"BPM 0", bpm0,
                    "The song's default BPM is 0, which the player can't play (it plays 1 to 255 BPM): varnel-rom "
                    "makes no image of the song.",
                    1});

    // Every row an event of 64 ticks.
    Module ticks = kit_song(2, {1, 0});
    // Pattern 1 (2 rows) then pattern 0 (8 rows) makes 10 rows, each an event at speed 64, hence
    // 10 places starting at order 0x0, pattern 0x1, row 0x0.
    ticks.tempo = 64;
    ticks.patterns[1].rows = 2;
    list.push_back({"default speed 64", ticks,
                    "Events outside 1 to 63 ticks (speed 0, or a default speed above 63) can't be played by the "
                    "cartridge: varnel doesn't convert the song (10 places, the first at order 0x0, pattern 0x1, "
                    "row 0x0).",
                    10});

    // Rows at speed 0 within an event: the conversion goes on.
    Module speed0 = kit_song(1, {0});
    // Speed 2 is set first, so the F00 at row 6 falls inside a playable song, and the check
    // reports it rather than refusing the song; channel index 1 is reported as channel 2.
    speed0.patterns[0].at(0, 0, tempo(2)).at(6, 1, tempo(0));
    list.push_back({"speed 0", speed0,
                    "Speed 0 (F00) is not played by the cartridge (1 place: order 0x0, pattern 0x0, row 0x6, "
                    "channel 2).",
                    1});

    // Pattern 0 leaves speed 4, which both entries of pattern 1 would keep.
    Module speed = kit_song(3, {0, 1, 1, 2});
    // Pattern 1 sets no speed and is played at orders 1 and 2, giving 2 places. Pattern 2 sets F06
    // at row 0, so it is not counted.
    speed.patterns[0].at(3, 1, tempo(4));
    speed.patterns[2].at(0, 0, tempo(6));
    list.push_back({"speed carried", speed,
                    "Speed F04 set in pattern 0x0 is not carried into pattern 0x1: the cartridge starts that pattern "
                    "at the song's speed, 6 (2 places, the first at order 0x1, pattern 0x1).",
                    2});

    Module held = kit_song(2, {0, 1});
    // No key-off follows in pattern 0, so the note is still sounding when the pattern ends.
    // Pattern 1's first note on that channel is only at row 4, so the place names the pattern and
    // channel but no row.
    held.patterns[0].at(5, 1, note(49, 3));
    held.patterns[1].at(4, 1, note(51, 3)).at(7, 1, note(97));
    list.push_back({"held note", held,
                    "A note sounding at the end of pattern 0x0 is not carried into pattern 0x1: the tracker holds C-4, "
                    "the cartridge is silent until the channel's next note (1 place: order 0x1, pattern 0x1, "
                    "channel 2).",
                    1});

    Module instrument = kit_song(2, {0, 1});
    // The key-off at row 7 ends the note, so only the instrument, not a held note, carries over.
    // In pattern 1 the notes at rows 2 and 4 lack an instrument, yet they count as one place,
    // reported at row 2.
    instrument.patterns[0].at(0, 0, note(37, 4)).at(7, 0, note(97));
    instrument.patterns[1].at(2, 0, note(39)).at(4, 0, note(41)).at(7, 0, note(97));
    list.push_back({"instrument carried", instrument,
                    "Instrument 4 (R1813) set in pattern 0x0 is not carried into pattern 0x1: the cartridge plays the "
                    "channel's notes before the pattern's first instrument as SQUARE (1 place: order 0x1, pattern "
                    "0x1, row 0x2, channel 1).",
                    1});

    Module no_instrument = kit_song(1, {0});
    // No instrument appears before this note anywhere on its channel.
    no_instrument.patterns[0].at(3, 1, note(49)).at(7, 1, note(97));
    list.push_back({"no instrument", no_instrument,
                    "A note with no instrument before it on its channel is silent in the tracker, where the cartridge "
                    "plays it as SQUARE (1 place: order 0x0, pattern 0x0, row 0x3, channel 2).",
                    1});

    Module volume_carried = kit_song(2, {0, 1});
    // The key-off closes pattern 0, so the only thing carried into pattern 1 is volume 0x30.
    volume_carried.patterns[0].at(0, 0, note(49, 1, 0x30)).at(7, 0, note(97));
    volume_carried.patterns[1].at(1, 0, note(51)).at(7, 0, note(97));
    list.push_back({"volume carried", volume_carried,
                    "Volume column 0x30 set in pattern 0x0 is not carried into pattern 0x1: the cartridge plays the "
                    "channel's notes without an instrument or volume at full volume (1 place: order 0x1, pattern 0x1, "
                    "row 0x1, channel 1).",
                    1});

    Module volume_kept = kit_song(1, {0});
    // Within one pattern the instrument carries over to row 4, so only the lost volume is
    // reported.
    volume_kept.patterns[0].at(0, 0, note(49, 1, 0x30)).at(4, 0, note(51)).at(7, 0, note(97));
    list.push_back({"volume kept", volume_kept,
                    "A note without an instrument or volume keeps its channel's volume in the tracker, where the "
                    "cartridge plays it at full volume (1 place: order 0x0, pattern 0x0, row 0x4, channel 1).",
                    1});

    // The tempo in BPM acts on the whole song, from any channel.
    Module bpm = kit_song(1, {0}, 3);
    // 0x96 is at least 0x20, so this Fxx sets the BPM (150) rather than the speed, and it is
    // reported even on channel 3.
    bpm.patterns[0].at(2, 2, effect(0x0F, 0x96));
    list.push_back({"BPM set", bpm,
                    "BPM set (Fxx from F20) is not played by the cartridge, which keeps the song's default BPM (1 "
                    "place: order 0x0, pattern 0x0, row 0x2, channel 3).",
                    1});

    Module pattern_break = kit_song(1, {0});
    // D00 at row 4 of the only pattern.
    pattern_break.patterns[0].at(4, 1, effect(0x0D, 0x00));
    list.push_back({"pattern break", pattern_break,
                    "Pattern break (Dxx) is not played by the cartridge, which plays every row of the pattern (1 "
                    "place: order 0x0, pattern 0x0, row 0x4, channel 2).",
                    1});

    Module jump = kit_song(2, {0, 1});
    // B00 on the last row of the last entry.
    jump.patterns[1].at(7, 0, effect(0x0B, 0x00));
    list.push_back({"position jump", jump,
                    "Position jump (Bxx) is not played by the cartridge, which plays the order list from its first "
                    "entry to its last (1 place: order 0x1, pattern 0x1, row 0x7, channel 1).",
                    1});

    // Pattern 0 is played twice; its places count once.
    Module arpeggio = kit_song(1, {0, 0});
    // Two places although the pattern plays twice: effect 0 with parameter 0x00 at row 5 is not
    // counted as an arpeggio.
    arpeggio.patterns[0].at(1, 0, effect(0x00, 0x37)).at(3, 1, effect(0x00, 0x47)).at(5, 0, effect(0x00, 0x00));
    list.push_back({"arpeggio", arpeggio,
                    "Arpeggio (0xy) is not played by the cartridge (2 places, the first at order 0x0, pattern 0x0, "
                    "row 0x1, channel 1).",
                    2});

    Module note_delay = kit_song(1, {0});
    note_delay.patterns[0].at(2, 0, effect(0x0E, 0xD3));
    list.push_back({"note delay", note_delay,
                    "Note delay (EDx) is not played by the cartridge, which starts the note with its row (1 place: "
                    "order 0x0, pattern 0x0, row 0x2, channel 1).",
                    1});

    Module slide = kit_song(1, {0});
    // 0x64 falls in the 0x60 to 0x6F range named in the line.
    slide.patterns[0].at(2, 0, volume(0x64));
    list.push_back({"volume-column slide", slide,
                    "Volume-column slide down (0x60 to 0x6f) is not played by the cartridge, which takes only volumes "
                    "(0x10 to 0x50) from the volume column (1 place: order 0x0, pattern 0x0, row 0x2, channel 1).",
                    1});

    Module own = kit_song(1, {0});
    // Instrument 3 is rebuilt from fields, with one 32-byte sample instead of the kit's block.
    own.instruments[2] = Instrument{std::nullopt, {Sample{Bytes(32, 0x10), std::nullopt}}, {}, {}};
    own.patterns[0].at(0, 0, note(37, 3)).at(7, 0, note(97));
    list.push_back({"own sample", own,
                    "Instrument 3 holds its own sample, not the kit's POLY4: the tracker plays that sample, the "
                    "cartridge the POLY4 waveform.",
                    1});

    // The kit's sample a sixteenth of a semitone higher: out of tune.
    Module retuned = kit_song(1, {0});
    // The offset skips the 263-byte instrument header at the start of the kit's block and lands on
    // byte 13 of the first sample header.
    retuned.instruments[4].block->at(263 + 13) += 8;  // the sample header's finetune
    retuned.patterns[0].at(0, 1, note(37, 5)).at(7, 1, note(97));
    list.push_back({"kit sample retuned", retuned,
                    "Instrument 5 holds its own sample, not the kit's POLY5: the tracker plays that sample, the "
                    "cartridge the POLY5 waveform.",
                    1});

    // Instruments the song doesn't use may be anything.
    Module none = kit_song(1, {0});
    // Only instrument 1 remains, so the header counts one instrument, while the note names
    // instrument 2.
    none.instruments.resize(1);
    none.patterns[0].at(0, 0, note(37, 2)).at(7, 0, note(97));
    list.push_back({"no sample", none,
                    "Instrument 2 has no sample: the tracker plays its notes silent, the cartridge as POLY9.", 1});
    return list;
}

}  // namespace

// Each case should give the heading, then either kAlike or its line followed by a total of its
// places and one kind.
TEST(TrackerDifferences, OneLinePerKindWithItsPlaces) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A separate directory per case keeps one run's files out of the next.
        const TempDir dir;
        const RunOutput run = check(dir, c.song);
        EXPECT_EQ(differences_of(run.out),
                  kHeading + (c.line.empty() ? kAlike : c.line + "\n" + total(c.places, 1)));
    }
}

// Advice only: the check ends as the conversion does, and the conversion
// prints what it always printed, the report without the differences.
TEST(TrackerDifferences, LeaveTheConversionAsItWas) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const TempDir checked, converted;
        const RunOutput run = check(checked, c.song);
        const RunOutput conversion = convert(converted, c.song);
        // The check must end with the conversion's exit status for every case.
        EXPECT_EQ(run.status, conversion.status);
        // At status 101 the conversion prints only the banner, so only the status is compared for
        // such cases.
        if (conversion.status == 101) {
            EXPECT_EQ(conversion.out, kBanner);
            continue;
        }
        const std::string report = before_differences(run.out);
        // The check's report, from "player:" up to the differences, must match the conversion's
        // output after its banner; whatever the check prints before "player:" is not compared.
        EXPECT_EQ(conversion.out, kBanner + report.substr(report.find("player:")));
    }
}

// A song written from the kit's template, with the five places a new user
// found by ear and a channel more: each kind once, in the check's order.
TEST(TrackerDifferences, ListsTheKindsInOrderWithTheTotal) {
    // Four channels and three patterns, played once each, with restart position 1.
    Module song = kit_song(3, {0, 1, 2}, 4);
    song.restart = 1;
    // Pattern 0 sets speed 4 and instrument 4, and puts a note on channel 4. Pattern 1 uses both
    // without setting them again and sets BPM 150. Pattern 2 resets speed 6 at row 0 and breaks at
    // row 4.
    song.patterns[0].at(0, 0, tempo(4)).at(0, 1, note(37, 4)).at(6, 3, note(49, 1));
    song.patterns[1].at(0, 1, note(39)).at(3, 0, effect(0x0F, 0x96)).at(7, 1, note(97));
    song.patterns[2].at(0, 0, tempo(6)).at(4, 1, effect(0x0D, 0x00));
    const TempDir dir;
    const RunOutput run = check(dir, song);
    // Differences are advice, so the check still ends with status 0.
    EXPECT_EQ(run.status, 0);
    // BPM set is listed after the pattern break, although its place comes earlier in the song, so
    // the lines follow the order of kinds, not of places.
    EXPECT_EQ(differences_of(run.out),
              kHeading +
                  "Channel 4 holds notes, instruments or volumes, which the cartridge doesn't play (1 place: order "
                  "0x0, pattern 0x0, row 0x6).\n"
                  "The song's restart position is order 0x1: after the end of the order list the tracker goes on from "
                  "there, the cartridge from order 0x0.\n"
                  "Speed F04 set in pattern 0x0 is not carried into pattern 0x1: the cartridge starts that pattern at "
                  "the song's speed, 6 (1 place: order 0x1, pattern 0x1).\n"
                  "Instrument 4 (R1813) set in pattern 0x0 is not carried into pattern 0x1: the cartridge plays the "
                  "channel's notes before the pattern's first instrument as SQUARE (1 place: order 0x1, pattern 0x1, "
                  "row 0x0, channel 2).\n"
                  "Pattern break (Dxx) is not played by the cartridge, which plays every row of the pattern (1 place: "
                  "order 0x2, pattern 0x2, row 0x4, channel 2).\n"
                  "BPM set (Fxx from F20) is not played by the cartridge, which keeps the song's default BPM (1 "
                  "place: order 0x1, pattern 0x1, row 0x3, channel 1).\n" +
                  total(6, 6));
}
