/*
 * Decodes an assembled image into the sounds each tick plays, reaching every table only through
 * its label. For each sequence entry it rebuilds the pattern's address from the two lookup tables,
 * then reads events until the address's low byte matches the next entry's low byte. Reader checks
 * every read against the image, and any malformed data throws BadImage, which play catches into
 * Playback::error while keeping what it had already decoded. One Tick carries channel state across
 * events and patterns, so a channel flagged unchanged keeps its last sound.
 */
#include "stream_decoder.h"

#include <map>
#include <stdexcept>

#include "musicdata/stream_format.h"
#include "musicdata/waveforms.h"

namespace acmetest {

namespace {

struct BadImage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Digits are prepended from the lowest nibble; the do-while makes zero come out as "$0", and 0x1a3
// gives "$1a3".
std::string hex(std::uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), digits[v & 15]);
        v >>= 4;
    } while (v != 0);
    return "$" + s;
}

class Reader {
public:
    explicit Reader(const Assembly& assembly) : a_(assembly) {}

    std::uint8_t byte(std::uint32_t address) const {
        // Checking the lower bound first keeps the subtraction from wrapping below kImageStart.
        if (address < kImageStart || address - kImageStart >= a_.image.size()) {
            throw BadImage("read of " + hex(address) + " outside the image");
        }
        return a_.image[address - kImageStart];
    }

    std::uint32_t label(const std::string& name) const {
        const auto it = a_.symbols.find(name);
        if (it == a_.symbols.end()) throw BadImage("no label " + name);
        return it->second;
    }

private:
    const Assembly& a_;
};

}  // namespace

Playback play(const Assembly& assembly) {
    Playback out;
    const Reader r(assembly);
    try {
        const std::uint32_t sequence = r.label("sequence");
        const std::uint32_t lookup_lo = r.label("pattern_lookup_lo");
        const std::uint32_t lookup_hi = r.label("pattern_lookup_hi");
        const std::uint32_t note_hi = r.label("note_table_hi");
        const std::uint32_t note_lo = r.label("note_table_lo");
        // The high table is taken to end where the low table starts, so their distance is the
        // number of rows a note index may address.
        const std::uint32_t note_rows = note_lo - note_hi;

        // The stream names waveforms by the values def.h gave their symbols.
        std::map<unsigned, std::uint8_t> waveform_of_value;
        // Waveform symbols missing from the assembly are skipped; two with one value would make a
        // stream value ambiguous, so that is refused.
        for (std::size_t w = 0; w < varnel::kWaveforms.size(); ++w) {
            const auto it = assembly.symbols.find(std::string(varnel::kWaveforms[w].symbol));
            if (it == assembly.symbols.end()) continue;
            if (!waveform_of_value.emplace(it->second, static_cast<std::uint8_t>(w)).second) {
                throw BadImage("two waveform symbols have the value " + std::to_string(it->second));
            }
        }

        Tick now;
        for (std::uint32_t position = 0;; ++position) {
            // A sequence may hold at most 256 bytes, its end marker included.
            if (position > 255) throw BadImage("sequence without its end marker");
            const unsigned s = r.byte(sequence + position);
            if (s == 0) break;
            // Entries are numbered from 1, and the high nibbles are packed two to a byte: for s =
            // 3 the nibble is the high half of lookup_hi+1, so with low byte 0x40 and nibble 2 the
            // start is kImageStart | 0x240.
            const std::uint8_t low = r.byte(lookup_lo + s - 1);
            const std::uint8_t packed = r.byte(lookup_hi + (s >> 1));
            const unsigned bits8to11 = (s & 1) ? packed >> 4 : packed & 0x0f;
            const std::uint32_t start = kImageStart | bits8to11 << 8 | low;
            // A block ends where the low byte of the next entry says: the next
            // pattern's start, or ptnEnd after the last one.
            const std::uint8_t end_low = r.byte(lookup_lo + s);

            std::uint32_t at = start;
            // Only the low byte is compared, so a pattern must end within 256 bytes; the guard
            // below stops a run that never meets it.
            while ((at & 0xff) != end_low) {
                if (at - start > 255) {
                    throw BadImage("pattern " + std::to_string(s) + " from " + hex(start) +
                                   " runs past 255 bytes without reaching the low byte " + hex(end_low));
                }
                const std::uint8_t duration = r.byte(at++);
                for (unsigned c = 0; c < 2; ++c) {
                    // A flagged channel has no bytes in the stream and keeps its sound from the
                    // previous event.
                    if (duration & varnel::kUnchangedFlag[c]) continue;
                    const std::uint8_t sound = r.byte(at++);
                    const std::uint8_t index = r.byte(at++);
                    // Any bit outside the volume and waveform fields is refused.
                    if ((sound & ~(varnel::kVolumeMask | varnel::kWaveformMask)) != 0) {
                        throw BadImage("channel entry at " + hex(at - 2) + " has bit 7 set: " + hex(sound));
                    }
                    const unsigned value = sound & varnel::kWaveformMask;
                    const auto waveform = waveform_of_value.find(value);
                    if (waveform == waveform_of_value.end()) {
                        throw BadImage("channel entry at " + hex(at - 2) + " names waveform value " +
                                       std::to_string(value) + ", which no symbol has");
                    }
                    if (index >= note_rows) {
                        throw BadImage("note index " + std::to_string(index) + " at " + hex(at - 1) +
                                       " beyond the " + std::to_string(note_rows) + " note table rows");
                    }
                    const unsigned volume = (sound & varnel::kVolumeMask) >> varnel::kVolumeShift;
                    now.channel[c].volume = static_cast<std::uint8_t>(volume);
                    now.channel[c].waveform = waveform->second;
                    now.channel[c].note = static_cast<std::uint16_t>(r.byte(note_hi + index) << 8 | r.byte(note_lo + index));
                }
                // The field stores the tick count minus one: a value of 3 appends four copies of
                // the current Tick.
                const unsigned ticks = (duration >> varnel::kTicksShift) + 1u;
                out.ticks.insert(out.ticks.end(), ticks, now);
                out.events.push_back(PlayedEvent{ticks,
                                                 {(duration & varnel::kUnchangedFlag[0]) == 0,
                                                  (duration & varnel::kUnchangedFlag[1]) == 0}});
            }
            out.patterns.push_back(PatternVisit{s, start, at});
        }
    } catch (const BadImage& bad) {
        // The ticks, events and patterns read before the error stay in the result.
        out.error = bad.what();
    }
    return out;
}

}  // namespace acmetest
