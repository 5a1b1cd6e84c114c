// Bounds-checked access to a span of file bytes. Every read of outside data
// goes through here: a read past the end is an empty optional, never a read
// of memory that isn't there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace xm {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t size() const { return size_; }
    // Whether [offset, offset + count) lies inside the span, in 64-bit arithmetic.
    bool holds(std::uint64_t offset, std::uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }

    std::optional<std::uint8_t> u8(std::uint64_t offset) const {
        if (!holds(offset, 1)) return std::nullopt;
        return data_[offset];
    }
    std::optional<std::uint16_t> u16(std::uint64_t offset) const {
        if (!holds(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    std::optional<std::uint32_t> u32(std::uint64_t offset) const {
        if (!holds(offset, 4)) return std::nullopt;
        return static_cast<std::uint32_t>(data_[offset]) |
               static_cast<std::uint32_t>(data_[offset + 1]) << 8 |
               static_cast<std::uint32_t>(data_[offset + 2]) << 16 |
               static_cast<std::uint32_t>(data_[offset + 3]) << 24;
    }
    // The sub-span [offset, offset + count), or nothing when it doesn't fit.
    std::optional<ByteReader> slice(std::uint64_t offset, std::uint64_t count) const {
        if (!holds(offset, count)) return std::nullopt;
        return ByteReader(data_ + offset, static_cast<std::size_t>(count));
    }
    const std::uint8_t* begin() const { return data_; }
    const std::uint8_t* end() const { return data_ + size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace xm
