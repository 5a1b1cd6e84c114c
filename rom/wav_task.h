// `varnel-rom --wav`: the image made as usual, then what the console plays
// with it, written into OUT.wav.
#pragma once

#include "cartridge.h"
#include "command_line.h"
#include "pending_file.h"
#include "wav/render.h"

namespace varnel::rom {

// Renders the cartridge into `file` and says on standard error how long a
// sound it wrote.
Status write_wav(const Cartridge& cartridge, const Request& request, PendingFile& file);

// The line that says it: "Wrote song.wav: 1:03.2 of NTSC sound, ...".
std::string length_line(const Rendered& rendered, const Request& request);

}  // namespace varnel::rom
