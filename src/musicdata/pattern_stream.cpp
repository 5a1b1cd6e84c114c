#include "pattern_stream.h"

#include <optional>
#include <string>
#include <vector>

#include "musicdata/instrument_mapping.h"
#include "musicdata/limits.h"
#include "musicdata/pattern_events.h"
#include "musicdata/stream_format.h"
#include "musicdata/used_patterns.h"
#include "musicdata/waveforms.h"
#include "text.h"

namespace varnel {

namespace {

// What every block of a song is encoded with.
struct Encoding {
    const xm::XModule& module;
    NoteDivMap& note_div;
    const ProblemSink& problems;
    SymbolValues symbol_values;
};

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

// XM volumes 1 to 64 onto the TIA's 16 steps; 0 is silence, like 1 to 4,
// not the top of an 8-bit wrap.
unsigned tia_volume(std::uint8_t xm_volume) { return xm_volume == 0 ? 0 : (xm_volume - 1u) / 4u; }

struct ChannelEntry {
    std::uint8_t volume_field = 0;
    std::size_t waveform = 0;  // SQUARE for a rest and for a silent note
    std::uint8_t note_index = 0;
};

Result<ChannelEntry> channel_entry(const xm::XMInForce& sound, const EntryPlace& place, const Encoding& encoding) {
    const auto played = playable_note(sound, place, encoding.problems);
    if (!played) return played.error();
    if (!played.value()) return ChannelEntry{};
    // A silent note keeps the pitch of its own waveform.
    const std::size_t waveform = sound.instrument == 0 ? 0 : sound.instrument - 1u;
    const std::uint8_t volume = volume_field(tia_volume(sound.volume));
    auto index = encoding.note_div.note_index(*played.value(), waveform);
    if (!index) {
        if (auto taken = encoding.problems(TooManyPitches{}); !taken) return taken.error();
    }
    return ChannelEntry{volume, volume != 0 ? waveform : 0, index.value_or(0)};
}

// ", ${volume field} + {symbol}, ${note index}", and its two bytes.
void append_entry(std::string& text, Block& block, const ChannelEntry& entry, const Encoding& encoding) {
    text += ", $";
    append_hex(text, entry.volume_field);
    text += " + ";
    text += kWaveforms[entry.waveform].symbol;
    text += ", $";
    append_hex(text, entry.note_index);
    block.bytes.push_back(static_cast<std::uint8_t>(entry.volume_field + encoding.symbol_values[entry.waveform]));
    block.bytes.push_back(entry.note_index);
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
Result<Block> encode_block(std::size_t p, std::string& text, const Encoding& encoding) {
    text += "\n" + pattern_label(p) + "\n";
    const std::vector<Event> list = pattern_events(encoding.module, p);
    if (auto valid = check_events(p, list, encoding.problems); !valid) return valid.error();

    Block block{p, pattern_rows(encoding.module, p), list.size(), {}};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Event& event = list[i];
        bool unchanged[2];
        std::uint8_t duration = duration_byte(event.ticks);
        for (unsigned c = 0; c < 2; ++c) {
            const ChannelRow& row = event.channel[c];
            unchanged[c] = i > 0 && !row.note_present && row.sound == list[i - 1].channel[c].sound;
            if (unchanged[c]) duration |= kUnchangedFlag[c];
        }
        text += "\t!byte $";
        append_hex(text, duration);
        block.bytes.push_back(duration);
        for (unsigned c = 0; c < 2; ++c) {
            if (unchanged[c]) continue;
            const EntryPlace place{p, c + 1, i, event.first_row};
            const auto entry = channel_entry(event.channel[c].sound, place, encoding);
            if (!entry) return entry.error();
            append_entry(text, block, entry.value(), encoding);
        }
        text += '\n';
    }
    if (block.bytes.size() > kMaxBlockBytes) {
        if (auto taken = encoding.problems(BlockTooLong{p, block.bytes.size()}); !taken) return taken.error();
    }
    return block;
}

}  // namespace

// Each block's text is gathered and written in one piece (a large song has
// tens of thousands of lines); when the run stops inside a block, what it has
// so far is written first, so the file holds the same text either way.
Result<std::vector<Block>> encode_patterns(const xm::XModule& module, const TextSink& music, NoteDivMap& note_div,
                                           const ProblemSink& problems) {
    const Encoding encoding{module, note_div, problems, symbol_values(get_unique_instruments(module))};
    std::vector<Block> blocks;
    for (std::size_t p : used_patterns(module)) {
        std::string text;
        auto block = encode_block(p, text, encoding);
        if (auto written = music(text); !written) return written.error();
        if (!block) return block.error();
        blocks.push_back(std::move(block).value());
    }
    if (auto written = music("\nptnEnd\n"); !written) return written.error();
    return blocks;
}

std::uint64_t patterns_total(const std::vector<Block>& blocks) {
    std::uint64_t total = 0;
    for (const Block& block : blocks) total += block.bytes.size();
    return total;
}

}  // namespace varnel
