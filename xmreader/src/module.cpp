#include "xmreader/xmreader.h"

namespace xm {

namespace {

std::uint8_t byte_at(const Bytes& bytes, std::size_t offset) {
    return offset < bytes.size() ? bytes[offset] : 0;
}

}  // namespace

std::uint16_t read_u16(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(byte_at(bytes, offset) | byte_at(bytes, offset + 1) << 8);
}

std::uint32_t read_u32(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(read_u16(bytes, offset)) |
           static_cast<std::uint32_t>(read_u16(bytes, offset + 2)) << 16;
}

std::string XMParseError::diagnostic() const {
    std::string quoted = "\"";
    for (char c : why) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return "XMParseError { why: " + quoted + " }";
}

std::string XMLoadResult::error_message() const {
    if (const auto* e = parse_error()) return e->why;
    if (const auto* e = read_error()) return e->message();
    return {};
}

// The parser guarantees that the header holds 80 + song length bytes, so
// these stay inside it; byte_at keeps any other module safe as well.
Bytes XModule::sequence() const {
    const std::size_t length = read_u16(header, 64);
    Bytes order;
    order.reserve(length);
    for (std::size_t i = 0; i < length; ++i) order.push_back(byte_at(header, 80 + i));
    return order;
}

std::uint8_t XModule::channel_count() const { return byte_at(header, 68); }
std::uint8_t XModule::pattern_count() const { return byte_at(header, 70); }
std::uint8_t XModule::instrument_count() const { return byte_at(header, 72); }
std::uint8_t XModule::default_tempo() const { return byte_at(header, 76); }
std::uint8_t XModule::default_bpm() const { return byte_at(header, 78); }

std::uint16_t XMPattern::row_count() const { return read_u16(header, 5); }

}  // namespace xm
