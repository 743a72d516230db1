// Thin wrappers over the host's date and memory entries that the dialogs and the portable time
// layer call with a held handle, and the holders of host memory blocks.
#pragma once
#include <TarvDateHFT.h>

#include <HxUtil/Base.h>

#include <cstdint>
#include <memory>

void HxExtraCall102(TarvDate date); // destroys the date
void HxExtraCall107(TarvDate date); // now, in UTC
void HxExtraCall108(TarvDate date); // now, in local time
// Prepares the date for display (the host converts it to local time; the argument is 0 at
// every call and goes no further).
void HxExtraCall109(TarvDate date, int32_t argument);
void HostHxExtra_120(TarvDate date, TarvDateRec* out); // the record in local time
void HostHxExtra_119(TarvDate date, TarvDateRec* out); // the record in the date's zone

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
