/*
 * Gives keyed, typed access to a host cabinet by calling HxExtra entries inside host frames. Typed
 * reads other than GetCustom go through Require, so a missing key or another type throws before
 * the value is fetched. Writes go through Written, which drops the key snapshot when the key count
 * changes. Iteration, copying and dumping walk that snapshot, and the last two recurse into
 * sub-cabinets through short-lived borrowing objects. The host cabinet is destroyed with its
 * object only if owns_ is set.
 */
#include "Jq_CabImpl.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "Jq_MemImpl.h"
#include "Jq_TextImpl.h"

#include "HxUtil/Encoding.h"
#include "HxUtil/Exception.h"
#include "HxUtil/Logger.h"
#include "HxUtil/MemBlob.h"
#include "HxUtil/Text.h"

#include <cstdio>
#include <cstring>
#include <new>

using HxUtil::CCab;
using HxUtil::CCabKey;
using HxUtil::CMemBlob;
using HxUtil::CText;
using HxUtil::STLBasicString;

namespace {

const char* const kSource = "Jq_CabImpl";
// PutCustom stores this text with the pointer and GetCustom passes it again, so both must use the
// same spelling.
const char* const kCustomTypeName = "ICustomCabEntry*";

template <class F> F Hx(unsigned n) {
    return HostEntry<F>(gHxExtraHFT, n);
}

// The line comes from the calling method, so an error points at the operation that failed and not
// at this helper.
template <class Body> auto Framed(int line, Body&& body) {
    return HostCall(kSource, line, std::forward<Body>(body));
}

[[noreturn]] void Throw(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kSource, line);
}

void LogUnsupported() {
    HxUtil::Logger::Instance().Log(1, kSource, __LINE__, "Unsupported HxCab type encountered.");
}

// A copy of bytes in a new host-memory block (Jq_MemAlloc throws 0x10000002 when the host has
// none).
void* HostCopy(const void* bytes, uint32_t size, uint32_t extraZeros) {
    auto* block = static_cast<uint8_t*>(Jq_MemAlloc(size + extraZeros));
    // An empty source may come with a null pointer, which memcpy must not be given even for size
    // 0.
    if (size) std::memcpy(block, bytes, size);
    if (extraZeros) std::memset(block + size, 0, extraZeros);
    return block;
}

} // namespace

// Objects.

void* Jq_CabImpl::operator new(std::size_t size) {
    // Paired with the operator delete below: a block from Jq_MemAlloc has to go back through
    // Jq_MemFree.
    return Jq_MemAlloc(static_cast<uint32_t>(size));
}
void Jq_CabImpl::operator delete(void* block) noexcept {
    Jq_MemFree(block);
}

Jq_CabImpl::Jq_CabImpl() : host_(CreateHostCab()), owns_(1) {}

// If the copy throws, this object never exists, and CopyHostCab has already destroyed its partial
// cabinet.
Jq_CabImpl::Jq_CabImpl(const Jq_CabImpl& source) : host_(CopyHostCab(source.host_)), owns_(1) {}

Jq_CabImpl::~Jq_CabImpl() {
    // A borrowed cabinet stays with its owner, while the snapshot belongs to this object in either
    // case.
    if (owns_ && host_) DestroyHostCab(host_);
    DropSnapshot();
}

// Clears the holder before the delete, so code reached from the destructor cannot find a dangling
// pointer in it. A null holder is allowed, as delete ignores null.
void Jq_CabImpl::Destroy(Jq_CabImpl*& holder) noexcept {
    Jq_CabImpl* held = holder;
    holder = nullptr;
    delete held;
}

TarvCab Jq_CabImpl::CreateHostCab() {
    return WithHostFrame([] { return Hx<TarvCabEntry::NewProc>(TarvCabEntry::kNew)(); },
                         [](uint32_t code) -> TarvCab {
                             HxUtil::Logger::Instance().Log(2, kSource, __LINE__,
                                                            "RAISE while creating HxCab");
                             // The handler does not return a cabinet: the raise is logged and then
                             // leaves as a C++ exception.
                             ThrowHostRaise(code, kSource, __LINE__);
                         });
}

