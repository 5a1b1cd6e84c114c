#include "page_block.h"

#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace xm {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

PageBlock::PageBlock(std::size_t size) : size_(size) {
    if (size == 0) return;
    // A huge page is zeroed whole on its first touch, which here is still
    // far quicker than bringing in half of it in small pages.
    if (size < kHugePage / 2) {
        data_ = static_cast<std::uint8_t*>(std::malloc(size));
        if (data_ == nullptr) throw std::bad_alloc();
        return;
    }
    // Whole huge pages, aligned: a small page at either end costs as much to
    // bring in as a huge one.
    size_ = (size + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t mapped = size_ + kHugePage;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    mapped_ = true;
    data_ = static_cast<std::uint8_t*>(memory);
    const std::size_t head = (kHugePage - reinterpret_cast<std::uintptr_t>(memory) % kHugePage) % kHugePage;
    if (head != 0) ::munmap(data_, head);
    ::munmap(data_ + head + size_, kHugePage - head);
    data_ += head;
#ifdef MADV_HUGEPAGE
    ::madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

PageBlock::PageBlock(PageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
    if (this != &other) {
        PageBlock old(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

PageBlock::~PageBlock() {
    if (mapped_) {
        ::munmap(data_, size_);
    } else {
        std::free(data_);
    }
}

std::uint8_t* Arena::take(std::size_t bytes, std::size_t alignment) {
    const std::size_t start = (used_ + alignment - 1) / alignment * alignment;
    if (start > block_.size() || bytes > block_.size() - start) return nullptr;
    used_ = start + bytes;
    return block_.data() + start;
}

void* Arena::do_allocate(std::size_t bytes, std::size_t alignment) {
    std::uint8_t* piece = take(bytes, alignment);
    if (piece == nullptr) throw std::bad_alloc();
    return piece;
}

}  // namespace xm
