/*
 * Describes each effect the cartridge leaves out as an effect number and a parameter range.
 * effect_kind returns the index of the first row whose number matches and whose range holds the
 * parameter. The table is built once and returned by reference, so an index from effect_kind
 * always points into effect_kinds(). volume_command_name names a volume-column kind together with
 * the 16 values it covers, counted from kFirstVolumeCommand.
 */
#include "differences/effect_kinds.h"

#include <array>

#include "text.h"

namespace varnel {

namespace {

// Effects E and X hold their kind in the high digit of the parameter; F
// sets the BPM from 0x20 on, below it the speed, which the cartridge plays
// but for 0.
constexpr std::uint8_t kExtended = 0x0E;
// Letters from G on count up from 0x10, so X, seventeen letters after G, is 0x10 + 17 = 0x21, and
// K is 0x14.
constexpr std::uint8_t kExtraFine = 0x21;
// Only F00 and F20 to FFF have rows, so F01 to F1F match nothing and effect_kind gives none for
// the speeds the cartridge plays.
constexpr std::uint8_t kSpeed = 0x0F;

// Shared by pattern loop and pattern delay, which both make a tracker play rows again or hold
// them.
const char* const kEveryRowOnce = "plays every row once";

// FastTracker 2's names for the volume column's commands.
constexpr std::array<const char*, kVolumeCommandKinds> kVolumeCommands{
    "slide down",    "slide up", "fine slide down",    "fine slide up",       "vibrato speed",
    "vibrato depth", "panning",  "panning slide left", "panning slide right", "tone portamento",
};

}  // namespace

// FastTracker 2's effects, letters G on standing for the numbers from 0x10.
// E0x, E8x, EFx and the letters not listed do nothing there.
const std::vector<EffectKind>& effect_kinds() {
    // Ranges of one effect never overlap, so at most one row matches. E0x, E8x and EFx fall
    // between the E ranges, and arpeggio starts at 0x01, so an empty entry (00 with parameter 00)
    // matches nothing.
    static const std::vector<EffectKind> table{
        {0x00, 0x01, 0xFF, "Arpeggio (0xy)", "", false},
        {0x01, 0x00, 0xFF, "Portamento up (1xx)", "", false},
        {0x02, 0x00, 0xFF, "Portamento down (2xx)", "", false},
        {0x03, 0x00, 0xFF, "Tone portamento (3xx)", "", false},
        {0x04, 0x00, 0xFF, "Vibrato (4xy)", "", false},
        {0x05, 0x00, 0xFF, "Tone portamento with volume slide (5xy)", "", false},
        {0x06, 0x00, 0xFF, "Vibrato with volume slide (6xy)", "", false},
        {0x07, 0x00, 0xFF, "Tremolo (7xy)", "", false},
        {0x08, 0x00, 0xFF, "Set panning (8xx)", "", false},
        {0x09, 0x00, 0xFF, "Sample offset (9xx)", "", false},
        {0x0A, 0x00, 0xFF, "Volume slide (Axy)", "", false},
        {0x0B, 0x00, 0xFF, "Position jump (Bxx)", "plays the order list from its first entry to its last", true},
        {0x0C, 0x00, 0xFF, "Set volume (Cxx)", "takes volumes from the volume column only", false},
        {0x0D, 0x00, 0xFF, "Pattern break (Dxx)", "plays every row of the pattern", true},
        {kExtended, 0x10, 0x1F, "Fine portamento up (E1x)", "", false},
        {kExtended, 0x20, 0x2F, "Fine portamento down (E2x)", "", false},
        {kExtended, 0x30, 0x3F, "Glissando control (E3x)", "", false},
        {kExtended, 0x40, 0x4F, "Vibrato control (E4x)", "", false},
        {kExtended, 0x50, 0x5F, "Set finetune (E5x)", "", false},
        {kExtended, 0x60, 0x6F, "Pattern loop (E6x)", kEveryRowOnce, true},
        {kExtended, 0x70, 0x7F, "Tremolo control (E7x)", "", false},
        {kExtended, 0x90, 0x9F, "Retrigger note (E9x)", "", false},
        {kExtended, 0xA0, 0xAF, "Fine volume slide up (EAx)", "", false},
        {kExtended, 0xB0, 0xBF, "Fine volume slide down (EBx)", "", false},
        {kExtended, 0xC0, 0xCF, "Note cut (ECx)", "holds the note until the channel changes", false},
        {kExtended, 0xD0, 0xDF, "Note delay (EDx)", "starts the note with its row", false},
        {kExtended, 0xE0, 0xEF, "Pattern delay (EEx)", kEveryRowOnce, true},
        {kSpeed, 0x00, 0x00, "Speed 0 (F00)", "", true},
        {kSpeed, 0x20, 0xFF, "BPM set (Fxx from F20)", "keeps the song's default BPM", true},
        {0x10, 0x00, 0xFF, "Set global volume (Gxx)", "", true},
        {0x11, 0x00, 0xFF, "Global volume slide (Hxy)", "", true},
        {0x14, 0x00, 0xFF, "Key off (Kxx)", "holds the note until the channel changes", false},
        {0x15, 0x00, 0xFF, "Set envelope position (Lxx)", "", false},
        {0x19, 0x00, 0xFF, "Panning slide (Pxy)", "", false},
        {0x1B, 0x00, 0xFF, "Multi retrig note (Rxy)", "", false},
        {0x1D, 0x00, 0xFF, "Tremor (Txy)", "", false},
        {kExtraFine, 0x10, 0x1F, "Extra fine portamento up (X1x)", "", false},
        {kExtraFine, 0x20, 0x2F, "Extra fine portamento down (X2x)", "", false},
    };
    return table;
}

// For example, effect 0x0E with parameter 0xC3 first matches the Note cut row (0xC0 to 0xCF) and
// returns 24. Effect 0x0F with 0x06 reaches the end of the table and returns none.
std::optional<std::size_t> effect_kind(std::uint8_t effect, std::uint8_t parameter) {
    const std::vector<EffectKind>& table = effect_kinds();
    for (std::size_t k = 0; k < table.size(); ++k) {
        if (table[k].effect == effect && parameter >= table[k].lowest && parameter <= table[k].highest) return k;
    }
    return std::nullopt;
}

std::string volume_command_name(std::size_t kind) {
    // kind must be below kVolumeCommandKinds, since the array is indexed without a check. Kind 1
    // gives first = 0x60 + 16 = 0x70 and "slide up (0x70 to 0x7f)"; kind 9 ends at 0xF0 + 15 =
    // 0xFF.
    const std::size_t first = kFirstVolumeCommand + kind * 16;
    return std::string(kVolumeCommands[kind]) + " (" + hex0x(first) + " to " + hex0x(first + 15) + ")";
}

}  // namespace varnel
