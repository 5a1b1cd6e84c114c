#include "differences/differences.h"

#include <array>
#include <bitset>
#include <cctype>
#include <optional>

#include "differences/effect_kinds.h"
#include "differences/kit_samples.h"
#include "differences/places.h"
#include "musicdata/limits.h"
#include "musicdata/note_div.h"
#include "musicdata/pattern_events.h"
#include "musicdata/waveforms.h"
#include "text.h"

namespace varnel {

namespace {

constexpr std::size_t kPlayedChannels = 2;
constexpr std::uint8_t kFullVolume = 64;
constexpr std::uint8_t kFirstVolume = 0x10;
constexpr std::uint8_t kLastVolume = 0x50;

// A note that starts a sound: C-0 to B-7.
bool strikes(const xm::XMCell& cell) { return cell.note && *cell.note != 0 && *cell.note < kKeyOff; }

bool has_note(const xm::XMCell& cell) { return cell.note && *cell.note != 0 && *cell.note <= kKeyOff; }

std::optional<std::uint8_t> volume_of(const xm::XMCell& cell) {
    if (!cell.volume || *cell.volume < kFirstVolume || *cell.volume > kLastVolume) return std::nullopt;
    return static_cast<std::uint8_t>(*cell.volume - kFirstVolume);
}

// "F04", as trackers show the effect.
std::string speed_code(std::uint8_t speed) {
    std::string digits = hex(speed);
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "F" + std::string(2 - digits.size(), '0') + digits;
}

// "4 (R1813)", or the number alone for one that selects no waveform.
std::string instrument_text(std::uint8_t instrument) {
    if (instrument == 0 || instrument > kWaveforms.size()) return dec(instrument);
    return dec(instrument) + " (" + std::string(kWaveforms[instrument - 1u].symbol) + ")";
}

// What a tracker has in force on a channel. Unlike the cartridge it keeps
// it from one pattern to the next, and a note struck without an instrument
// keeps the channel's volume.
struct TrackerChannel {
    std::uint8_t note = 0;  // the one sounding; 0 for none
    std::uint8_t instrument = 0;
    std::size_t instrument_pattern = 0;
    std::uint8_t volume = kFullVolume;
    // Where the volume column last set the volume, and the value written
    // there; none while it is the instrument's own.
    std::optional<std::size_t> volume_order;
    std::size_t volume_pattern = 0;
    std::uint8_t volume_column = 0;
};

// What a pattern has set on a channel so far, as the cartridge starts each
// pattern afresh; and whether the channel's first place of a kind is found.
struct PatternChannel {
    bool instrument_set = false;
    bool instrument_looked_at = false;
    bool volume_looked_at = false;
};

// What the first place of a carried value says: the value as written and
// the pattern it was set in.
struct Carried {
    std::uint8_t value = 0;
    std::size_t from = 0;
};

// The song as a tracker plays it, its order list from the first entry to
// the last, against what the cartridge makes of each place. A pattern's
// cells are looked at when it is first played, what carries over at every
// pattern the order list plays.
class SongWalk {
public:
    explicit SongWalk(const xm::XModule& module)
        : module_(module), speed_(module.default_tempo()), channel_places_(module.channel_count()) {
        const xm::Bytes order = module.sequence();
        for (std::size_t i = 0; i < order.size(); ++i) play(i, order[i]);
    }

    std::vector<Difference> differences() const;

private:
    // An empty cell past the pattern's rows or channels, and in a pattern
    // the file doesn't store.
    xm::XMCell cell(std::size_t pattern, std::size_t row, std::size_t channel) const {
        if (pattern >= module_.patterns.size()) return {};
        const xm::XMPattern& stored = module_.patterns[pattern];
        return channel < stored.tracks.size() ? stored.tracks[channel].cell(row) : xm::XMCell{};
    }

    void play(std::size_t order, std::size_t pattern) {
        const std::size_t rows = pattern_rows(module_, pattern);
        if (rows == 0) return;
        const bool first_time = !played_[pattern];
        played_[pattern] = true;
        if (first_time) find_event_ticks(order, pattern);
        find_what_is_not_carried(order, pattern);
        std::array<PatternChannel, kPlayedChannels> started{};
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t c = 0; c < module_.channel_count(); ++c) {
                const xm::XMCell here = cell(pattern, r, c);
                const Place place{order, pattern, r, static_cast<unsigned>(c + 1)};
                if (first_time) look_at(place, here);
                if (c < kPlayedChannels) follow(place, here, channels_[c], started[c], first_time);
                if (const auto speed = here.tempo()) {
                    speed_ = *speed;
                    speed_pattern_ = pattern;
                }
            }
        }
        previous_pattern_ = pattern;
    }

