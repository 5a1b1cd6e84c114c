/*
 * Finds the folder holding varnel's player sources. It first tries the folder that
 * VARNEL_ROM_PLAYER_FROM_BIN names relative to the running program, which it reads from
 * /proc/self/exe, and then VARNEL_PLAYER_SOURCE_DIR. A folder counts only when both cart.asm and
 * player.asm are regular files in it.
 */
#include "player_sources.h"

namespace varnel::rom {

namespace fs = std::filesystem;

namespace {

bool holds_player(const fs::path& folder) {
    std::error_code error;
    return fs::is_regular_file(folder / "cart.asm", error) && fs::is_regular_file(folder / "player.asm", error);
}

}  // namespace

Result<fs::path> player_sources() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    const fs::path installed = (program.parent_path() / VARNEL_ROM_PLAYER_FROM_BIN).lexically_normal();
    if (!error && holds_player(installed)) return installed;
    if (holds_player(VARNEL_PLAYER_SOURCE_DIR)) return fs::path(VARNEL_PLAYER_SOURCE_DIR);
    return failure(kExitUsage, "varnel's player is missing: cart.asm and player.asm belong in share/varnel/player "
                               "beside the folder of varnel-rom; install varnel again");
}

}  // namespace varnel::rom
