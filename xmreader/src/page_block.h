// Memory for the reader's big buffers: the file's bytes and what the tracks
// add to them. Pages come only when first written, so a generous size costs
// nothing until it is used. A block of a megabyte or more comes straight
// from the system in huge pages, which it hands out much faster than the
// same memory in small pages; for a song of tens of megabytes that is most
// of the time spent on memory. A smaller block comes from the heap. The
// contents start undefined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <utility>

namespace xm {

class PageBlock {
public:
    PageBlock() = default;
    // Throws std::bad_alloc when the system refuses.
    explicit PageBlock(std::size_t size);
    PageBlock(PageBlock&& other) noexcept;
    PageBlock& operator=(PageBlock&& other) noexcept;
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;
    ~PageBlock();

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;  // from the system rather than the heap
};

// Hands out consecutive pieces of one PageBlock, also as a memory resource
// for containers; giving a piece back does nothing. The pieces live as long
// as the arena, which those who keep pieces share; so does what the arena
// is given to keep with them.
class Arena : public std::pmr::memory_resource {
public:
    explicit Arena(std::size_t capacity, std::shared_ptr<const void> keep = nullptr)
        : block_(capacity), keep_(std::move(keep)) {}
    // nullptr when the arena is full.
    std::uint8_t* take(std::size_t bytes, std::size_t alignment = 1);

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    PageBlock block_;
    std::size_t used_ = 0;
    std::shared_ptr<const void> keep_;
};

}  // namespace xm
