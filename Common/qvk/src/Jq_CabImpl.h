// The portable cabinet layer: HxUtil::CCab over a host cabinet (the HxExtra cabinet entries).
// A CCab holds an owning pointer (its holder) to one Jq_CabImpl, which holds the host
// cabinet, whether it owns it, and the key snapshot that enumeration walks.  Every host call
// runs in a host exception frame; a host raise becomes asraise_error.
#pragma once
#include "HxUtil/Allocator.h"
#include "HxUtil/Cab.h"
#include "HxUtil/ConstMem.h"

#include <TarvCabHFT.h>

#include <cstdint>

class Jq_CabImpl {
public:
    using KeyType = HxUtil::CCab::KeyType;
    using Snapshot = HxUtil::STLList<KeyType>;

    // Borrows the host cabinet.
    explicit Jq_CabImpl(TarvCab hostCab) noexcept : host_(hostCab) {}
    // Creates a new empty host cabinet and owns it.
    Jq_CabImpl();
    // Owns a deep copy of the source's cabinet.
    Jq_CabImpl(const Jq_CabImpl& source);
    Jq_CabImpl& operator=(const Jq_CabImpl&) = delete;
    ~Jq_CabImpl();

    // Objects of this class live in host memory.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    static void Destroy(Jq_CabImpl*& holder) noexcept;
    static TarvCab CreateHostCab();
    static void DestroyHostCab(TarvCab hostCab) noexcept;
    static TarvCab CopyHostCab(TarvCab hostCab);
    static TarvCab HostCab(const Jq_CabImpl* holder) { return holder ? holder->host_ : nullptr; }
    static bool IsEqual(const Jq_CabImpl* a, const Jq_CabImpl* b);

    // The operations of a CCab on keys and typed values.
    uint32_t NumKeys() const;
    bool KnownKey(const HxUtil::CCabKey& key) const;
    HxUtil::CCab::Type GetType(const HxUtil::CCabKey& key) const;
    void Remove(const HxUtil::CCabKey& key);
    HxUtil::CCab::Iterator Begin();
    HxUtil::CCab::Iterator End();

    HxUtil::CMemBlob GetBinary(const HxUtil::CCabKey& key) const;
    // The stored bytes themselves, valid until the entry changes.
    HxUtil::CConstMem BinaryInPlace(const HxUtil::CCabKey& key) const;
    int32_t GetInt(const HxUtil::CCabKey& key) const;
    const char* GetString(const HxUtil::CCabKey& key) const;
    HxUtil::CText GetText(const HxUtil::CCabKey& key) const;
    bool GetBool(const HxUtil::CCabKey& key) const;
    // A new borrowing object over the stored sub-cabinet, in a new holder (a CCab).
    HxUtil::CCab GetCab(const HxUtil::CCabKey& key) const;
    // No check of key or type; the entry stays owned by the cabinet.
    HxUtil::ICustomCabEntry* GetCustom(const HxUtil::CCabKey& key) const;

    void PutBinary(const HxUtil::CCabKey& key, const HxUtil::IConstMem& value);
    void PutInt(const HxUtil::CCabKey& key, int32_t value);
    void PutString(const HxUtil::CCabKey& key, const char* value);
    void PutText(const HxUtil::CCabKey& key, const HxUtil::IConstText& value);
    void PutBool(const HxUtil::CCabKey& key, bool value);
    void PutCab(const HxUtil::CCabKey& key, TarvCab value);
    void PutCustom(const HxUtil::CCabKey& key, HxUtil::ICustomCabEntry* entry);

    HxUtil::CText Dump(const HxUtil::IConstText& indent);
    HxUtil::STLBasicString DumpToString();

    // The host's destroy procedure of custom entries.
    static void DestroyCustomProc(void* entry) noexcept;
    // The host's walk procedure that builds the snapshot.
    static TarvBool32 EnumProc(TarvCab hostCab, const char* key, int32_t hostType, void* client);
    // The libraries' type of a host value type; logs unsupported ones.
    static HxUtil::CCab::Type MapHostType(int32_t hostType);

private:
    const Snapshot& Keys();
    void DropSnapshot() noexcept;
    // Runs a write, dropping the snapshot when it changed the number of keys.
    template <class Write> void Written(int line, Write&& write);
    void Require(const HxUtil::CCabKey& key, HxUtil::CCab::Type type, int line) const;
    int32_t HostType(const HxUtil::CCabKey& key) const;
    TarvCab SubCab(const HxUtil::CCabKey& key) const;
    void DumpInto(const HxUtil::STLBasicString& indent, HxUtil::STLBasicString& out);

    TarvCab host_ = nullptr;
    uint32_t owns_ = 0;
    Snapshot* snapshot_ = nullptr;
};

// Holders: the owning pointer a CCab keeps.
void Jq_CabWrap(Jq_CabImpl*& holder, TarvCab hostCab);
void Jq_CabNew(Jq_CabImpl*& holder);
void Jq_CabNewCopy(Jq_CabImpl*& holder, Jq_CabImpl* const& source);
void Jq_CabAssignCopy(Jq_CabImpl*& holder, Jq_CabImpl* const& source);
void Jq_CabDelete(Jq_CabImpl*& holder) noexcept;

// The value in lower-case hexadecimal without leading zeros ("%0x").
HxUtil::CText Jq_CabFormatHex(uintptr_t value);

// Failure codes of the layer.
constexpr uint32_t kJq_CabErrType = 0x1000000a;
constexpr uint32_t kJq_CabErrCopy = 0x1000000b;
