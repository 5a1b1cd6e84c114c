#include "file_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace xm {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Contents undefined, so that no time goes on zeros that the file replaces.
// A block of a few megabytes or more comes in huge pages, aligned: the system
// hands them out many times faster than the same memory in small pages, which
// for a file of hundreds of megabytes is most of the time taken to read it.
Block allocate(std::size_t size) {
    if (size < 2 * kHugePage) {
        auto* block = static_cast<std::uint8_t*>(std::malloc(size));
        if (block == nullptr) throw std::bad_alloc();
        return Block(block);
    }
    const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* mapping = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<std::uint8_t*>(mapping);
    const std::size_t head = (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
    if (head != 0) ::munmap(start, head);
    ::munmap(start + head + length, kHugePage - head);
    ::madvise(start + head, length, MADV_HUGEPAGE);
    return Block(start + head, BlockRelease{length});
}

}  // namespace

void BlockRelease::operator()(std::uint8_t* block) const {
    if (mapped != 0) {
        ::munmap(block, mapped);
    } else {
        std::free(block);
    }
}

bool FileBuffer::read(int fd, std::size_t expected_size) {
    // A byte more than expected, so that the end of the file shows without
    // the block growing.
    std::size_t capacity = expected_size + 1;
    block_ = allocate(capacity);
    size_ = 0;
    for (;;) {
        if (size_ == capacity) {
            capacity = std::max<std::size_t>(2 * capacity, 65536);
            Block larger = allocate(capacity);
            std::memcpy(larger.get(), block_.get(), size_);
            block_ = std::move(larger);
        }
        const ssize_t got = ::read(fd, block_.get() + size_, capacity - size_);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        size_ += static_cast<std::size_t>(got);
    }
}

}  // namespace xm
