#include "pattern_stream.h"

#include <optional>
#include <string>
#include <vector>

#include "musicdata/pattern_events.h"
#include "musicdata/used_patterns.h"
#include "musicdata/waveforms.h"
#include "text.h"

namespace varnel {

namespace {

struct EntryPlace {
    std::size_t pattern;
    unsigned channel;  // 1 or 2
    std::size_t event;
    std::size_t row;
};

// A played note, or none for a rest.
using PlayedNote = std::optional<std::uint8_t>;

// What the entry plays: a rest for no note, and for a problem the sink lets
// pass.
Result<PlayedNote> playable_note(const xm::XMInForce& sound, const EntryPlace& place, const ProblemSink& problems) {
    const std::uint8_t instrument = sound.instrument;
    const std::uint8_t played = played_note(sound.note, instrument);
    if (instrument > kWaveforms.size()) {
        const InvalidInstrument problem{place.pattern, place.channel, place.event, place.row, instrument};
        if (auto taken = problems(problem); !taken) return taken.error();
        return PlayedNote();
    }
    if (played == 0) return PlayedNote();
    if (instrument != 0 && out_of_range(played, instrument)) {
        const OutOfRangeNote problem{place.pattern, place.channel, place.event, place.row, sound.note, instrument};
        if (auto taken = problems(problem); !taken) return taken.error();
        return PlayedNote();
    }
    return PlayedNote(played);
}

// ", ${volume} + {waveform}, ${note index}" for one channel, added to `text`.
Status append_channel_entry(std::string& text, const xm::XMInForce& sound, const EntryPlace& place,
                            NoteDivMap& note_div, const ProblemSink& problems) {
    const auto played = playable_note(sound, place, problems);
    if (!played) return played.error();
    if (!played.value()) {
        text += ", $0 + SQUARE, $0";
        return {};
    }
    const std::uint8_t instrument = sound.instrument;
    // A volume of 0 is silence, like 1 to 4, not the top of an 8-bit wrap.
    const unsigned volume = sound.volume == 0 ? 0 : (sound.volume - 1u) / 4u * 8u;
    const std::size_t waveform = instrument == 0 ? 0 : instrument - 1u;
    const std::string_view symbol = volume != 0 ? kWaveforms[waveform].symbol : kWaveforms[0].symbol;
    auto index = note_div.note_index(*played.value(), waveform);
    if (!index) {
        if (auto taken = problems(TooManyPitches{}); !taken) return taken;
    }
    text += ", $";
    append_hex(text, volume);
    text += " + ";
    text += symbol;
    text += ", $";
    append_hex(text, index.value_or(0));
    return {};
}

// What the player can't take in a pattern's events: found before any of
// its lines is written. Only a pattern without rows has no events.
Status check_events(std::size_t p, const std::vector<Event>& events, const ProblemSink& problems) {
    if (events.empty()) return problems(PatternWithoutRows{p});
    for (const Event& event : events) {
        if (event.ticks >= kMinTicks && event.ticks <= kMaxTicks) continue;
        if (auto taken = problems(EventTicks{p, event.first_row, event.ticks}); !taken) return taken;
    }
    return {};
}

// Adds one pattern's block to `text` and gives its size. When a problem stops
// it, `text` holds the block as far as it got, which the file gets as well.
Result<Block> encode_block(const xm::XModule& module, std::size_t p, std::string& text, NoteDivMap& note_div,
                           const ProblemSink& problems) {
    text += "\n" + pattern_label(p) + "\n";
    const std::vector<Event> list = pattern_events(module, p);
    if (auto valid = check_events(p, list, problems); !valid) return valid.error();

    Block block{p, pattern_rows(module, p), list.size(), 0};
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
        block.bytes += 1;
        for (unsigned c = 0; c < 2; ++c) {
            if (unchanged[c]) continue;
            const EntryPlace place{p, c + 1, i, event.first_row};
            if (auto added = append_channel_entry(text, event.channel[c].sound, place, note_div, problems); !added) {
                return added.error();
            }
            block.bytes += 2;
        }
        text += '\n';
    }
    if (block.bytes > kMaxBlockBytes) {
        if (auto taken = problems(BlockTooLong{p, block.bytes}); !taken) return taken.error();
    }
    return block;
}

}  // namespace

// Each block's text is gathered and written in one piece (a large song has
// tens of thousands of lines); when the run stops inside a block, what it has
// so far is written first, so the file holds the same text either way.
Result<std::vector<Block>> encode_patterns(const xm::XModule& module, const TextSink& music, NoteDivMap& note_div,
                                           const ProblemSink& problems) {
    std::vector<Block> blocks;
    const std::vector<std::size_t> patterns = used_patterns(module);
    for (std::size_t p : patterns) {
        std::string text;
        const auto block = encode_block(module, p, text, note_div, problems);
        if (auto written = music(text); !written) return written.error();
        if (!block) return block.error();
        blocks.push_back(block.value());
    }
    if (auto written = music("\nptnEnd\n"); !written) return written.error();
    return blocks;
}

std::uint64_t patterns_total(const std::vector<Block>& blocks) {
    std::uint64_t total = 0;
    for (const Block& block : blocks) total += block.bytes;
    return total;
}

}  // namespace varnel
