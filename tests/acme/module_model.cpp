/*
 * Works out, from an XM module alone, what varnel's player should sound and when: a tick-by-tick
 * list of both channels' sounds, and the list of stream events with each channel's entry flags.
 * Both walk the order list once and read each row through the module's "in force" queries, so an
 * unset note, instrument or volume carries over from earlier rows. Any failed query throws.
 */
#include "module_model.h"

#include <cmath>
#include <stdexcept>

#include "musicdata/waveforms.h"
#include "xm_writer.h"

namespace acmetest {

namespace {

template <class T>
T get(const xm::XMResult<T>& result) {
    if (!result) throw std::runtime_error(result.error().diagnostic());
    return result.value();
}

constexpr std::uint8_t kKeyOff = 97;
constexpr std::uint8_t kOctaveUpInstrument = 2;

Sound sound_at(const xm::XMTrack& track, std::uint8_t row, double rate) {
    const std::uint8_t n = get(track.note_in_force(row));
    const std::uint8_t k = get(track.instrument_in_force(row));
    const std::uint8_t v = get(track.volume_in_force(row));
    // Instrument k plays waveform k - 1 and instrument 0 plays waveform 0, so an instrument number
    // past the waveform count has no sound to model.
    if (k > varnel::kWaveforms.size()) throw std::runtime_error("instrument without a waveform in force");

    const Sound rest{0, 0, 0xffff};
    if (n == 0 || n == kKeyOff) return rest;
    // Instrument 2 sounds 12 semitones above its written note.
    const std::uint8_t played = k == kOctaveUpInstrument ? static_cast<std::uint8_t>(n + 12) : n;
    const std::uint8_t waveform = k == 0 ? 0 : static_cast<std::uint8_t>(k - 1);
    // A pitch the machine can't reach at all is silenced.
    const std::uint16_t doubled_div = varnel::kWaveforms[waveform].doubled_div;
    // note_value gives 0 when the pitch clamps below its range. The check always uses kPalRate and
    // is skipped for instrument 0, so whether a note is silenced never depends on the rate asked
    // for.
    if (k != 0 && note_value(played, doubled_div, kPalRate) == 0) return rest;

    // 64 volume steps onto the TIA's 16; the lowest step and 0 are silent,
    // and a silent channel plays SQUARE but keeps the instrument's pitch.
    const std::uint8_t volume = v == 0 ? 0 : static_cast<std::uint8_t>((v - 1) / 4);
    // Example: volume 37 gives (37 - 1) / 4 = 9, volumes 1 to 4 give 0, and 64 gives 15. The
    // rest's 0xffff is also what note_value gives when there is no note.
    return Sound{volume, volume == 0 ? std::uint8_t{0} : waveform,
                 note_value(played, doubled_div, rate)};
}

struct InForce {
    std::uint8_t note, instrument, volume;
    bool operator==(const InForce&) const = default;
};

InForce in_force(const xm::XMTrack& track, std::uint8_t row) {
    return InForce{get(track.note_in_force(row)), get(track.instrument_in_force(row)), get(track.volume_in_force(row))};
}

// A pattern that the order list names but the file doesn't store is played
// as one of 64 empty rows, as trackers play it.
const xm::XMPattern& played_pattern(const xm::XModule& module, std::size_t p) {
    // Built on first use and kept, so every unstored pattern maps to this one 64-row empty
    // pattern.
    static const xm::XModule empty = [] {
        xmtest::Module m;
        m.patterns[0].rows = 64;
        auto parsed = xm::XModule::parse(xmtest::write_xm(m));
        if (!parsed) throw std::runtime_error(parsed.error().why);
        return std::move(parsed).value();
    }();
    return p < module.patterns.size() ? module.patterns[p] : empty.patterns[0];
}

}  // namespace

std::uint16_t note_value(std::uint8_t note, std::uint16_t doubled_div, double rate) {
    double frequency = 0.0;
    if (note != 0 && note != kKeyOff) {
        // Note 96 is the reference: note - 96 read as signed, so note 84 gives -12 semitones and
        // half note 96's frequency.
        const auto semitones = static_cast<std::int8_t>(static_cast<std::uint8_t>(note - 96));
        frequency = std::pow(1.059463094359, static_cast<double>(semitones)) * 3951.065 * 256.0 * 256.0;
    }
    // x falls from 65536 by half the doubled divider times frequency over rate. With no note, x is
    // 65536 and clamps to 65535; a pitch too high drives it below 0, which clamps to 0.
    const double x = static_cast<double>(doubled_div) * -0.5 * (frequency / rate) + 65536.0;
    const double rounded = std::round(x);
    if (rounded < 0.0) return 0;
    if (rounded > 65535.0) return 65535;
    return static_cast<std::uint16_t>(rounded);
}

std::vector<ExpectedTick> expected_song(const xm::XModule& module, double rate) {
    std::vector<ExpectedTick> song;
    const xm::Bytes order = module.sequence();
    for (std::size_t position = 0; position < order.size(); ++position) {
        const std::size_t p = order[position];
        const xm::XMPattern& pattern = played_pattern(module, p);
        const unsigned rows = pattern.row_count() & 0xffu;
        for (unsigned r = 0; r < rows; ++r) {
            const auto row = static_cast<std::uint8_t>(r);
            // The row's pair of sounds is repeated once per tick of its tempo: a tempo of 6 gives
            // six equal entries tagged with this position, pattern and row.
            const Tick tick{{sound_at(pattern.tracks.at(0), row, rate), sound_at(pattern.tracks.at(1), row, rate)}};
            const unsigned ticks = get(pattern.tempo(module, row));
            for (unsigned t = 0; t < ticks; ++t) song.push_back(ExpectedTick{tick, position, p, r});
        }
    }
    return song;
}

std::vector<ExpectedEvent> expected_events(const xm::XModule& module) {
    std::vector<ExpectedEvent> events;
    const xm::Bytes order = module.sequence();
    for (std::size_t position = 0; position < order.size(); ++position) {
        const std::size_t p = order[position];
        const xm::XMPattern& pattern = played_pattern(module, p);
        const unsigned rows = pattern.row_count() & 0xffu;
        const std::size_t first_event = events.size();
        InForce event_start[2]{}, previous_row[2]{};
        for (unsigned r = 0; r < rows; ++r) {
            const auto row = static_cast<std::uint8_t>(r);
            const unsigned ticks = get(pattern.tempo(module, row));
            const InForce now[2] = {in_force(pattern.tracks.at(0), row), in_force(pattern.tracks.at(1), row)};
            // Joins stay within one pattern and need both channels unchanged and at most 63 ticks.
            // At 6 ticks a row, ten unchanged rows make a 60-tick event; the eleventh starts a new
            // one whose entries are set only where a note is struck.
            const bool joins = r > 0 && events.back().ticks + ticks <= 63 && now[0] == previous_row[0] &&
                               now[1] == previous_row[1];
            if (joins) {
                events.back().ticks += ticks;
            } else {
                ExpectedEvent event{position, p, r, ticks, {true, true}};
                if (events.size() > first_event) {
                    for (unsigned c = 0; c < 2; ++c) {
                        event.entry[c] = get(pattern.tracks.at(c).note_present(row)) || !(now[c] == event_start[c]);
                    }
                }
                events.push_back(event);
                event_start[0] = now[0];
                event_start[1] = now[1];
            }
            previous_row[0] = now[0];
            previous_row[1] = now[1];
        }
    }
    return events;
}

}  // namespace acmetest
