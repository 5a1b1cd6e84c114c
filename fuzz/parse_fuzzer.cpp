// Parses arbitrary bytes and asks every query of the module that comes out,
// on valid rows and on the first rows past the end. Besides the sanitizers'
// checks, the module must keep the shape that the queries rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "xmreader/xmreader.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The number in `count` bytes from `offset`, least significant first.
std::uint64_t little_endian(const xm::ByteSpan& bytes, std::size_t offset, std::size_t count) {
    require(offset + count <= bytes.size());
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[offset + i];
    return value;
}

std::string row_message(unsigned row, std::size_t rows) {
    return "Row " + std::to_string(row) + " does not exist in pattern, pattern length = " + std::to_string(rows) +
           " rows.";
}

// A short file can declare thousands of tracks (empty patterns cost nine
// bytes each), and a look-back query costs up to a track's length. Queries
// stop once this many rows were examined, so that every input stays cheap;
// the shape of every track is still checked.
constexpr std::size_t kQueryBudget = 1 << 14;

class Budget {
public:
    // Takes `cost` from the budget if it is still there.
    bool take(std::size_t cost) {
        if (cost > left_) return false;
        left_ -= cost;
        return true;
    }

private:
    std::size_t left_ = kQueryBudget;
};

// The values in force at a row as the rules state them: looking back from
// the row, the nearest row that decides.
struct InForce {
    std::uint8_t note = 0, instrument = 0, volume = 64;

    InForce(const xm::XMTrack& track, unsigned row) {
        bool note_found = false, instrument_found = false, volume_found = false;
        for (unsigned r = row + 1; r-- > 0;) {
            const xm::XMCell cell = track.cell(r);
            if (cell.note && !note_found) note = *cell.note;
            if (cell.instrument && !instrument_found) instrument = *cell.instrument;
            if (!volume_found && cell.volume && *cell.volume >= 0x10 && *cell.volume <= 0x50) {
                volume = static_cast<std::uint8_t>(*cell.volume - 0x10);
                volume_found = true;
            }
            volume_found = volume_found || cell.note;
            note_found = note_found || cell.note;
            instrument_found = instrument_found || cell.instrument;
        }
    }
};

// Asks every query of one row and checks the answers against the stored
// entries and, for a valid row, the values in force.
void query_row(const xm::XMTrack& track, unsigned r, const InForce* expected) {
    const auto row = static_cast<std::uint8_t>(r);
    const auto valid = track.validate_row(row);
    const auto effect = track.effect(row);
    const auto param = track.effect_param(row);
    const auto present = track.note_present(row);
    const auto note = track.note_in_force(row);
    const auto instrument = track.instrument_in_force(row);
    const auto volume = track.volume_in_force(row);
    if (r >= track.rows()) {
        require(track.cell(r) == xm::XMCell{});
        const std::string message = row_message(r, track.rows());
        for (const xm::XMParseError* error : {&valid.error(), &effect.error(), &param.error(), &present.error(),
                                              &note.error(), &instrument.error(), &volume.error()}) {
            require(error->why == message);
        }
        return;
    }
    require(valid.ok() && effect.ok() && param.ok() && present.ok() && note.ok() && instrument.ok() && volume.ok());
    const xm::XMCell cell = track.cell(r);
    require(effect.value() == cell.effect && param.value() == cell.effect_param);
    require(present.value() == cell.note.has_value());
    require(volume.value() <= 64);
    if (expected != nullptr) {
        require(note.value() == expected->note && instrument.value() == expected->instrument &&
                volume.value() == expected->volume);
    }
}

void query_track(const xm::XMTrack& track, std::size_t rows, Budget& budget) {
    require(track.rows() == rows);
    // Every valid row, then the first rows past the end and the last row
    // number (the errors all have the same form, and building them is what
    // costs).
    if (budget.take(rows * rows / 2 + 3 * 256)) {
        for (unsigned r = 0; r < rows; ++r) {
            const InForce in_force(track, r);
            query_row(track, r, &in_force);
        }
        for (unsigned r : {static_cast<unsigned>(rows), static_cast<unsigned>(rows) + 1, 255u}) {
            if (r < 256) query_row(track, r, nullptr);
        }
    } else if (budget.take(5 * 256)) {
        // The rows where the track ends, and the last row number.
        for (unsigned r : {0u, static_cast<unsigned>(rows) - 1, static_cast<unsigned>(rows), 255u}) {
            if (r < 256) query_row(track, r, nullptr);
        }
    }
}

