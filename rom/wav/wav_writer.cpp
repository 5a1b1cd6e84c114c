/*
 * Writes 16-bit PCM WAV files as the samples come. start writes a 44-byte header with both sizes
 * 0. append scales each float sample, rounds and clamps it to 16 bits, and buffers it
 * little-endian, flushing every 64 KiB. finish flushes the rest and rewrites the header at offset
 * 0 with the data byte count it has tallied.
 */
#include "wav_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace varnel::rom {

namespace {

constexpr std::size_t kHeaderBytes = 44;
constexpr std::size_t kBufferBytes = 1 << 16;

void put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
void put32(std::uint8_t* at, std::uint32_t value) {
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
}

std::array<std::uint8_t, kHeaderBytes> header(std::uint32_t sample_rate, unsigned channels, std::uint32_t data_bytes) {
    std::array<std::uint8_t, kHeaderBytes> h{};
    const auto tag = [&h](std::size_t at, std::string_view text) { std::copy(text.begin(), text.end(), &h[at]); };
    tag(0, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 36 plus the data.
    put32(&h[4], static_cast<std::uint32_t>(kHeaderBytes - 8 + data_bytes));
    tag(8, "WAVE");
    tag(12, "fmt ");
    put32(&h[16], 16);
    put16(&h[20], 1);  // PCM
    put16(&h[22], channels);
    put32(&h[24], sample_rate);
    // Bytes a second: at 48 000 Hz in stereo, 48 000 × 2 × 2 = 192 000.
    put32(&h[28], sample_rate * channels * 2);
    put16(&h[32], channels * 2);
    put16(&h[34], 16);
    tag(36, "data");
    put32(&h[40], data_bytes);
    return h;
}

}  // namespace

Result<WavWriter> WavWriter::start(PendingFile& file, std::uint32_t sample_rate, unsigned channels) {
    if (auto written = file.write(header(sample_rate, channels, 0)); !written) return written.error();
    WavWriter writer(file, sample_rate, channels);
    writer.buffer_.reserve(kBufferBytes);
    return writer;
}

Status WavWriter::append(std::span<const float> samples) {
    constexpr double kScale = 32767.0 * kHeadroom;
    for (const float sample : samples) {
        // A full-scale 1.0 becomes 32767 × 0.9 = 29490.3, which rounds to 29490. Overshoot beyond
        // ±1/0.9 is clipped.
        const auto value = static_cast<std::int16_t>(std::lround(std::clamp(sample * kScale, -32768.0, 32767.0)));
        buffer_.push_back(static_cast<std::uint8_t>(value));
        buffer_.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8));
        // The buffer stays below about 64 KiB.
        if (buffer_.size() >= kBufferBytes) {
            if (auto flushed = flush(); !flushed) return flushed;
        }
    }
    return {};
}

Status WavWriter::flush() {
    if (auto written = file_.write(buffer_); !written) return written;
    // Only bytes that were written count toward the header's data size.
    data_bytes_ += buffer_.size();
    buffer_.clear();
    return {};
}

Status WavWriter::finish() {
    if (auto flushed = flush(); !flushed) return flushed;
    // The header goes back over the zero sizes that start left.
    return file_.write_at(0, header(sample_rate_, channels_, static_cast<std::uint32_t>(data_bytes_)));
}

}  // namespace varnel::rom
