// A kit instrument in the two forms trackers load: an instrument block of an
// XM song, and a FastTracker 2 instrument file (.xi).
#pragma once

#include "bytes.h"
#include "musicdata/tia_kit.h"

namespace varnel::kit {

// The instrument's header, sample header and sample, as an XM song holds
// them after its patterns.
Bytes xm_instrument(const KitInstrument& instrument);

// A whole .xi file.
Bytes xi_file(const KitInstrument& instrument);

}  // namespace varnel::kit
