// The memory blocks the host hands out: each follows a header that marks it as the host's and
// links it into the list of live blocks, so that handing out, resizing and freeing a block
// cost the same however many are alive.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tarv::host {

class BlockList {
public:
    BlockList() = default;
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;
    ~BlockList(); // frees the blocks still alive

    // A new block of size bytes (one at least), or null when memory is short.
    void* Add(uint32_t size);
    // The block resized, or null (the block kept) when memory is short.  block must be live.
    void* Resize(void* block, uint32_t size);
    // Frees a live block.
    void Remove(void* block);
    // Whether block is one this list handed out and has not freed (its header's mark).
    static bool Live(const void* block);
    size_t Count() const { return count_; }

private:
    struct alignas(std::max_align_t) Header {
        uint64_t mark;
        Header* prev;
        Header* next;
    };
    static Header* HeaderOf(const void* block) {
        return static_cast<Header*>(const_cast<void*>(block)) - 1;
    }
    void Link(Header* h);
    void Unlink(Header* h);

    Header* first_ = nullptr;
    size_t count_ = 0;
};

} // namespace tarv::host
