// Read-only bytes: the interface IConstMem, the non-owning view CConstMem and the
// comparisons every library uses on them.
#pragma once
#include "HxUtil/Base.h"
#include "HxUtil/VirtualDestructor.h"

#include <cstdint>

namespace HxUtil {

class IConstMem : public VirtualDestructor {
public:
    // May be null when Size() is 0.
    virtual const uint8_t* Data() const = 0;
    virtual uint32_t Size() const = 0;

    uint8_t operator[](uint32_t index) const { return Data()[index]; } // unchecked
    // Copies every byte to target, which may overlap them.
    void CopyTo(void* target) const;

protected:
    IConstMem() = default;
    IConstMem(const IConstMem&) = default;
    IConstMem& operator=(const IConstMem&) = default;
};

class CConstMem : public CBase, public IConstMem {
public:
    CConstMem() noexcept = default;
    CConstMem(const void* data, uint32_t size) noexcept
        : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    CConstMem(const CConstMem&) = default;
    CConstMem& operator=(const CConstMem&) = default;

    const uint8_t* Data() const override { return data_; }
    uint32_t Size() const override { return size_; }

private:
    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

bool EqualMem(const IConstMem& a, const IConstMem& b);
// Whether a sorts before b: the smaller size first, equal sizes by their bytes (unsigned).
bool CompareMem(const IConstMem& a, const IConstMem& b);
bool EqualMemBytes(const IConstMem& a, const void* bytes, uint32_t n);
bool LessMemBytes(const IConstMem& a, const void* bytes, uint32_t n);

} // namespace HxUtil
