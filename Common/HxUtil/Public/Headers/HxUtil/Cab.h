// CCab: a keyed collection of typed values over a host cabinet (the portable cabinet layer,
// Jq_CabImpl, does the work).  Typed reads refuse a missing key or a value of another type
// with SimpleException 0x1000000a; writes store copies; custom entries carry the libraries'
// own objects.  Enumeration yields (key, type) pairs from a snapshot that a write of a new
// key or a removal drops.
#pragma once
#include "HxUtil/Allocator.h"
#include "HxUtil/Base.h"
#include "HxUtil/CabKey.h"
#include "HxUtil/Exception.h"
#include "HxUtil/Iterator.h"
#include "HxUtil/ObjectTraits.h"
#include "HxUtil/VirtualDestructor.h"

#include <Jq_HostHandles.h> // TarvCab

#include <cstdint>
#include <new>
#include <utility>

class Jq_CabImpl;

namespace HxUtil {

class CMemBlob;
class CText;
class IConstMem;
class IConstText;

// An object carried by a cabinet; the cabinet deletes the entry when it discards it.
class ICustomCabEntry : public VirtualDestructor {
public:
    // A new entry holding a copy of the held object.
    virtual ICustomCabEntry* Clone() const = 0;
    // The held object, still owned by the entry.
    virtual void* Get() const = 0;
    // The held object, now owned by the caller; the entry holds nothing afterwards.
    virtual void* Release() = 0;
};

class CCab : public CBase {
public:
    enum Type : uint32_t {
        kBinary = 0,
        kInt = 1,
        kString = 2,
        kText = 3,
        kBool = 4,
        kCab = 5,
        kCustom = 6,
        kUnsupported = 7,
    };
    using KeyType = std::pair<CCabKey, Type>;
    using Iterator = CIterator<const KeyType>;
    template <class T> class CustomCabEntry;

    // A new empty cabinet, owned.
    CCab();
    // Borrows the host cabinet: it is neither copied nor destroyed.
    explicit CCab(TarvCab hostCab);
    // A deep copy, owned.
    CCab(const CCab& other);
    CCab(CCab&& other) noexcept;
    // A deep copy of other replaces the held cabinet (safe on self-assignment).
    CCab& operator=(const CCab& other);
    ~CCab();

    TarvCab HostCab() const;
    uint32_t NumKeys() const;
    bool KnownKey(const CCabKey& key) const;
    Type GetType(const CCabKey& key) const;
    void Remove(const CCabKey& key);
    Iterator Begin() const;
    Iterator End() const;

    CMemBlob GetBinary(const CCabKey& key) const;
    int32_t GetInt(const CCabKey& key) const;
    // Owned by the cabinet; valid while the entry is unchanged.
    const char* GetString(const CCabKey& key) const;
    CText GetText(const CCabKey& key) const;
    bool GetBool(const CCabKey& key) const;
    // Borrows the sub-cabinet, which must outlive the result.
    CCab GetCab(const CCabKey& key) const;
    // The stored entry, still owned by the cabinet; null when there is none.
    ICustomCabEntry* GetCustom(const CCabKey& key) const;

    void PutBinary(const CCabKey& key, const IConstMem& value);
    void PutInt(const CCabKey& key, int32_t value);
    void PutString(const CCabKey& key, const char* value);
    void PutText(const CCabKey& key, const IConstText& value);
    void PutBool(const CCabKey& key, bool value);
    void PutCab(const CCabKey& key, const CCab& value);
    // The cabinet owns entry from then on.
    void PutCustom(const CCabKey& key, ICustomCabEntry* entry);

    bool IsEqual(const CCab& other) const;
    CText Dump(const IConstText& indent) const;
    STLBasicString DumpToString() const;

    Jq_CabImpl*& Holder() { return impl_; }
    Jq_CabImpl* const& Holder() const { return impl_; }

private:
    Jq_CabImpl* impl_ = nullptr;
};

template <class T> class CCab::CustomCabEntry : public ICustomCabEntry {
public:
    // Takes ownership of object (made with HostNew, or null).
    explicit CustomCabEntry(T* object) noexcept : object_(object) {}
    CustomCabEntry(const CustomCabEntry&) = delete;
    CustomCabEntry& operator=(const CustomCabEntry&) = delete;
    ~CustomCabEntry() override { HxUtil::Destroy(object_); }

    ICustomCabEntry* Clone() const override {
        T* copy = nullptr;
        try {
            copy = object_ ? CloneObject(*object_) : nullptr;
        } catch (const std::bad_alloc&) {
            throw SimpleException(0x10000002, "CustomCabEntry", __LINE__);
        }
        try {
            return new CustomCabEntry(copy);
        } catch (...) {
            HxUtil::Destroy(copy);
            throw;
        }
    }
    void* Get() const override { return object_; }
    void* Release() override { return std::exchange(object_, nullptr); }

    T* Object() const { return object_; }

private:
    T* object_;
};

} // namespace HxUtil
