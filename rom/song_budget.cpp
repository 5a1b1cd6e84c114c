#include "song_budget.h"

#include <cstdio>

#include "conversion.h"
#include "output_folder.h"
#include "song_check.h"

namespace varnel::rom {

namespace {

// The four files of the song as the check counts it, each problem mended as
// little as possible, in the workshop's folder.
Status write_mended(const std::string& song, const Workshop& workshop) {
    const auto module = load_module(song);
    if (!module) return from_varnel(module.error());
    OutputFolder files(workshop.folder);
    const ProblemSink mend = [](const Problem&) { return varnel::Status{}; };
    std::string report;
    const auto converted = run_conversion(module.value(), files, mend, into(report));
    if (!converted) return from_varnel(converted.error());
    return {};
}

}  // namespace

Status check_with_player(const std::string& song, bool pal, const Workshop& workshop) {
    print_varnel_banner();
    const auto checked = check_song(song, stdout);
    if (!checked) return from_varnel(checked.error());
    if (auto written = write_mended(song, workshop); !written) return written;
    const Status with_player = report_image_sizes(pal, workshop);
    // The conversion would stop before the assembler is reached.
    if (checked.value() == RunEnd::cannot_convert) return Failure{kExitCannotConvert, ""};
    if (!with_player) return with_player;
    if (checked.value() == RunEnd::too_large) return Failure{kExitDoesNotFit, ""};
    return {};
}

}  // namespace varnel::rom
