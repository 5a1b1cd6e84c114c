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

// Asks every query of one row and checks the answers against the stored
// entries and the values in force up to the row (valid rows only).
struct InForce {
    std::uint8_t note = 0, instrument = 0, volume = 64;

    void advance(const xm::XMTrack& track, std::size_t r) {
        if (track.notes.present(r)) note = track.notes.value(r);
        if (track.instruments.present(r)) instrument = track.instruments.value(r);
        const auto v = track.volumes[r];
        if (v && *v >= 0x10 && *v <= 0x50) {
            volume = static_cast<std::uint8_t>(*v - 0x10);
        } else if (track.notes.present(r)) {
            volume = 64;
        }
    }
};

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
        require(track.cell(r) == xm::XMCell{} && track.tempo_rows(r) == 0);
        const std::string message = row_message(r, track.rows());
        for (const xm::XMParseError* error : {&valid.error(), &effect.error(), &param.error(), &present.error(),
                                              &note.error(), &instrument.error(), &volume.error()}) {
            require(error->why == message);
        }
        return;
    }
    require(valid.ok() && effect.ok() && param.ok() && present.ok() && note.ok() && instrument.ok() && volume.ok());
    require(effect.value() == track.effects[r] && param.value() == track.effect_params[r]);
    require(present.value() == track.notes.present(r));
    unsigned fields = 0;
    for (const xm::XMColumn* column :
         {&track.notes, &track.instruments, &track.volumes, &track.effects, &track.effect_params}) {
        fields = fields >> 1 | (column->present(r) ? 0x10u : 0u);
    }
    require(track.present_fields(r) == fields);
    const xm::XMCell cell = track.cell(r);
    require(cell.fields == fields && cell.note == track.notes.value(r) && cell.instrument == track.instruments.value(r) &&
            cell.volume == track.volumes.value(r) && cell.effect == track.effects.value(r) &&
            cell.effect_param == track.effect_params.value(r));
    const bool sets_tempo = track.effects[r] == std::optional<std::uint8_t>(0x0F) && track.effect_params[r] &&
                            *track.effect_params[r] < 0x20;
    require((track.tempo_rows(r) & 1) == sets_tempo);
    require(volume.value() <= 64);
    if (expected != nullptr) {
        require(note.value() == expected->note && instrument.value() == expected->instrument &&
                volume.value() == expected->volume);
    }
}

void query_track(const xm::XMTrack& track, std::size_t rows, Budget& budget) {
    require(track.rows() == rows);
    for (const xm::XMColumn* column :
         {&track.notes, &track.instruments, &track.volumes, &track.effects, &track.effect_params}) {
        require(column->size() == rows);
    }
    // Every valid row, then the first rows past the end and the last row
    // number (the errors all have the same form, and building them is what
    // costs).
    if (budget.take(rows * rows / 2 + 3 * 256)) {
        InForce in_force;
        for (unsigned r = 0; r < rows; ++r) {
            in_force.advance(track, r);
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
    // A tempo query scans every channel up to its row.
    const std::size_t scan = pattern.tracks.size() * (rows + 1);
    auto check_tempo = [&](unsigned r) {
        const auto tempo = pattern.tempo(module, static_cast<std::uint8_t>(r));
        if (r < rows) {
            require(tempo.ok());
        } else {
            require(!tempo.ok() && tempo.error().why == row_message(static_cast<unsigned>(rows), rows));
        }
    };
    if (budget.take(scan * (rows + 2) / 2 + scan)) {
        for (unsigned r = 0; r <= rows && r < 256; ++r) check_tempo(r);
        check_tempo(255);
    } else if (budget.take(4 * scan)) {
        for (unsigned r : {0u, static_cast<unsigned>(rows) - 1, static_cast<unsigned>(rows), 255u}) {
            if (r < 256) check_tempo(r);
        }
    }
}

// Every entry of a track, one character each ('-' when absent).
std::string cells_of(const xm::XMTrack& track) {
    std::string cells;
    for (std::size_t r = 0; r < track.rows(); ++r) {
        for (const xm::XMColumn* column :
             {&track.notes, &track.instruments, &track.volumes, &track.effects, &track.effect_params}) {
            cells += column->present(r) ? static_cast<char>(column->value(r)) : '-';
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
    require(order.size() == xm::read_u16(module.header, 64));
    (void)module.default_tempo();
    (void)module.default_bpm();
    Budget budget;
    for (const xm::XMPattern& pattern : module.patterns) query_pattern(module, pattern, budget);
    for (const xm::XMInstrument& instrument : module.instruments) {
        for (const xm::XMSample& sample : instrument.samples) {
            require(sample.header.size() == 40);
            require(sample.data.size() == xm::read_u32(sample.header, 0));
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
