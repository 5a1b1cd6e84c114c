#include "mixing_measure.h"

#include <sstream>

#include "audio.h"
#include "run_varnel.h"

namespace playertest {

namespace fs = std::filesystem;

namespace {

constexpr double kPairSeconds = 9 / 60.0;  // 6 frames of sound, 3 of silence
// A pair's sound starts with a move of the level after 20 ms of silence.
constexpr float kEdge = 0.005f;
constexpr std::size_t kGap = 882;

// The cartridge for the pairs, assembled in `dir`; empty when acme fails.
fs::path mixing_image(const xmtest::TempDir& dir, const std::vector<VolumePair>& pairs, std::string& problem) {
    std::ostringstream table;
    for (const auto& [a, b] : pairs) table << "        !byte " << a * 16 + b << "\n";
    dir.write("pairs.asm", table.str() + "        !byte 0\n");
    const xmtest::RunOutput run =
        xmtest::run_program(dir, "acme", {"-f", "plain", "-o", "mixing.bin", VARNEL_PLAYER_TESTS_DIR "/mixing.asm"});
    if (run.status == 0) return dir / "mixing.bin";
    problem = "acme: " + run.out + run.err;
    return {};
}

// Each pair's step: from 7 to 75 ms into its sound, the swing of a square
// wave between silence and the pair.
std::vector<double> steps(const Sound& sound, const std::vector<std::size_t>& starts) {
    std::vector<double> found;
    for (const std::size_t start : starts) found.push_back(swing(sound, start + 309, 3000));
    return found;
}

}  // namespace

std::optional<PairSteps> measure_pairs(const std::vector<VolumePair>& pairs, std::string& problem) {
    const xmtest::TempDir dir;
    const fs::path image = mixing_image(dir, pairs, problem);
    if (image.empty()) return std::nullopt;
    const double seconds = pairs.size() * kPairSeconds + 3.0;
    const Recording mixed = record(image, seconds, false);
    const Recording apart = record(image, seconds, true);
    // Every pair sounds in the mix, and on at least one side.
    Sound both(apart.left.size());
    for (std::size_t i = 0; i < both.size(); ++i) both[i] = apart.left[i] + apart.right[i];
    const std::vector<std::size_t> mixed_starts = edge_onsets(mixed.left, kEdge, kGap);
    const std::vector<std::size_t> apart_starts = edge_onsets(both, kEdge, kGap);
    if (mixed_starts.size() != pairs.size() || apart_starts.size() != pairs.size()) {
        problem = "heard " + std::to_string(mixed_starts.size()) + " pairs in mono and " +
                  std::to_string(apart_starts.size()) + " in stereo, of " + std::to_string(pairs.size()) + "\n" +
                  mixed.log + apart.log;
        return std::nullopt;
    }
    return PairSteps{steps(mixed.left, mixed_starts), steps(apart.left, apart_starts),
                     steps(apart.right, apart_starts)};
}

}  // namespace playertest
