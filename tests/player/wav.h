// WAV files as varnel-rom writes them: 16-bit PCM, one or two channels.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace playertest {

struct Wav {
    unsigned rate = 0;
    std::vector<std::vector<float>> channels;  // each sample / 32768
};

// The sound in a WAV file's bytes; nothing when they aren't one of 16-bit
// PCM whose sizes agree with the file's.
std::optional<Wav> parse_wav(const std::string& bytes);

}  // namespace playertest
