/*
 * Implements a byte buffer whose storage is a reference-counted block that several blobs can
 * share, each seeing its own window given by an offset and a length. Copies and sub-ranges take a
 * reference where the block allows it and otherwise copy the bytes. Code here that writes bytes
 * first makes sure that the block has a single holder, mostly through MakeUnique. Storage comes
 * from the Jq_Mem calls, and a block that has to grow is enlarged in whole steps.
 */
#include "HxUtil/MemBlob.h"

#include "HxUtil/Exception.h"
#include "Jq_MemImpl.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace HxUtil {
namespace {

constexpr uint32_t kOutOfMemory = 0x10000002;

// memmove allows the ranges to overlap, which Assign and SetLength need when they shift bytes
// within one block. The test on n keeps null pointers away from it when there is nothing to copy.
void CopyBytes(void* target, const void* source, uint32_t n) {
    if (n) std::memmove(target, source, n);
}

// Whether [p, p + n) lies inside the storage of value.
bool Inside(const CMemBlob::CMemBlobValue* value, const void* p, uint32_t n) {
    if (!value->bytes || !p || n == 0) return false;
    auto* b = static_cast<const uint8_t*>(p);
    // std::less gives a total order even for pointers into different arrays, where the built-in
    // operators promise none.
    return std::less_equal<const uint8_t*>()(value->bytes, b) &&
           std::less<const uint8_t*>()(b, value->bytes + value->capacity);
}

} // namespace

// A zero capacity allocates nothing and leaves bytes null, which Data and MakeUnique pass on as a
// null result. A zero stepSize falls back to kStep, so the division by step in SetLength stays
// defined.
CMemBlob::CMemBlobValue::CMemBlobValue(uint32_t cap, uint32_t stepSize)
    : bytes(cap ? static_cast<uint8_t*>(Jq_MemAlloc(cap)) : nullptr), capacity(cap),
      step(stepSize ? stepSize : kStep) {}

CMemBlob::CMemBlobValue::~CMemBlobValue() {
    if (bytes) Jq_MemFree(bytes);
}

// The block comes back with one reference already taken for the caller, who stores it in value_ or
// passes it to Replace.
CMemBlob::CMemBlobValue* CMemBlob::NewValue(uint32_t capacity, uint32_t step) {
    auto* v = new CMemBlobValue(capacity, step);
    v->AddRef();
    return v;
}

void CMemBlob::Drop(CMemBlobValue* value) noexcept {
    if (value && value->Release() <= 0) delete value;
}

// Takes over the caller's reference to value. Callers build and fill the new block first, so a
// failed allocation leaves the blob as it was.
void CMemBlob::Replace(CMemBlobValue* value, uint32_t offset, uint32_t length) noexcept {
    CMemBlobValue* old = value_;
    value_ = value;
    offset_ = offset;
    length_ = length;
    Drop(old);
}

CMemBlob::CMemBlob() : value_(NewValue(0, kStep)) {}

CMemBlob::CMemBlob(uint32_t capacity, uint32_t step) : value_(NewValue(capacity, step)) {}

CMemBlob::CMemBlob(FromBytes, const void* bytes, uint32_t length, uint32_t step)
    : length_(length), value_(NewValue(length, step)) {
    CopyBytes(value_->bytes, bytes, length);
}

CMemBlob::CMemBlob(const CMemBlob& source, uint32_t position, uint32_t count, uint32_t step)
    : CBase(), IConstMem() {
    InitRange(source, position, count, step);
}

CMemBlob::CMemBlob(const CMemBlob& source, uint32_t step) : CBase(), IConstMem() {
    InitRange(source, 0, kAll, step);
}

// A source that is really a CMemBlob can share its block; other sources are copied.
CMemBlob::CMemBlob(const IConstMem& source, uint32_t step) {
    if (auto* blob = dynamic_cast<const CMemBlob*>(&source)) {
        InitRange(*blob, 0, kAll, step);
    } else {
        length_ = source.Size();
        value_ = NewValue(length_, step);
        CopyBytes(value_->bytes, source.Data(), length_);
    }
}

CMemBlob::CMemBlob(const IConstMem& a, const IConstMem& b) {
    // Summed in 64 bits so that two large sizes raise an error instead of wrapping. With the total
    // reserved, neither Append has to reallocate.
    uint64_t total = uint64_t{a.Size()} + b.Size();
    if (total > UINT32_MAX) throw SimpleException(kOutOfMemory, "MemBlob", __LINE__);
    value_ = NewValue(static_cast<uint32_t>(total), kStep);
    Append(a);
    Append(b);
}

CMemBlob::~CMemBlob() {
    Drop(value_);
}

// Gives this blob at most count bytes of source from position on. For length 10, position 7 and
// count 5 the result has 3 bytes; a position at or past the end gives an empty blob. It overwrites
// value_ without dropping an earlier block, so it fits construction only.
void CMemBlob::InitRange(const CMemBlob& source, uint32_t position, uint32_t count, uint32_t step) {
    uint32_t n = position >= source.length_ ? 0 : std::min(count, source.length_ - position);
    if (n == 0) {
        value_ = NewValue(0, step);
    } else if (source.value_->IsShareable()) {
        value_ = source.value_;
        value_->AddRef();
        // The source may be a view itself: with its offset at 4, position 2 starts at byte 6 of
        // the block.
        offset_ = source.offset_ + position;
        length_ = n;
    } else {
        value_ = NewValue(n, source.value_->step);
        CopyBytes(value_->bytes, source.Data() + position, n);
        length_ = n;
    }
}

// The copy is complete before the swap, so a failure leaves this blob unchanged. The old block
// goes with the local copy.
CMemBlob& CMemBlob::operator=(const CMemBlob& source) {
    if (this != &source) {
        CMemBlob copy(source, kStep);
        Swap(copy);
    }
    return *this;
}