// Runs in the destructor and in PutCab's catch block, so nothing may escape. A raise ends in the
// handler with a log entry, and a C++ exception is absorbed below.
void Jq_CabImpl::DestroyHostCab(TarvCab hostCab) noexcept {
    try {
        WithHostFrame([hostCab] { Hx<TarvCabEntry::DestroyProc>(TarvCabEntry::kDestroy)(hostCab); },
                      [](uint32_t) {
                          HxUtil::Logger::Instance().Log(2, kSource, __LINE__,
                                                         "RAISE while destroying HxCab");
                      });
    } catch (...) {
        HxUtil::LogAbsorbed(kSource, __LINE__, "Destroying a host cabinet failed.");
    }
}

// Builds a deep copy entry by entry. Sub-cabinets recurse through PutCab, which calls this
// function on the value it is given: for {a: 1, s: {b: 2}} the outer pass copies a directly and s
// through an inner pass. An exception at either level destroys the partial copy through the
// destructor of copy. Entries of unsupported types are not in the snapshot and so are missing from
// the result.
TarvCab Jq_CabImpl::CopyHostCab(TarvCab source) {
    Jq_CabImpl copy;         // owns the new cabinet until it is handed out
    Jq_CabImpl from(source); // borrows the source; its snapshot is built afresh
    for (const KeyType& pair : from.Keys()) {
        const CCabKey& key = pair.first;
        switch (pair.second) {
        case CCab::kBool:
            copy.PutBool(key, from.GetBool(key));
            break;
        case CCab::kInt:
            copy.PutInt(key, from.GetInt(key));
            break;
        case CCab::kString:
            // Atoms are listed as kString too, so the copy holds them as plain strings.
            copy.PutString(key, from.GetString(key));
            break;
        case CCab::kText:
            copy.PutText(key, from.GetText(key));
            break;
        case CCab::kBinary:
            // Reads the stored bytes in place, since PutBinary makes the copy that the host keeps.
            copy.PutBinary(key, from.BinaryInPlace(key));
            break;
        case CCab::kCab:
            // SubCab checks neither key nor type, so the check is made here.
            from.Require(key, CCab::kCab, __LINE__);
            copy.PutCab(key, from.SubCab(key));
            break;
        case CCab::kCustom: {
            HxUtil::ICustomCabEntry* entry = from.GetCustom(key);
            // Each cabinet has its own pointer deleted by DestroyCustomProc, so sharing one entry
            // would delete it twice. A null entry stays null.
            copy.PutCustom(key, entry ? entry->Clone() : nullptr);
            break;
        }
        default:
            LogUnsupported();
            Throw(kJq_CabErrCopy, __LINE__);
        }
    }
    // Ownership is given up last, after the steps that can throw. The destructor of copy then
    // leaves the cabinet for the caller.
    copy.owns_ = 0;
    return copy.host_;
}

bool Jq_CabImpl::IsEqual(const Jq_CabImpl* a, const Jq_CabImpl* b) {
    // A null holder is passed on as a null host cabinet. An answer of zero or less counts as not
    // equal.
    TarvCab x = HostCab(a), y = HostCab(b);
    return Framed(__LINE__,
                  [&] { return Hx<TarvCabEntry::EqualProc>(TarvCabEntry::kEqual)(y, x); }) > 0;
}

// Keys and iteration.

CCab::Type Jq_CabImpl::MapHostType(int32_t hostType) {
    // Atoms and strings share kString, and GetString asks for the host type again to tell them
    // apart.
    switch (hostType) {
    case kTarvCabBinary:
        return CCab::kBinary;
    case kTarvCabInt:
        return CCab::kInt;
    case kTarvCabAtom:
    case kTarvCabString:
        return CCab::kString;
    case kTarvCabText:
        return CCab::kText;
    case kTarvCabBool:
        return CCab::kBool;
    case kTarvCabCab:
        return CCab::kCab;
    case kTarvCabPointer:
        return CCab::kCustom;
    default:
        LogUnsupported();
        return CCab::kUnsupported;
    }
}

