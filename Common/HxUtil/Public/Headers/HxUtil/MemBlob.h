// CMemBlob: a reference-counted, copy-on-write byte buffer.  Copies and sub-ranges share
// one heap value until one of them is written; storage lives in host memory and grows in
// whole steps.
#pragma once
#include "HxUtil/ConstMem.h"
#include "HxUtil/RefCount.h"

#include <cstdint>
#include <type_traits>

namespace HxUtil {

class CMemBlob : public CBase, public IConstMem {
public:
    static constexpr uint32_t kAll = 0xFFFFFFFFu;
    static constexpr uint32_t kStep = 64;

    // The shared heap value.
    class CMemBlobValue : public CBase, public CRefCount {
    public:
        CMemBlobValue(uint32_t capacity, uint32_t step); // step 0 means 64
        ~CMemBlobValue() override;
        CMemBlobValue(const CMemBlobValue&) = delete;
        CMemBlobValue& operator=(const CMemBlobValue&) = delete;

        uint8_t* bytes = nullptr;
        uint32_t capacity = 0;
        uint32_t step = kStep;
    };

    // Writes one byte through a buffer, unsharing it first.
    class ByteRef {
    public:
        ByteRef(CMemBlob& blob, uint32_t index) : blob_(blob), index_(index) {}
        ByteRef& operator=(uint8_t b);
        ByteRef& operator=(const ByteRef& other) { return *this = static_cast<uint8_t>(other); }
        operator uint8_t() const { return blob_.Data()[index_]; }

    private:
        CMemBlob& blob_;
        uint32_t index_;
    };

    CMemBlob();
    CMemBlob(uint32_t capacity, uint32_t step);
    // A copy of length bytes (any pointer type; a literal 0 means the capacity form).
    template <class P>
    requires std::is_pointer_v<P> CMemBlob(P bytes, uint32_t length, uint32_t step = kStep)
        : CMemBlob(FromBytes{}, static_cast<const void*>(bytes), length, step) {}
    CMemBlob(const CMemBlob& source, uint32_t position, uint32_t count, uint32_t step = kStep);
    CMemBlob(const CMemBlob& source, uint32_t step = kStep);
    CMemBlob(const IConstMem& source, uint32_t step = kStep);
    CMemBlob(const IConstMem& a, const IConstMem& b); // concatenation
    ~CMemBlob() override;

    CMemBlob& operator=(const CMemBlob& source);
    CMemBlob& operator=(const IConstMem& source);

    const uint8_t* Data() const override;
    uint32_t Size() const override { return length_; }

    void Assign(const void* bytes, uint32_t length, uint32_t position, uint32_t count,
                uint32_t step);
    void Assign(const void* bytes, uint32_t length);
    void Clear();
    void SetLength(uint32_t n);
    void ResizeFill(uint32_t n, uint8_t byte);
    void Append(const void* bytes, uint32_t n);
    void Append(unsigned char byte) { Append(&byte, 1); }
    void Append(signed char byte) { Append(&byte, 1); }
    void Append(char byte) { Append(&byte, 1); }
    void Append(const IConstMem& bytes) { Append(bytes.Data(), bytes.Size()); }
    uint8_t* MakeUnique();
    void Fill(uint8_t byte);
    void Swap(CMemBlob& other) noexcept;
    // The value's capacity when unshared, otherwise the length.
    uint32_t Capacity() const;

    using IConstMem::operator[];
    ByteRef operator[](uint32_t index) { return ByteRef(*this, index); }

    // For tests and diagnostics: the holders of the value and the value itself.
    int32_t ShareCount() const { return value_->RefCount(); }
    const CMemBlobValue* Value() const { return value_; }

private:
    struct FromBytes {};
    CMemBlob(FromBytes, const void* bytes, uint32_t length, uint32_t step);
    static CMemBlobValue* NewValue(uint32_t capacity, uint32_t step);
    static void Drop(CMemBlobValue* value) noexcept;
    void InitRange(const CMemBlob& source, uint32_t position, uint32_t count, uint32_t step);
    void Replace(CMemBlobValue* value, uint32_t offset, uint32_t length) noexcept;
    void Unshare(uint32_t minimumCapacity);

    uint32_t offset_ = 0;
    uint32_t length_ = 0;
    CMemBlobValue* value_ = nullptr;
};

} // namespace HxUtil
