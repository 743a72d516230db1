// Heap holders for the aggregate kinds of the hosted services' value model: a reference count
// and an untyped pointer behind a virtual destructor, so the value model can share the
// pointer and release what it holds through one destructor.
#pragma once
#include <cstdint>

namespace CAgg {

class CVoidStarRefCnt {
public:
    CVoidStarRefCnt() = default;
    virtual ~CVoidStarRefCnt() = default; // the held data is not touched
    CVoidStarRefCnt(const CVoidStarRefCnt&) = delete;
    CVoidStarRefCnt& operator=(const CVoidStarRefCnt&) = delete;

    int32_t refCount = 0;
    void* data = nullptr;
};

// Holds the host's clipboard data of a PD action; destroying the holder releases it.
class CPDActionClipboardData : public CVoidStarRefCnt {
public:
    CPDActionClipboardData() = default;
    ~CPDActionClipboardData() override;
};

} // namespace CAgg