uint32_t Jq_CabImpl::NumKeys() const {
    TarvCab h = host_;
    return static_cast<uint32_t>(
        Framed(__LINE__, [h] { return Hx<TarvCabEntry::NumKeysProc>(TarvCabEntry::kNumKeys)(h); }));
}

bool Jq_CabImpl::KnownKey(const CCabKey& key) const {
    return Framed(__LINE__, [&] {
               return Hx<TarvCabEntry::KnownKeyProc>(TarvCabEntry::kKnownKey)(host_, key.c_str());
           }) != 0;
}

int32_t Jq_CabImpl::HostType(const CCabKey& key) const {
    return Framed(__LINE__, [&] {
        return Hx<TarvCabEntry::GetTypeProc>(TarvCabEntry::kGetType)(host_, key.c_str());
    });
}

CCab::Type Jq_CabImpl::GetType(const CCabKey& key) const {
    return MapHostType(HostType(key));
}

void Jq_CabImpl::Remove(const CCabKey& key) {
    // Dropped before the host call, so a raise cannot leave an outdated key list. Iterators into
    // the list are invalid from here on.
    DropSnapshot();
    Framed(__LINE__,
           [&] { Hx<TarvCabEntry::RemoveProc>(TarvCabEntry::kRemove)(host_, key.c_str()); });
}

TarvBool32 Jq_CabImpl::EnumProc(TarvCab, const char* key, int32_t hostType, void* client) {
    if (!client) return 0;
    CCab::Type type = MapHostType(hostType);
    // An unsupported entry is left out, and the walk goes on: the entries after it must not
    // be lost to iteration and copies.
    if (type == CCab::kUnsupported) return 1;
    // client is the list that Keys passed to the host. A null key is recorded as an empty one.
    static_cast<Snapshot*>(client)->emplace_back(CCabKey(key ? key : ""), type);
    return 1;
}

// The host walk runs once, and later calls reuse the list until DropSnapshot removes it.
const Jq_CabImpl::Snapshot& Jq_CabImpl::Keys() {
    if (snapshot_) return *snapshot_;
    void* place = Jq_MemAlloc(sizeof(Snapshot));
    // The list object is built inside a host-memory block, so DropSnapshot has to run its
    // destructor by hand before freeing the block.
    snapshot_ = ::new (place) Snapshot;
    Snapshot* s = snapshot_;
    TarvCab h = host_;
    Framed(__LINE__, [h, s] { Hx<TarvCabEntry::EnumProc>(TarvCabEntry::kEnum)(h, &EnumProc, s); });
    return *snapshot_;
}

void Jq_CabImpl::DropSnapshot() noexcept {
    if (!snapshot_) return;
    snapshot_->~Snapshot();
    Jq_MemFree(snapshot_);
    snapshot_ = nullptr;
}

namespace {
using SnapshotIterator =
    HxUtil::CSTLIterator<const Jq_CabImpl::KeyType, Jq_CabImpl::Snapshot::const_iterator>;
}

// Begin and End must refer to the same snapshot, so a loop must not add or remove keys. Replacing
// the value of an existing key keeps the list and its iterators.
CCab::Iterator Jq_CabImpl::Begin() {
    return CCab::Iterator(new SnapshotIterator(Keys().begin()));
}
CCab::Iterator Jq_CabImpl::End() {
    return CCab::Iterator(new SnapshotIterator(Keys().end()));
}

// Typed reads.

void Jq_CabImpl::Require(const CCabKey& key, CCab::Type type, int line) const {
    // The line is the caller's, so the exception names the read that was refused.
    if (!KnownKey(key) || GetType(key) != type) Throw(kJq_CabErrType, line);
}

HxUtil::CConstMem Jq_CabImpl::BinaryInPlace(const CCabKey& key) const {
    Require(key, CCab::kBinary, __LINE__);
    int32_t size = 0;
    const void* bytes = Framed(__LINE__, [&] {
        return Hx<TarvCabEntry::GetBinaryProc>(TarvCabEntry::kGetBinary)(host_, key.c_str(), &size);
    });
    // A null pointer or a size below 1 gives an empty range. Without the test, a size of -1 would
    // become 4294967295.
    return HxUtil::CConstMem(bytes, bytes && size > 0 ? uint32_t(size) : 0u);
}