CMemBlob& CMemBlob::operator=(const IConstMem& source) {
    if (this != &source) {
        CMemBlob copy(source, kStep);
        Swap(copy);
    }
    return *this;
}

const uint8_t* CMemBlob::Data() const {
    return value_->bytes ? value_->bytes + offset_ : nullptr;
}

// Takes at most count bytes of the input from position on, both clamped to the input: length 10,
// position 8 and count 5 copy 2 bytes. A position past the end empties the blob.
void CMemBlob::Assign(const void* bytes, uint32_t length, uint32_t position, uint32_t count,
                      uint32_t step) {
    uint32_t from = std::min(length, position);
    uint32_t n = std::min(count, length - from);
    if (n == 0) {
        Replace(NewValue(0, step), 0, 0);
        return;
    }
    auto* src = static_cast<const uint8_t*>(bytes) + from;
    // The present block is reused only if no other blob holds it; otherwise the write would change
    // the bytes they see.
    if (value_->RefCount() < 2 && value_->capacity >= n) {
        CopyBytes(value_->bytes, src, n); // the source may be this buffer's own storage
        offset_ = 0;
        length_ = n;
    } else {
        CMemBlobValue* fresh = NewValue(n, step);
        // Filled before Replace drops the old block, because the source may point into that one.
        CopyBytes(fresh->bytes, src, n);
        Replace(fresh, 0, n);
    }
}

void CMemBlob::Assign(const void* bytes, uint32_t length) {
    Assign(bytes, length, 0, kAll, value_->step);
}

void CMemBlob::Clear() {
    Replace(NewValue(0, value_->step), 0, 0);
}

// Copies only the visible window, so the new block starts at offset zero and may be smaller than
// the old one. minimumCapacity reserves room for growth that follows.
void CMemBlob::Unshare(uint32_t minimumCapacity) {
    CMemBlobValue* fresh = NewValue(std::max(length_, minimumCapacity), value_->step);
    CopyBytes(fresh->bytes, Data(), length_);
    Replace(fresh, 0, length_);
}

// Shrinking to a nonzero length only moves the end of the window and keeps the block. Bytes gained
// by growing are left unset; ResizeFill and Append write them afterwards.
void CMemBlob::SetLength(uint32_t n) {
    if (n == length_) return;
    if (n == 0) {
        Clear();
        return;
    }
    if (n < length_) {
        length_ = n;
        return;
    }
    // Other holders still read this block, so it must not be moved or reallocated under them.
    if (value_->RefCount() > 1) {
        Unshare(n);
        length_ = n;
        return;
    }
    // The window has to fit behind its offset. With capacity 64, offset 16 and n 60 the end would
    // be 76, so the bytes move to the front, after which the block is large enough.
    if (uint64_t{n} + offset_ > value_->capacity) {
        if (offset_ != 0) {
            CopyBytes(value_->bytes, value_->bytes + offset_, length_);
            offset_ = 0;
        }
        if (n > value_->capacity) {
            // Adds whole steps until n fits. With capacity 64, step 32 and n 100 it adds 32 * (36
            // / 32 + 1) = 64, which gives 128.
            uint64_t grown = value_->capacity +
                             uint64_t{value_->step} * ((n - value_->capacity) / value_->step + 1);
            if (grown > UINT32_MAX) grown = n; // no room for a whole step above n
            value_->bytes =
                static_cast<uint8_t*>(Jq_MemRealloc(value_->bytes, static_cast<uint32_t>(grown)));
            value_->capacity = static_cast<uint32_t>(grown);
        }
    }
    length_ = n;
}

void CMemBlob::ResizeFill(uint32_t n, uint8_t byte) {
    uint32_t old = length_;
    SetLength(n);
    if (n > old) std::memset(MakeUnique() + old, byte, n - old);
}

void CMemBlob::Append(const void* bytes, uint32_t n) {
    if (n == 0) return;
    // Checked before anything changes, so a refused append leaves the blob intact.
    if (uint64_t{length_} + n > UINT32_MAX)
        throw SimpleException(kOutOfMemory, "MemBlob", __LINE__);
    if (Inside(value_, bytes, n)) {
        // Growing may move or reallocate the storage the bytes come from.
        CMemBlob copy(bytes, n);
        Append(copy.Data(), n);
        return;
    }
    uint32_t old = length_;
    SetLength(old + n);
    // The pointer is fetched after SetLength, since growth can move the storage.
    CopyBytes(MakeUnique() + old, bytes, n);
}

// Returns the start of the window, ready for writing without other holders seeing it. The pointer
// is null for a block with no storage and goes stale when the block is reallocated or replaced.
uint8_t* CMemBlob::MakeUnique() {
    if (value_->RefCount() > 1) Unshare(0);
    return value_->bytes ? value_->bytes + offset_ : nullptr;
}

void CMemBlob::Fill(uint8_t byte) {
    uint8_t* p = MakeUnique();
    if (length_) std::memset(p, byte, length_);
}

void CMemBlob::Swap(CMemBlob& other) noexcept {
    std::swap(offset_, other.offset_);
    std::swap(length_, other.length_);
    std::swap(value_, other.value_);
}

// A shared block reports only the length, because any growth would first have to copy it.
uint32_t CMemBlob::Capacity() const {
    return value_->RefCount() > 1 ? length_ : value_->capacity;
}

// The block is made private on each write, so the byte does not reach other blobs that share it.
// index_ counts from the start of the window and has to lie within its length.
CMemBlob::ByteRef& CMemBlob::ByteRef::operator=(uint8_t b) {
    blob_.MakeUnique()[index_] = b;
    return *this;
}

} // namespace HxUtil
