// `varnel-rom --check`: varnel's check of a song, then what the image would
// take with varnel's player, before any conversion is kept.
#pragma once

#include <string>

#include "cartridge.h"
#include "failure.h"

namespace varnel::rom {

// Prints varnel's check and the size line; ends (0 or a failure) as making
// the image would, without writing it.
Status check_with_player(const std::string& song, bool pal, const Workshop& workshop);

}  // namespace varnel::rom
