// What a cartridge image plays, rendered into a WAV file: the image runs on
// the console model, cycle by cycle, and the TIA's audio output is taken at
// its own clock (see audio_output.h). Its sound starts at the console's
// reset.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "audio_output.h"
#include "cartridge.h"
#include "failure.h"
#include "pending_file.h"

namespace varnel::rom {

// The longest sound a render makes, in seconds: an hour.
inline constexpr double kMaxSeconds = 3600;

struct RenderRequest {
    OutputFormat format;
    // The sound's length; without one, from the start through one pass of
    // the song's sequence, until the player starts the next pass's first
    // event, and a second more.
    std::optional<double> seconds;
    StartOver start_over;
};

// How long a render played.
struct Rendered {
    double seconds = 0;
    // Without a length asked for: when the player went back to the
    // sequence's first entry, or nothing when a pass lasts longer than the
    // longest sound (kMaxSeconds), which is then what was rendered.
    std::optional<double> pass_seconds;
};

Result<Rendered> render(std::span<const std::uint8_t> image, const RenderRequest& request, PendingFile& file);

}  // namespace varnel::rom
