// varnel-rom: converts a song with varnel and assembles it with varnel's
// player into a 4 KB cartridge image for the Atari 2600; or checks what the
// image would take; or renders what the console plays with it into a WAV
// file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "acme.h"
#include "cartridge.h"
#include "command_line.h"
#include "failure.h"
#include "pending_file.h"
#include "player_sources.h"
#include "process.h"
#include "song_budget.h"
#include "temp_folder.h"
#include "wav_task.h"
#include "standard_output.h"

namespace {

using namespace varnel::rom;
namespace fs = std::filesystem;

// OUT must not be the song itself, whatever name it goes by.
Status check_out(const Request& request) {
    std::error_code error;
    if (!fs::equivalent(request.out, request.song, error)) return {};
    const char* what = request.task == Task::wav ? "sound" : "image";
    const char* name = request.task == Task::wav ? "OUT.wav" : "OUT.bin";
    return failure(kExitUsage, std::string("the ") + what + " would replace the song itself; name another " + name);
}

Status write_image(const Cartridge& cartridge, const Request& request, PendingFile& file) {
    if (auto written = file.write(cartridge.image); !written) return written;
    if (auto committed = file.commit(); !committed) return committed;
    std::printf("Wrote %s, a 4 KB %s cartridge image. Play it with: stella %s\n", request.out.c_str(),
                request.pal ? "PAL" : "NTSC", shell_word(request.out).c_str());
    return {};
}

// An image or a sound: OUT is checked before the song is converted, and
// only a complete file gets its name.
Status make_file(const Request& request, const Workshop& workshop) {
    if (auto out = check_out(request); !out) return out;
    auto file = PendingFile::create(request.out);
    if (!file) return file.error();
    const auto cartridge = make_cartridge(request.song, request.pal, workshop);
    if (!cartridge) return cartridge.error();
    if (request.task == Task::wav) return write_wav(cartridge.value(), request, file.value());
    return write_image(cartridge.value(), request, file.value());
}

Status run(int argc, char** argv) {
    const auto request = parse_command_line(argc, argv);
    if (!request) return request.error();
    if (request.value().task == Task::help) {
        std::fputs(kUsage, stdout);
        return {};
    }
    const auto acme = Acme::find(request.value().verbose);
    if (!acme) return acme.error();
    const auto player = player_sources();
    if (!player) return player.error();
    const auto folder = TempFolder::create();
    if (!folder) return folder.error();
    const Workshop workshop{acme.value(), player.value(), folder.value().path()};
    if (request.value().task == Task::check) {
        return check_with_player(request.value().song, request.value().pal, workshop);
    }
    return make_file(request.value(), workshop);
}

int report(const Failure& failure) {
    if (!failure.text.empty()) std::fprintf(stderr, "%s\n", failure.text.c_str());
    return failure.status;
}

}  // namespace

// Standard output is complete before a failure goes to standard error, so
// that both read in order where they meet.
int main(int argc, char** argv) {
    const Status ended = run(argc, argv);
    const varnel::Status stored = varnel::flush_standard_output();
    int status = ended ? kExitDone : report(ended.error());
    if (!stored) status = report(from_varnel(stored.error()));
    return status;
}