    // Speed F00, or a default speed above what an event can last.
    void find_event_ticks(std::size_t order, std::size_t pattern) {
        for (const Event& event : pattern_events(module_, pattern)) {
            if (event.ticks < kMinTicks || event.ticks > kMaxTicks) event_ticks_.add({order, pattern, event.first_row});
        }
    }

    // What a tracker takes into the pattern from the one before and the
    // cartridge starts it without.
    void find_what_is_not_carried(std::size_t order, std::size_t pattern) {
        bool sets_speed = false;
        for (std::size_t c = 0; c < module_.channel_count(); ++c) sets_speed |= cell(pattern, 0, c).tempo().has_value();
        if (!sets_speed && speed_ != module_.default_tempo()) {
            speed_carried_.add({order, pattern}, Carried{speed_, speed_pattern_});
        }
        for (std::size_t c = 0; c < kPlayedChannels; ++c) {
            const TrackerChannel& channel = channels_[c];
            const bool sounding = channel.note != 0 && channel.instrument != 0 && channel.volume != 0;
            if (sounding && !has_note(cell(pattern, 0, c))) {
                held_notes_.add({order, pattern, std::nullopt, static_cast<unsigned>(c + 1)},
                                Carried{channel.note, previous_pattern_});
            }
        }
    }

    // What the cell holds that the cartridge leaves out.
    void look_at(const Place& place, const xm::XMCell& here) {
        const std::size_t c = *place.channel - 1;
        const std::uint8_t instrument = here.instrument.value_or(0);
        if (c >= kPlayedChannels) {
            if (has_note(here) || instrument != 0 || here.volume.value_or(0) >= kFirstVolume) {
                channel_places_[c].add({place.order, place.pattern, place.row});
            }
        } else {
            if (instrument != 0 && instrument <= kWaveforms.size()) instruments_used_.set(instrument);
            if (here.volume && *here.volume >= kFirstVolumeCommand) {
                volume_commands_[(*here.volume - kFirstVolumeCommand) / 16].add(place);
            }
        }
        if (!here.effect && !here.effect_param) return;
        const auto kind = effect_kind(here.effect.value_or(0), here.effect_param.value_or(0));
        if (kind && (c < kPlayedChannels || effect_kinds()[*kind].global)) effects_[*kind].add(place);
    }

    // One of the played channels as the tracker follows it, against the
    // cartridge, which has nothing in force at a pattern's start and plays
    // a note without a volume at full volume.
    void follow(const Place& place, const xm::XMCell& here, TrackerChannel& channel, PatternChannel& started,
                bool first_time) {
        const std::uint8_t instrument = here.instrument.value_or(0);
        const auto volume = volume_of(here);
        if (strikes(here) && instrument == 0) {
            if (!started.instrument_set && !started.instrument_looked_at) {
                started.instrument_looked_at = true;
                if (channel.instrument == 0) {
                    no_instrument_.add(place);
                } else if (channel.instrument != 1) {
                    instrument_carried_.add(place, Carried{channel.instrument, channel.instrument_pattern});
                }
            }
            if (!volume && channel.volume != kFullVolume) {
                if (channel.volume_order == place.order) {
                    if (first_time) volume_kept_.add(place);
                } else if (!started.volume_looked_at) {
                    started.volume_looked_at = true;
                    volume_carried_.add(place, Carried{channel.volume_column, channel.volume_pattern});
                }
            }
        }
        if (strikes(here)) channel.note = *here.note;
        if (here.note == kKeyOff) channel.note = 0;
        if (instrument != 0) {
            started.instrument_set = true;
            channel.instrument = instrument;
            channel.instrument_pattern = place.pattern;
            channel.volume = kFullVolume;
            channel.volume_order.reset();
        }
        if (volume) {
            channel.volume = *volume;
            channel.volume_order = place.order;
            channel.volume_pattern = place.pattern;
            channel.volume_column = *here.volume;
        }
    }

    const xm::XModule& module_;
    std::array<bool, 256> played_{};
    std::size_t previous_pattern_ = 0;
    std::uint8_t speed_;
    std::size_t speed_pattern_ = 0;
    std::array<TrackerChannel, kPlayedChannels> channels_{};
    std::bitset<kWaveforms.size() + 1> instruments_used_;

    std::vector<Tally<>> channel_places_;
    Tally<> event_ticks_;
    Tally<Carried> speed_carried_;
    Tally<Carried> held_notes_;
    Tally<Carried> instrument_carried_;
    Tally<> no_instrument_;
    Tally<Carried> volume_carried_;
    Tally<> volume_kept_;
    std::vector<Tally<>> effects_ = std::vector<Tally<>>(effect_kinds().size());
    std::array<Tally<>, kVolumeCommandKinds> volume_commands_{};
};