CMemBlob Jq_CabImpl::GetBinary(const CCabKey& key) const {
    const HxUtil::CConstMem bytes = BinaryInPlace(key);
    return CMemBlob(bytes.Data(), bytes.Size(), CMemBlob::kStep);
}

int32_t Jq_CabImpl::GetInt(const CCabKey& key) const {
    Require(key, CCab::kInt, __LINE__);
    return Framed(__LINE__, [&] {
        return Hx<TarvCabEntry::GetIntProc>(TarvCabEntry::kGetInt)(host_, key.c_str(), 0);
    });
}

const char* Jq_CabImpl::GetString(const CCabKey& key) const {
    Require(key, CCab::kString, __LINE__);
    // An atom entry is read as an atom and turned into text by the core table, with both calls in
    // one frame.
    if (HostType(key) == kTarvCabAtom) {
        return Framed(__LINE__, [&] {
            TarvAtom atom = Hx<TarvCabEntry::GetAtomProc>(TarvCabEntry::kGetAtom)(
                host_, key.c_str(), kTarvNullAtom);
            return HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(atom);
        });
    }
    return Framed(__LINE__, [&] {
        return Hx<TarvCabEntry::GetStringProc>(TarvCabEntry::kGetString)(host_, key.c_str());
    });
}

CText Jq_CabImpl::GetText(const CCabKey& key) const {
    Require(key, CCab::kText, __LINE__);
    TarvText stored = Framed(__LINE__, [&] {
        return Hx<TarvCabEntry::GetTextProc>(TarvCabEntry::kGetText)(host_, key.c_str());
    });
    return CText(stored, true);
}

bool Jq_CabImpl::GetBool(const CCabKey& key) const {
    Require(key, CCab::kBool, __LINE__);
    return Framed(__LINE__, [&] {
               return Hx<TarvCabEntry::GetBoolProc>(TarvCabEntry::kGetBool)(host_, key.c_str(), 0);
           }) != 0;
}

TarvCab Jq_CabImpl::SubCab(const CCabKey& key) const {
    return Framed(__LINE__, [&] {
        return Hx<TarvCabEntry::GetCabProc>(TarvCabEntry::kGetCab)(host_, key.c_str());
    });
}

CCab Jq_CabImpl::GetCab(const CCabKey& key) const {
    Require(key, CCab::kCab, __LINE__);
    // The result borrows the stored sub-cabinet, so a put through it changes this cabinet, and it
    // must not be used after the entry is gone.
    return CCab(SubCab(key));
}

HxUtil::ICustomCabEntry* Jq_CabImpl::GetCustom(const CCabKey& key) const {
    void* p = Framed(__LINE__, [&] {
        return Hx<TarvCabEntry::GetPointerProc>(TarvCabEntry::kGetPointer)(host_, key.c_str(),
                                                                           kCustomTypeName);
    });
    return static_cast<HxUtil::ICustomCabEntry*>(p);
}

// Typed writes.  The host takes the value handed to a put entry even when the entry raises,
// except a sub-cabinet, which it takes only when the put goes through.

template <class Write> void Jq_CabImpl::Written(int line, Write&& write) {
    // Adding a key to three gives four and drops the snapshot. Replacing a value leaves three and
    // keeps it, which spares a new host walk.
    uint32_t before = NumKeys();
    Framed(line, [&] { write(host_); });
    if (NumKeys() != before) DropSnapshot();
}

void Jq_CabImpl::PutBinary(const CCabKey& key, const HxUtil::IConstMem& value) {
    uint32_t size = value.Size();
    Written(__LINE__, [&](TarvCab h) {
        // An empty value is handed over as a null block. Otherwise the host gets a block of its
        // own, so the caller's bytes may change or go away afterwards.
        void* block = size >= 1 && value.Data() ? HostCopy(value.Data(), size, 0) : nullptr;
        Hx<TarvCabEntry::PutBinaryProc>(TarvCabEntry::kPutBinary)(h, key.c_str(), block,
                                                                  static_cast<int32_t>(size));
    });
}

