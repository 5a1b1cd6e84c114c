#include "pattern_stream.h"

#include <string>
#include <vector>

#include "musicdata/pattern_events.h"
#include "musicdata/used_patterns.h"
#include "musicdata/waveforms.h"
#include "text.h"

namespace varnel {

namespace {

constexpr std::uint64_t kMaxBlockBytes = 255;

struct EntryPlace {
    std::size_t pattern;
    unsigned channel;  // 1 or 2
    std::size_t event;
    std::size_t row;
};

// ", ${volume} + {waveform}, ${note index}" for one channel, added to `text`.
Status append_channel_entry(std::string& text, const xm::XMInForce& sound, const EntryPlace& place,
                            NoteDivMap& note_div, std::FILE* warnings) {
    const std::uint8_t instrument = sound.instrument;
    const std::uint8_t played = played_note(sound.note, instrument);
    bool rest = played == 0;
    if (instrument != 0) {
        if (instrument > kWaveforms.size()) {
            return Fatal{"Invalid instrument used", "Instrument " + dec(instrument) + " in pattern " +
                                                        hex0x(place.pattern) + ", channel " + dec(place.channel) +
                                                        ", row " + hex0x(place.row) + " (instruments 1 to 7 exist)."};
        }
        if (!rest && out_of_range(played, instrument)) {
            std::fprintf(warnings, "Replaced out-of-range note in pattern %s, channel %u, row %s with a rest.\n",
                         hex0x(place.pattern).c_str(), place.channel, hex0x(place.event).c_str());
            rest = true;
        }
    }
    if (rest) {
        text += ", $0 + SQUARE, $0";
        return {};
    }
    // A volume of 0 is silence, like 1 to 4, not the top of an 8-bit wrap.
    const unsigned volume = sound.volume == 0 ? 0 : (sound.volume - 1u) / 4u * 8u;
    const std::size_t waveform = instrument == 0 ? 0 : instrument - 1u;
    const std::string_view symbol = volume != 0 ? kWaveforms[waveform].symbol : kWaveforms[0].symbol;
    const auto index = note_div.note_index(played, waveform);
    if (!index) return Fatal{"More than 256 note table entries needed."};
    text += ", $";
    append_hex(text, volume);
    text += " + ";
    text += symbol;
    text += ", $";
    append_hex(text, *index);
    return {};
}

// Writes one pattern's block; returns its byte count. The block's text is
// gathered and written in one piece (a large song has tens of thousands of
// lines); when the run stops inside the block, what it has so far is written
// first, so the file holds the same text either way.
Result<std::uint64_t> encode_pattern(const xm::XModule& module, std::size_t p, OutputFile& music, NoteDivMap& note_div,
                                     std::FILE* warnings) {
    std::string text = "\n" + pattern_label(p) + "\n";
    auto stop = [&](Fatal error) -> Result<std::uint64_t> {
        if (auto written = music.write(text); !written) return written.error();
        return error;
    };
    const auto events = pattern_events(module, p);
    if (!events) return stop(events.error());

    std::uint64_t bytes = 0;
    const std::vector<Event>& list = events.value();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Event& event = list[i];
        bool unchanged[2];
        unsigned duration = ((event.ticks - 1u) * 4u) & 0xFFu;
        for (unsigned c = 0; c < 2; ++c) {
            const ChannelRow& row = event.channel[c];
            unchanged[c] = i > 0 && !row.note_present && row.sound == list[i - 1].channel[c].sound;
            if (unchanged[c]) duration += 1u << c;
        }
        text += "\t!byte $";
        append_hex(text, duration);
        bytes += 1;
        for (unsigned c = 0; c < 2; ++c) {
            if (unchanged[c]) continue;
            const EntryPlace place{p, c + 1, i, event.first_row};
            if (auto added = append_channel_entry(text, event.channel[c].sound, place, note_div, warnings); !added) {
                return stop(added.error());
            }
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
    const std::vector<std::size_t> patterns = used_patterns(module);
    for (std::size_t p : patterns) {
        auto bytes = encode_pattern(module, p, music, note_div, warnings);
        if (!bytes) return bytes.error();
        total += bytes.value();
    }
    if (auto written = music.write("\nptnEnd\n"); !written) return written.error();
    return total;
}

}  // namespace varnel