// A line for the kind when it has places: the sentence, then the places.
template <class Detail, class Sentence>
void add(std::vector<Difference>& lines, const Tally<Detail>& tally, const Sentence& sentence) {
    if (tally.count == 0) return;
    lines.push_back({sentence(tally) + places_text(tally.count, tally.first) + ".", tally.count});
}

std::string not_carried(const std::string& what, const Tally<Carried>& tally) {
    return what + " set in pattern " + hex0x(tally.detail.from) + " is not carried into pattern " +
           hex0x(tally.first.pattern);
}

std::vector<Difference> SongWalk::differences() const {
    std::vector<Difference> lines;
    const std::string square(kWaveforms[0].symbol);
    for (std::size_t c = kPlayedChannels; c < channel_places_.size(); ++c) {
        add(lines, channel_places_[c], [c](const Tally<>&) {
            return "Channel " + dec(c + 1) + " holds notes, instruments or volumes, which the cartridge doesn't play";
        });
    }
    if (module_.restart_position() != 0) {
        lines.push_back({"The song's restart position is order " + hex0x(module_.restart_position()) +
                             ": after the end of the order list the tracker goes on from there, the cartridge "
                             "from order 0x0.",
                         1});
    }
    if (module_.default_bpm() < kMinBpm) {
        lines.push_back({"The song's default BPM is " + dec(module_.default_bpm()) +
                             ", which the player can't play (it plays " + dec(kMinBpm) + " to " + dec(kMaxBpm) +
                             " BPM): varnel-rom makes no image of the song.",
                         1});
    }
    add(lines, event_ticks_, [](const Tally<>&) {
        return "Events outside " + dec(kMinTicks) + " to " + dec(kMaxTicks) +
               " ticks (speed 0, or a default speed above " + dec(kMaxTicks) +
               ") can't be played by the cartridge: varnel doesn't convert the song";
    });
    add(lines, speed_carried_, [this](const Tally<Carried>& t) {
        return not_carried("Speed " + speed_code(t.detail.value), t) +
               ": the cartridge starts that pattern at the song's speed, " + dec(module_.default_tempo());
    });
    add(lines, held_notes_, [](const Tally<Carried>& t) {
        return "A note sounding at the end of pattern " + hex0x(t.detail.from) + " is not carried into pattern " +
               hex0x(t.first.pattern) + ": the tracker holds " + note_name(t.detail.value) +
               ", the cartridge is silent until the channel's next note";
    });
    add(lines, instrument_carried_, [&square](const Tally<Carried>& t) {
        return not_carried("Instrument " + instrument_text(t.detail.value), t) +
               ": the cartridge plays the channel's notes before the pattern's first instrument as " + square;
    });
    add(lines, no_instrument_, [&square](const Tally<>&) {
        return "A note with no instrument before it on its channel is silent in the tracker, where the cartridge "
               "plays it as " +
               square;
    });
    add(lines, volume_carried_, [](const Tally<Carried>& t) {
        return not_carried("Volume column " + hex0x(t.detail.value), t) +
               ": the cartridge plays the channel's notes without an instrument or volume at full volume";
    });
    add(lines, volume_kept_, [](const Tally<>&) {
        return std::string("A note without an instrument or volume keeps its channel's volume in the tracker, "
                           "where the cartridge plays it at full volume");
    });
    for (std::size_t k = 0; k < effects_.size(); ++k) {
        add(lines, effects_[k], [k](const Tally<>&) {
            const EffectKind& kind = effect_kinds()[k];
            return kind.name + " is not played by the cartridge" +
                   (kind.instead.empty() ? "" : ", which " + kind.instead);
        });
    }
    for (std::size_t k = 0; k < volume_commands_.size(); ++k) {
        add(lines, volume_commands_[k], [k](const Tally<>&) {
            return "Volume-column " + volume_command_name(k) +
                   " is not played by the cartridge, which takes only volumes (" + hex0x(kFirstVolume) + " to " +
                   hex0x(kLastVolume) + ") from the volume column";
        });
    }
    for (std::uint8_t k = 1; k <= kWaveforms.size(); ++k) {
        if (!instruments_used_[k]) continue;
        const std::string waveform(kWaveforms[k - 1u].symbol);
        switch (instrument_sample(module_, k)) {
            case InstrumentSample::kit: break;
            case InstrumentSample::own:
                lines.push_back({"Instrument " + dec(k) + " holds its own sample, not the kit's " + waveform +
                                     ": the tracker plays that sample, the cartridge the " + waveform + " waveform.",
                                 1});
                break;
            case InstrumentSample::none:
                lines.push_back({"Instrument " + dec(k) + " has no sample: the tracker plays its notes silent, "
                                     "the cartridge as " + waveform + ".",
                                 1});
                break;
        }
    }
    return lines;
}

}  // namespace

std::vector<Difference> tracker_differences(const xm::XModule& module) { return SongWalk(module).differences(); }

}  // namespace varnel
