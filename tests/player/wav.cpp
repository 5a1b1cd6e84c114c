/*
 * Decodes a WAV file with the canonical 44-byte header into per-channel float samples. It returns
 * nothing unless the file is 16-bit PCM with one or two channels and every size field agrees with
 * the byte count.
 */
#include "wav.h"

#include <cstdint>

namespace playertest {

namespace {

// Reads count bytes from offset at as a little-endian number, so the bytes 0x34 0x12 give 0x1234.
unsigned little(const std::string& bytes, std::size_t at, int count) {
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

}  // namespace

std::optional<Wav> parse_wav(const std::string& bytes) {
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
        bytes.compare(36, 4, "data") != 0) {
        return std::nullopt;
    }
    const unsigned channels = little(bytes, 22, 2);
    const unsigned data = little(bytes, 40, 4);
    // The RIFF size excludes its own first 8 bytes and the data size excludes the 44 header bytes.
    // For stereo, block align must be 4 and the byte rate 4 times the sample rate.
    if (little(bytes, 4, 4) != bytes.size() - 8 || data != bytes.size() - 44 || little(bytes, 20, 2) != 1 ||
        little(bytes, 34, 2) != 16 || channels < 1 || channels > 2 || little(bytes, 32, 2) != 2 * channels ||
        little(bytes, 28, 4) != little(bytes, 24, 4) * 2 * channels || data % (2 * channels) != 0) {
        return std::nullopt;
    }
    Wav wav;
    wav.rate = little(bytes, 24, 4);
    wav.channels.assign(channels, {});
    for (std::size_t at = 44; at < bytes.size(); at += 2) {
        const auto sample = static_cast<std::int16_t>(little(bytes, at, 2));
        // Samples interleave, so in a stereo file offset 48 is sample (48 - 44) / 2 = 2 and goes
        // to channel 0.
        wav.channels[(at - 44) / 2 % channels].push_back(static_cast<float>(sample) / 32768.0f);
    }
    return wav;
}

}  // namespace playertest
