// The host's date wrappers (kept with the portable time layer, HostDateCalls.h) and the holders
// of host memory blocks.
#pragma once
#include <HostDateCalls.h> // the date wrappers, with the portable time layer

#include <HxUtil/Base.h>

#include <cstdint>
#include <memory>

// One host memory block, freed with the holder.
class HostMemHolder {
public:
    explicit HostMemHolder(void* block = nullptr) : block_(block) {}
    ~HostMemHolder() { release(); }
    HostMemHolder(const HostMemHolder&) = delete;
    HostMemHolder& operator=(const HostMemHolder&) = delete;
    void release();
    // Holds a new block; the one held before is not freed.
    void reset(void* block) { block_ = block; }
    void* get() const { return block_; }

private:
    void* block_;
};

struct HostFreeDeleter {
    void operator()(void* block) const noexcept { HxUtil::HostFree(block); }
};
using HostBufferHolder = std::unique_ptr<char, HostFreeDeleter>;