// The tempo at a row as scanned channel by channel: a qualifying effect on a
// row at or after the latest one found so far replaces the tempo.
std::uint8_t tempo_by_channel(const xm::XModule& module, const xm::XMPattern& pattern, unsigned row) {
    std::uint8_t tempo = module.default_tempo();
    unsigned start = 0;
    for (const xm::XMTrack& track : pattern.tracks) {
        for (unsigned r = start; r <= row; ++r) {
            const auto effect = track.effect(static_cast<std::uint8_t>(r)).value();
            const auto param = track.effect_param(static_cast<std::uint8_t>(r)).value();
            if (effect == std::optional<std::uint8_t>(0x0F) && param && *param < 0x20) {
                tempo = *param;
                start = r;
            }
        }
    }
    return tempo;
}

void query_pattern(const xm::XModule& module, const xm::XMPattern& pattern, Budget& budget) {
    require(pattern.tracks.size() == module.channel_count());
    require(pattern.header.size() >= 7);
    const std::size_t rows = pattern.header[5];
    (void)pattern.row_count();
    for (const xm::XMTrack& track : pattern.tracks) query_track(track, rows, budget);
    if (pattern.tracks.empty()) {
        require(pattern.tempo(module, 0).value() == module.default_tempo());
        require(pattern.tempo(module, 255).value() == module.default_tempo());
        return;
    }
    // A tempo query, and the scan that checks it, take every channel's rows.
    const std::size_t scan = pattern.tracks.size() * (rows + 1);
    auto check_tempo = [&](unsigned r) {
        const auto tempo = pattern.tempo(module, static_cast<std::uint8_t>(r));
        if (r < rows) {
            require(tempo.ok() && tempo.value() == tempo_by_channel(module, pattern, r));
        } else {
            require(!tempo.ok() && tempo.error().why == row_message(static_cast<unsigned>(rows), rows));
        }
    };
    if (budget.take(2 * scan * (rows + 2))) {
        for (unsigned r = 0; r <= rows && r < 256; ++r) check_tempo(r);
        check_tempo(255);
    } else if (budget.take(8 * scan)) {
        for (unsigned r : {0u, static_cast<unsigned>(rows) - 1, static_cast<unsigned>(rows), 255u}) {
            if (r < 256) check_tempo(r);
        }
    }
}

// Every entry of a track, one character each ('-' when absent).
std::string cells_of(const xm::XMTrack& track) {
    std::string cells;
    for (std::size_t r = 0; r < track.rows(); ++r) {
        const xm::XMCell cell = track.cell(r);
        for (const auto* entry : {&cell.note, &cell.instrument, &cell.volume, &cell.effect, &cell.effect_param}) {
            cells += *entry ? static_cast<char>(**entry) : '-';
        }
    }
    return cells;
}

void check_module(xm::XMResult<xm::XModule> parsed, std::size_t size) {
    if (!parsed) {
        const std::string& why = parsed.error().why;
        require(why == "Corrupted or invalid XM data." || why == "Not an eXtended Module." ||
                why == "XM data not from version 1.04 XM standard." ||
                why == "XM Pattern data corrupt or incomplete." || why == "XM Instrument data corrupt or incomplete.");
        (void)parsed.error().diagnostic();
        return;
    }
    const xm::XModule& module = parsed.value();
    require(module.header.size() <= size);
    require(module.patterns.size() == module.pattern_count());
    require(module.instruments.size() == module.instrument_count());
    const xm::Bytes order = module.sequence();
    require(order.size() == little_endian(module.header, 64, 2));
    (void)module.default_tempo();
    (void)module.default_bpm();
    Budget budget;
    for (const xm::XMPattern& pattern : module.patterns) query_pattern(module, pattern, budget);
    for (const xm::XMInstrument& instrument : module.instruments) {
        for (const xm::XMSample& sample : instrument.samples) {
            require(sample.header.size() == 40);
            require(sample.data.size() == little_endian(sample.header, 0, 4));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<xm::XMTrack> kept;
    std::string kept_cells;
    {
        auto parsed = xm::XModule::parse(xm::Bytes(data, data + size));
        if (parsed.ok() && !parsed.value().patterns.empty() && !parsed.value().patterns.back().tracks.empty()) {
            kept = parsed.value().patterns.back().tracks.back();
            kept_cells = cells_of(*kept);
        }
        check_module(std::move(parsed), size);
    }
    // A copy of a track shares the decoded cells and must outlive the module.
    if (kept) require(cells_of(*kept) == kept_cells);
    return 0;
}
