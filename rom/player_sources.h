// Where varnel's player is: installed beside the program (share/varnel/player
// under the prefix of its bin folder), or in the source tree for a program
// in the build tree.
#pragma once

#include <filesystem>

#include "failure.h"

namespace varnel::rom {

// The folder with cart.asm and player.asm; a failure with status 2 when
// neither place has them.
Result<std::filesystem::path> player_sources();

}  // namespace varnel::rom
