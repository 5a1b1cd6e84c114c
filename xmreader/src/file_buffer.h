// The one block in which a module keeps its file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "xmreader/xmreader.h"

namespace xm {

// Gives back a block of memory: a mapping of that length, or, for a length of
// 0, memory from the heap.
struct BlockRelease {
    std::size_t mapped = 0;
    void operator()(std::uint8_t* block) const;
};
using Block = std::unique_ptr<std::uint8_t[], BlockRelease>;

class FileBuffer {
public:
    FileBuffer() = default;
    // Takes over bytes already in memory.
    explicit FileBuffer(Bytes bytes) : bytes_(std::move(bytes)) {}

    // Reads an open file to its end into a block with room for
    // `expected_size` bytes, which grows should the file turn out longer.
    // False with errno set when a read fails.
    bool read(int fd, std::size_t expected_size);

    const std::uint8_t* data() const { return block_ ? block_.get() : bytes_.data(); }
    std::size_t size() const { return block_ ? size_ : bytes_.size(); }

private:
    Bytes bytes_;
    Block block_;
    std::size_t size_ = 0;
};

}  // namespace xm
