#include "page_block.h"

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
    // far quicker than bringing in half of it in small pages. The block then
    // takes whole huge pages, aligned: a small page at either end costs as
    // much as a huge one.
    const bool huge = size >= kHugePage / 2;
    if (huge) size_ = (size + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t mapped = huge ? size_ + kHugePage : size_;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(memory);
    if (!huge) return;
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    const std::size_t head = (kHugePage - address % kHugePage) % kHugePage;
    if (head != 0) ::munmap(data_, head);
    if (kHugePage - head != 0) ::munmap(data_ + head + size_, kHugePage - head);
    data_ += head;
#ifdef MADV_HUGEPAGE
    ::madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

PageBlock::PageBlock(PageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
    if (this != &other) {
        PageBlock old(std::move(*this));
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

PageBlock::~PageBlock() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

std::uint8_t* Arena::take(std::size_t bytes) {
    if (bytes > block_.size() - used_) return nullptr;
    std::uint8_t* piece = block_.data() + used_;
    used_ += bytes;
    return piece;
}

}  // namespace xm