void Jq_CabImpl::PutInt(const CCabKey& key, int32_t value) {
    Written(__LINE__, [&](TarvCab h) {
        Hx<TarvCabEntry::PutIntProc>(TarvCabEntry::kPutInt)(h, key.c_str(), value);
    });
}

void Jq_CabImpl::PutString(const CCabKey& key, const char* value) {
    Written(__LINE__, [&](TarvCab h) {
        char* block = nullptr;
        // The copy needs a terminator as wide as the string's units. "ab" takes 2 + 1 = 3 bytes,
        // and the UTF-16 bytes FE FF 00 41 have length 4 and take 4 + 2 = 6. A null value is
        // passed on as null.
        if (value)
            block =
                static_cast<char*>(HostCopy(value, Jq_StrLen(value), Jq_StrIsUTF16(value) ? 2 : 1));
        Hx<TarvCabEntry::PutStringProc>(TarvCabEntry::kPutString)(h, key.c_str(), block);
    });
}

void Jq_CabImpl::PutText(const CCabKey& key, const HxUtil::IConstText& value) {
    Written(__LINE__, [&](TarvCab h) {
        TarvText copy = Jq_TextDup(value.GetText());
        // A source without a text is stored as a new empty text, so the host is not handed a null
        // one.
        if (!copy) copy = Jq_TextNew();
        Hx<TarvCabEntry::PutTextProc>(TarvCabEntry::kPutText)(h, key.c_str(), copy);
    });
}

void Jq_CabImpl::PutBool(const CCabKey& key, bool value) {
    Written(__LINE__, [&](TarvCab h) {
        Hx<TarvCabEntry::PutBoolProc>(TarvCabEntry::kPutBool)(h, key.c_str(),
                                                              static_cast<uint16_t>(value ? 1 : 0));
    });
}

void Jq_CabImpl::PutCab(const CCabKey& key, TarvCab value) {
    // The copy is complete before the write starts, so the caller keeps value, and a cabinet can
    // even be put into itself.
    TarvCab copy = CopyHostCab(value);
    bool taken = false;
    try {
        Written(__LINE__, [&](TarvCab h) {
            Hx<TarvCabEntry::PutCabProc>(TarvCabEntry::kPutCab)(h, key.c_str(), copy);
            // Set once the host entry has returned. A failure before this leaves the copy to be
            // destroyed below. A failure after it, in Written's second count, must not destroy the
            // copy, because the host already owns it.
            taken = true;
        });
    } catch (...) {
        if (!taken) DestroyHostCab(copy);
        throw;
    }
}

// Ownership of entry passes to the host, which is given DestroyCustomProc to delete it. The entry
// must therefore come from new, and the caller must not delete it.
void Jq_CabImpl::PutCustom(const CCabKey& key, HxUtil::ICustomCabEntry* entry) {
    Written(__LINE__, [&](TarvCab h) {
        Hx<TarvCabEntry::PutPointerProc>(TarvCabEntry::kPutPointer)(h, key.c_str(), kCustomTypeName,
                                                                    entry, &DestroyCustomProc);
    });
}

void Jq_CabImpl::DestroyCustomProc(void* entry) noexcept {
    delete static_cast<HxUtil::ICustomCabEntry*>(entry); // destructors do not throw
}

// The text dump: nothing in it is escaped.

