/*
 * Renders a converted cartridge into a WAV file and reports its length on standard error. It
 * refuses a song with neither start-over labels nor a length given. The file is committed only
 * after the render, including the writer's finish, has succeeded.
 */
#include "wav_task.h"

#include <cmath>
#include <cstdio>

namespace varnel::rom {

namespace {

// Minutes, seconds and tenths: "3:07.4".
std::string clock_text(double seconds) {
    // 187.44 s gives 1874 tenths. 1874 / 600 = 3 minutes, 187 % 60 = 7 seconds and 4 tenths, so
    // "3:07.4".
    const long tenths = std::lround(seconds * 10);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

OutputFormat format_of(const Request& request) {
    return OutputFormat{request.pal ? console::Standard::pal : console::Standard::ntsc, request.stereo,
                        request.native_rate};
}

}  // namespace

std::string length_line(const Rendered& rendered, const Request& request) {
    const OutputFormat format = format_of(request);
    std::string what = clock_text(rendered.seconds) + " of " + (request.pal ? "PAL" : "NTSC") + " sound";
    // A detected pass, an hour cut short without one, or just the asked-for length.
    if (rendered.pass_seconds) {
        what += ": one pass of the song's sequence (" + clock_text(*rendered.pass_seconds) + ") and a second of its loop";
    } else if (!request.seconds) {
        what += ", the first hour: one pass of the song's sequence lasts longer";
    }
    return "Wrote " + request.out + ", " + what + "; " + std::to_string(format.header_rate()) + " Hz, " +
           (request.stereo ? "stereo." : "mono.");
}

Status write_wav(const Cartridge& cartridge, const Request& request, PendingFile& file) {
    // Without labels, the render could not find the end of a pass, so it needs a length.
    if (!cartridge.start_over && !request.seconds) {
        return failure(kExitDoesNotFit, "varnel's player doesn't say where the song starts over (labels sequence_end "
                                        "and event); give the length with --seconds N");
    }
    // The default StartOver is reached only with a length given, and then render never looks at
    // it.
    const RenderRequest render_request{format_of(request), request.seconds, cartridge.start_over.value_or(StartOver{})};
    auto rendered = render(cartridge.image, render_request, file);
    if (!rendered) return rendered.error();
    // Commit follows a whole render, so a failed one never stores a partial file.
    if (auto committed = file.commit(); !committed) return committed;
    std::fprintf(stderr, "%s\n", length_line(rendered.value(), request).c_str());
    return {};
}

}  // namespace varnel::rom
