/*
 * Makes a song into a cartridge image: varnel converts it into the workshop's folder, then acme
 * assembles it with the player. When varnel reports the song too large, or the full assembly
 * fails, report_image_sizes runs acme again in sizes-only mode. That run prints the size line and,
 * for a song too big, gives the failure. Otherwise the failure explains the assembly error. A
 * successful image gets its size line printed and, when the player's labels allow, the place where
 * the song starts over.
 */
#include "cartridge.h"

#include <cstdio>

#include "driver.h"
#include "image_sizes.h"

namespace varnel::rom {

namespace {

void print_line(const std::string& line) { std::printf("%s\n", line.c_str()); }

// Why the full assembly failed, when the song isn't too big.
Failure not_assembled(const Assembly& assembly) {
    const std::string said = player_message(assembly.messages);
    if (said.empty()) {
        return failure(kExitDoesNotFit,
                       "the assembler couldn't put the song together with varnel's player (--verbose shows what it said)");
    }
    return failure(kExitDoesNotFit, "varnel's player can't play this song: " + said);
}

}  // namespace

Failure from_varnel(const Fatal& fatal) {
    // The location goes on its own line, and only when varnel gave one.
    return Failure{kExitCannotConvert, fatal.message + (fatal.location.empty() ? "" : "\n" + fatal.location)};
}

void print_varnel_banner() { std::printf("varnel converter %s\n", VARNEL_VERSION); }

Status report_image_sizes(bool pal, const Workshop& workshop) {
    auto assembly = workshop.acme.assemble(workshop.folder, workshop.player, pal, true);
    if (!assembly) return assembly.error();
    const auto sizes = image_sizes(assembly.value().labels);
    // Labels that don't yield sizes mean the sizes run itself failed, so the reason is taken from
    // its messages.
    if (!sizes) return not_assembled(assembly.value());
    print_line(size_line(*sizes));
    if (!sizes->fits()) return too_big(*sizes);
    return {};
}

Result<Cartridge> make_cartridge(const std::string& song, bool pal, const Workshop& workshop) {
    print_varnel_banner();
    const auto converted = convert(song, workshop.folder);
    if (!converted) return from_varnel(converted.error());
    // A song too big by varnel's report is too big with varnel's player too.
    if (converted.value() == RunEnd::too_large) {
        // When the player's sizes still fit, the failure has an empty message, so nothing is added
        // to what was already printed.
        if (auto reported = report_image_sizes(pal, workshop); !reported) return reported.error();
        return Failure{kExitDoesNotFit, ""};
    }

    auto assembly = workshop.acme.assemble(workshop.folder, workshop.player, pal, false);
    if (!assembly) return assembly.error();
    if (!assembly.value().ok) {
        // The sizes run comes first, so a song too big fails as too big rather than with acme's
        // message.
        if (auto reported = report_image_sizes(pal, workshop); !reported) return reported.error();
        return not_assembled(assembly.value());
    }
    const Labels& labels = assembly.value().labels;
    if (const auto sizes = image_sizes(labels)) print_line(size_line(*sizes));
    Cartridge cartridge{std::move(assembly.value().image), std::nullopt};
    // Both labels are needed; when either is missing, `start_over` stays empty. Label values are
    // cut to 16 bits.
    const auto sequence_end = labels.find("sequence_end"), event = labels.find("event");
    if (sequence_end != labels.end() && event != labels.end()) {
        cartridge.start_over = StartOver{static_cast<std::uint16_t>(sequence_end->second),
                                         static_cast<std::uint16_t>(event->second)};
    }
    return cartridge;
}

}  // namespace varnel::rom
