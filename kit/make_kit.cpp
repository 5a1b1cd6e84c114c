// Writes the TIA instrument kit into a folder: the template song
// tia-kit.xm, two empty channels with the seven instruments, and one
// FastTracker 2 instrument file per waveform (SQUARE.xi ... R1813_POLY4.xi),
// which load into a song the musician already has.
//
// Usage: make_kit FOLDER
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "bytes.h"
#include "instrument_files.h"
#include "musicdata/tia_kit.h"
#include "xm_song.h"

namespace varnel::kit {
namespace {

constexpr std::uint16_t kRows = 64;
constexpr std::uint16_t kChannels = 2;
constexpr std::uint8_t kEmptyCell = 0x80;  // packed cell with no fields

// Two channels at speed 6 and 125 BPM, one empty pattern in the order list.
Bytes template_song(const std::vector<KitInstrument>& kit) {
    const XmPattern empty{kRows, Bytes(kRows * kChannels, kEmptyCell)};
    return xm_song("varnel TIA kit", "varnel make_kit", {0}, kChannels, {empty}, kit);
}

bool write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_kit: couldn't create %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "make_kit: couldn't write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool write_kit(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make_kit: couldn't create %s: %s\n", folder.c_str(), error.message().c_str());
        return false;
    }
    const std::vector<KitInstrument> kit = tia_kit();
    if (!write_file(folder / "tia-kit.xm", template_song(kit))) return false;
    for (const KitInstrument& instrument : kit) {
        if (!write_file(folder / (instrument.symbol + ".xi"), xi_file(instrument))) return false;
    }
    return true;
}

}  // namespace
}  // namespace varnel::kit

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: make_kit FOLDER\n", stderr);
        return 2;
    }
    return varnel::kit::write_kit(argv[1]) ? 0 : 1;
}
