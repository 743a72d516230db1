// The shared-value base: a plain reference count and the shareable flag.
#pragma once
#include <cstdint>

namespace HxUtil {

class CRefCount {
public:
    CRefCount() noexcept = default;
    // A copied value is a new value: no holders, shareable.
    CRefCount(const CRefCount&) noexcept {}
    CRefCount& operator=(const CRefCount&) noexcept { return *this; }
    virtual ~CRefCount() = default;

    int32_t RefCount() const { return count_; }
    void AddRef() { ++count_; }
    // Drops one reference; answers the count left.
    int32_t Release() { return --count_; }
    bool IsShared() const { return count_ > 1; }
    bool IsShareable() const { return shareable_ != 0; }
    void SetShareable(bool shareable) { shareable_ = shareable ? 1 : 0; }

private:
    int32_t count_ = 0;
    int32_t shareable_ = 1;
};

} // namespace HxUtil
