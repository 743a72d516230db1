// CHxCab: the plug-in's handle on one host cabinet (the HxExtra cabinet entries).  It creates
// a cabinet on the first write and serves as an array through keys "0", "1", ... (read up to
// the first missing index).  Every host call runs in a host exception frame; a host error
// becomes asraise_error with the source "CHxCab".
//
// Ownership: a handle either owns its cabinet (frees it once, on destruction or Release) or
// borrows it (never frees it).  Adopt takes a cabinet over, Borrow leaves it with its owner;
// a cabinet the handle creates or copies itself (assignment, EnsureCab, the first write) is
// always its own.  GetCab and GetText hand out borrowing handles of objects that stay inside
// the cabinet.  GetString, GetTextRef, GetBinaryRef and GetKeyAt point into the cabinet and
// stay valid while the entry is unchanged.
#pragma once
#include "CHxText.h"

#include "HxUtil/Base.h"
#include "HxUtil/ConstMem.h"
#include "HxUtil/MemBlob.h"
#include "HxUtil/OutputIterator.h"
#include "HxUtil/PtrList.h"

#include <TarvCabHFT.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CHxPathName;

class CHxCab {
public:
    CHxCab();                     // a new empty cabinet
    explicit CHxCab(TarvCab cab); // a copy of cab; null: empty
    CHxCab(const CHxCab& other);  // a copy of the other's cabinet, or empty
    ~CHxCab();
    // A handle that takes cab over and frees it; null: empty.
    static CHxCab Adopt(TarvCab cab) noexcept { return CHxCab(Held{}, cab, true); }
    // A handle on a cabinet that stays its owner's; it never frees cab.
    static CHxCab Borrow(TarvCab cab) noexcept { return CHxCab(Held{}, cab, false); }
    // The held cabinet, now the caller's, leaving the handle empty; a borrowed one is copied
    // first, so that the caller always owns what it gets.
    TarvCab Handover();
    bool Owns() const { return cab_ && owned_; }
    // Frees an owned cabinet, lets a borrowed one go; the handle is empty after.
    void Release();
    // Holds its own copy of cab (nothing for null); safe when cab is the held cabinet or
    // inside it.
    CHxCab& operator=(TarvCab cab);
    CHxCab& operator=(const CHxCab& other) { return *this = other.cab_; }

    TarvCab Cab() const { return cab_; }
    bool IsEmpty() const { return cab_ == nullptr; }
    void EnsureCab();
    void MakeEmpty(bool create);
    bool IsEqual(TarvCab other) const;

    // Keys.
    bool HasKey(const char* key) const;
    bool HasKey(int32_t index) const;
    int32_t NumKeys() const;
    int32_t GetType(const char* key) const; // -1 when empty
    int32_t GetType(int32_t index) const;
    void RemoveKey(const char* key);
    // Renames an entry in place (HxExtra 89); a missing old key or a taken new key raises.
    void RenameKey(const char* oldKey, const char* newKey);
    // The key at a position of the host's enumeration order; null when out of range.
    const char* GetKeyAt(int32_t index, int16_t* type = nullptr) const;
    // Every key in the host's enumeration order, in one walk (GetKeyAt walks up to its index).
    std::vector<std::string> Keys() const;

    // Scalars: getters answer the default when empty or for a null key; setters do nothing
    // for a null key.
    bool GetBool(const char* key, bool def) const;
    void PutBool(const char* key, bool value);
    int32_t GetInt(const char* key, int32_t def) const;
    void PutInt(const char* key, int32_t value);
    TarvAtom GetAtom(const char* key, TarvAtom def) const;
    void PutAtom(const char* key, TarvAtom value);
    double GetDouble(const char* key, double def) const;
    void PutDouble(const char* key, double value);
    uint32_t GetUns(const char* key, uint32_t def) const;
    void PutUns(const char* key, uint32_t value);

    // Strings and texts.
    const char* GetString(const char* key) const;
    void PutString(const char* key, const char* value);
    CHxText GetText(const char* key) const; // borrowing
    CHxText GetText(int32_t index) const;
    TarvText GetTextRef(const char* key) const;
    TarvText GetTextRef(int32_t index) const;
    // A copy of text is stored; a null or empty text removes the key.
    void PutText(const char* key, TarvText text);
    void PutText(int32_t index, TarvText text);
    // text itself is stored (an empty one is destroyed after the key was removed).
    void PutTextAdopt(const char* key, TarvText text);
    void PutTextAdopt(int32_t index, TarvText text);
    int32_t GetTextList(std::vector<CHxText>& out) const;
    void PutTextList(const std::vector<CHxText>& texts);

    // Byte strings.
    const void* GetBinaryRef(const char* key, int32_t* size) const;
    HxUtil::CMemBlob GetBinary(const char* key) const;
    HxUtil::CMemBlob GetBinary(int32_t index) const;
    void PutBinary(const char* key, const void* data, int32_t size);
    void PutBinary(const char* key, const HxUtil::IConstMem& value);
    void PutBinary(int32_t index, const HxUtil::IConstMem& value);
    void PutSingleBinary(const HxUtil::IConstMem& value);
    void PutBinaries(HxUtil::CPtrList<HxUtil::CMemBlob>::const_iterator first,
                     HxUtil::CPtrList<HxUtil::CMemBlob>::const_iterator end);
    void GetBinaries(HxUtil::IOutputIterator<HxUtil::CMemBlob>& out) const;
    // A new owning list in host memory; the caller owns it (see CHxCabBinaryList).
    HxUtil::CPtrList<HxUtil::CMemBlob>* GetBinaryList() const;

    // Sub-cabinets.
    CHxCab GetCab(const char* key) const; // borrowing
    CHxCab GetCab(int32_t index) const;
    // The cabinet takes sub over.
    void PutCab(const char* key, TarvCab sub);
    void PutCab(int32_t index, TarvCab sub);
    // The sub-cabinet, removed from this cabinet; out releases what it held and owns it.
    void DetachCab(const char* key, CHxCab& out);

    // Paths: a path entry, or a string or text entry holding a device-independent path.
    void GetPathName(const char* key, CHxPathName& out, uint32_t flag) const;
    // A copy of the path is stored; a path name without a path removes the key.
    void PutPathName(const char* key, const CHxPathName& path);
    // The path name's own path is stored; the path name is left empty.
    void PutPathNameAdopt(const char* key, CHxPathName& path);

private:
    struct Held {};
    CHxCab(Held, TarvCab cab, bool owned) noexcept : cab_(cab), owned_(owned || !cab) {}
    // Takes a cabinet this handle made (created or copied) as its own.
    void Own(TarvCab cab) noexcept {
        cab_ = cab;
        owned_ = true;
    }

    TarvCab cab_ = nullptr;
    bool owned_ = true; // whether cab_ is freed by this handle
};

// Holds a list that CHxCab::GetBinaryList made and frees it.
struct CHxCabBinaryListFree {
    void operator()(HxUtil::CPtrList<HxUtil::CMemBlob>* list) const noexcept {
        HxUtil::Destroy(list);
    }
};
using CHxCabBinaryList = std::unique_ptr<HxUtil::CPtrList<HxUtil::CMemBlob>, CHxCabBinaryListFree>;
