#include "pattern_stream.h"

#include <string>
#include <vector>

#include "musicdata/channel_rows.h"
#include "musicdata/used_patterns.h"
#include "musicdata/waveforms.h"
#include "text.h"

namespace varnel {

namespace {

constexpr unsigned kMaxTicks = 63;
constexpr std::uint64_t kMaxBlockBytes = 255;

struct Event {
    std::size_t first_row;
    unsigned ticks;  // wide, so that a too long event can't wrap into a short one
    ChannelRow channel[2];
};

// Rows merge into the running event while neither channel's note, volume or
// instrument changes and the event stays within 63 ticks.
Result<std::vector<Event>> build_events(std::size_t pattern_index, const std::vector<ChannelRow> (&rows)[2],
                                        const std::vector<std::uint8_t>& tempos) {
    auto closed = [&](const Event& event) -> Status {
        if (event.ticks >= 1 && event.ticks <= kMaxTicks) return {};
        return Fatal{"Pattern " + hex0x(pattern_index) + ", row " + hex0x(event.first_row) + ": event of " +
                     dec(event.ticks) + " ticks is outside 1 to 63."};
    };
    std::vector<Event> events;
    events.push_back(Event{0, tempos[0], {rows[0][0], rows[1][0]}});
    for (std::size_t r = 1; r < tempos.size(); ++r) {
        Event& last = events.back();
        const bool joins = last.ticks + tempos[r] <= kMaxTicks && rows[0][r].same_sound(rows[0][r - 1]) &&
                           rows[1][r].same_sound(rows[1][r - 1]);
        if (joins) {
            last.ticks += tempos[r];
            continue;
        }
        if (auto valid = closed(last); !valid) return valid.error();
        events.push_back(Event{r, tempos[r], {rows[0][r], rows[1][r]}});
    }
    if (auto valid = closed(events.back()); !valid) return valid.error();
    return events;
}

struct EntryPlace {
    std::size_t pattern;
    unsigned channel;  // 1 or 2
    std::size_t event;
    std::size_t row;
};

// ", ${volume} + {waveform}, ${note index}" for one channel.
Result<std::string> channel_entry(const ChannelRow& sound, const EntryPlace& place, NoteDivMap& note_div,
                                  std::FILE* warnings) {
    const std::uint8_t k = sound.instrument;
    const std::uint8_t m = played_note(sound.note, k);
    bool rest = m == 0;
    if (k != 0) {
        if (k > kWaveforms.size()) {
            return Fatal{"Invalid instrument used", "Instrument " + dec(k) + " in pattern " + hex0x(place.pattern) +
                                                        ", channel " + dec(place.channel) + ", row " +
                                                        hex0x(place.row) + " (instruments 1 to 7 exist)."};
        }
        if (!rest && out_of_range(m, k)) {
            std::fprintf(warnings, "Replaced out-of-range note in pattern %s, channel %u, row %s with a rest.\n",
                         hex0x(place.pattern).c_str(), place.channel, hex0x(place.event).c_str());
            rest = true;
        }
    }
    if (rest) return std::string(", $0 + SQUARE, $0");
    // A volume of 0 is silence, like 1 to 4, not the top of an 8-bit wrap.
    const unsigned volume = sound.volume == 0 ? 0 : (sound.volume - 1u) / 4u * 8u;
    const std::size_t waveform = k == 0 ? 0 : k - 1u;
    const std::string_view symbol = volume != 0 ? kWaveforms[waveform].symbol : kWaveforms[0].symbol;
    const auto index = note_div.note_index(m, waveform);
    if (!index) return Fatal{"More than 256 note table entries needed."};
    return ", $" + hex(volume) + " + " + std::string(symbol) + ", $" + hex(*index);
}

// Writes one pattern's block; returns its byte count. The block's text is
// gathered and written in one piece (a large song has tens of thousands of
// lines); when the run stops inside the block, what it has so far is written
// first, so the file holds the same text either way.
Result<std::uint64_t> encode_pattern(const xm::XModule& module, std::size_t p, OutputFile& music,
                                     NoteDivMap& note_div, std::FILE* warnings) {
    const xm::XMPattern& pattern = module.patterns[p];
    std::string text = "\n" + pattern_label(p) + "\n";
    auto stop = [&](Fatal error) -> Result<std::uint64_t> {
        if (auto written = music.write(text); !written) return written.error();
        return error;
    };
    if ((pattern.row_count() & 0xFF) == 0) {
        return stop(Fatal{"Pattern " + hex0x(p) + " has no rows (patterns of 256 rows are not supported)."});
    }
    const std::vector<ChannelRow> rows[2] = {channel_rows(pattern.tracks[0]), channel_rows(pattern.tracks[1])};
    auto events = build_events(p, rows, row_tempos(pattern, module.default_tempo()));
    if (!events) return stop(events.error());

    std::uint64_t bytes = 0;
    const std::vector<Event>& list = events.value();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Event& event = list[i];
        bool unchanged[2];
        unsigned duration = ((event.ticks - 1u) * 4u) & 0xFFu;
        for (unsigned c = 0; c < 2; ++c) {
            unchanged[c] = i > 0 && !event.channel[c].note_present && event.channel[c].same_sound(list[i - 1].channel[c]);
            if (unchanged[c]) duration += 1u << c;
        }
        text += "\t!byte $";
        text += hex(duration);
        bytes += 1;
        for (unsigned c = 0; c < 2; ++c) {
            if (unchanged[c]) continue;
            auto entry = channel_entry(event.channel[c], EntryPlace{p, c + 1, i, event.first_row}, note_div, warnings);
            if (!entry) return stop(entry.error());
            text += entry.value();
            bytes += 2;
        }
        text += '\n';
    }
    if (auto written = music.write(text); !written) return written.error();
    if (bytes > kMaxBlockBytes) {
        return Fatal{"\n Pattern " + hex0x(p) + ": Maximum length exceeded by " + hex0x(bytes - kMaxBlockBytes) +
                     " bytes."};
    }
    return bytes;
}

}  // namespace

Result<std::uint64_t> encode_patterns(const xm::XModule& module, OutputFile& music, NoteDivMap& note_div,
                                      std::FILE* warnings) {
    std::uint64_t total = 0;
    for (std::size_t p : used_patterns(module)) {
        auto bytes = encode_pattern(module, p, music, note_div, warnings);
        if (!bytes) return bytes.error();
        total += bytes.value();
    }
    if (auto written = music.write("\nptnEnd\n"); !written) return written.error();
    return total;
}

}  // namespace varnel