void Jq_CabImpl::DumpInto(const STLBasicString& indent, STLBasicString& out) {
    char number[32];
    out += indent;
    out += "<Cab>";
    for (const KeyType& pair : Keys()) {
        const CCabKey& key = pair.first;
        out += "<Entry Key=\"";
        out += key.str();
        out += "\"";
        // Asked from the host and not taken from pair.second, because replacing a value with one
        // of another type does not rebuild the snapshot.
        switch (GetType(key)) {
        case CCab::kCab: {
            out += ">\n";
            Require(key, CCab::kCab, __LINE__);
            // This object borrows the sub-cabinet and only adds a snapshot for the recursion, so
            // its destructor leaves the host cabinet in place.
            Jq_CabImpl sub(SubCab(key));
            sub.DumpInto(indent + "  ", out);
            break;
        }
        case CCab::kBinary: {
            CMemBlob bytes = GetBinary(key);
            CMemBlob hex = HxUtil::EncodeHex(bytes);
            // The length counts raw bytes, not digits: three bytes print as 3 although six digits
            // follow.
            std::snprintf(number, sizeof number, "%u", bytes.Size());
            out += " Raw Val, Length = ";
            out += number;
            out += "\n";
            // The last byte of the encoded blob is left out of the dump, so a blob of one byte or
            // none prints no digits.
            if (hex.Size() > 1)
                out.append(reinterpret_cast<const char*>(hex.Data()), hex.Size() - 1);
            out += "\n";
            out += indent;
            break;
        }
        case CCab::kInt:
            std::snprintf(number, sizeof number, "%d", GetInt(key));
            out += " Number Val = ";
            out += number;
            break;
        case CCab::kString:
            out += " String Val = \"";
            // A null string prints as empty quotes, since appending a null pointer is not allowed.
            if (const char* s = GetString(key)) out += s;
            out += "\"";
            break;
        case CCab::kText:
            out += " Text Val = ";
            out += HxUtil::ToString(GetText(key));
            break;
        case CCab::kBool:
            out += GetBool(key) ? " Bool Val = true" : " Bool Val = false";
            break;
        case CCab::kCustom: {
            HxUtil::ICustomCabEntry* entry = GetCustom(key);
            out += " Val: CustomData: 0x";
            out += HxUtil::ToString(
                Jq_CabFormatHex(reinterpret_cast<uintptr_t>(entry ? entry->Get() : nullptr)));
            break;
        }
        case CCab::kUnsupported:
            out += " Val: Unknown ";
            break;
        }
        out += "</Entry>\n";
        out += indent;
    }
    out += "</Cab>\n";
}

CText Jq_CabImpl::Dump(const HxUtil::IConstText& indent) {
    STLBasicString out;
    DumpInto(HxUtil::ToString(indent), out);
    return CText(out);
}

STLBasicString Jq_CabImpl::DumpToString() {
    STLBasicString out;
    DumpInto(STLBasicString(), out);
    return out;
}

CText Jq_CabFormatHex(uintptr_t value) {
    static char buffer[255];
    std::snprintf(buffer, sizeof buffer, "%0lx", static_cast<unsigned long>(value));
    return CText(buffer);
}

// Holders.

void Jq_CabWrap(Jq_CabImpl*& holder, TarvCab hostCab) {
    // Overwrites the holder without freeing what it held, so it must not own an object yet. The
    // same goes for Jq_CabNew and Jq_CabNewCopy.
    holder = new Jq_CabImpl(hostCab);
}

void Jq_CabNew(Jq_CabImpl*& holder) {
    holder = new Jq_CabImpl();
}

void Jq_CabNewCopy(Jq_CabImpl*& holder, Jq_CabImpl* const& source) {
    // A null source counts as an empty cabinet. The new object owns its cabinet even when the
    // source only borrows one.
    holder = source ? new Jq_CabImpl(*source) : new Jq_CabImpl();
}

void Jq_CabAssignCopy(Jq_CabImpl*& holder, Jq_CabImpl* const& source) {
    if (holder == source) return; // self-assignment
    // The copy is made before the old object goes. If it throws, the holder is unchanged, and a
    // source that borrows a sub-cabinet of the holder's cabinet is read while that still exists.
    Jq_CabImpl* copy = source ? new Jq_CabImpl(*source) : new Jq_CabImpl();
    Jq_CabImpl::Destroy(holder);
    holder = copy;
}

void Jq_CabDelete(Jq_CabImpl*& holder) noexcept {
    Jq_CabImpl::Destroy(holder);
}
