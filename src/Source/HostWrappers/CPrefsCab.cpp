#include "CPrefsCab.h"

#include "CHxPathName.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "HxUtil/CabPath.h"

#include <TarvPrefsHFT.h>

#include <cstring>
#include <optional>

namespace {

const char* const kSource = "CPrefsCab";

enum Line : int32_t {
    kLineGetText = 628,
    kLineGetCab = 644,
    kLineRead = 768,
    kLineWrite = 781,
    kLineCommit = 813,
};

template <class F> F Hx(unsigned n) {
    return HostEntry<F>(gHxExtraHFT, n);
}

} // namespace

void CPrefsCab::SplitPrefName(const char* name, std::string& cabinet, std::string& key) {
    const char* colon = std::strchr(name, ':');
    if (!colon) {
        cabinet = "Main";
        key = name;
    } else {
        cabinet.assign(name, static_cast<size_t>(colon - name));
        key = colon + 1;
    }
}

TarvCab CPrefsCab::ReadPrefCab(const char* name, std::string& key, std::string& cabinet) const {
    if (!name) return nullptr;
    SplitPrefName(name, cabinet, key);
    return HostCall(kSource, kLineRead, [&] {
        TarvCab cab = HostEntry<TarvPrefsView::GetPrefsCabProc>(
            gTarvViewHFT, TarvPrefsView::kGetPrefsCab)(section_, cabinet.c_str());
        return cab ? cab : Hx<TarvCabEntry::NewProc>(TarvCabEntry::kNew)();
    });
}

void CPrefsCab::WritePrefCab(const std::string& cabinet, CHxCab& cab) const {
    TarvCab held = cab.Cab();
    HostCall(kSource, kLineWrite, [&] {
        HostEntry<TarvPrefsUI::SetPrefsCabProc>(
            gTarvViewUserInterfaceHFT, TarvPrefsUI::kSetPrefsCab)(section_, cabinet.c_str(), held);
    });
    static_cast<void>(cab.Handover()); // the store's now
}

CPrefsCab::Entry::Entry(const CPrefsCab& prefs, const char* name)
    : named_(name != nullptr), held_(CHxCab::Adopt(prefs.ReadPrefCab(name, key_, cabinet_))),
      inner_(CHxCab::Borrow(named_ ? NestedHolder(held_, key_) : nullptr)) {}

// The nested cabinet (borrowed) that holds a compound key's last part, which key becomes;
// null, and key unchanged, when the key is plain, present as it stands, or not found nested.
TarvCab CPrefsCab::Entry::NestedHolder(const CHxCab& cab, std::string& key) {
    if (cab.IsEmpty() || key.find(':') == std::string::npos || cab.HasKey(key.c_str()))
        return nullptr;
    HxUtil::STLBasicString leaf;
    std::optional<HxUtil::CCab> holder =
        HxUtil::FindKeyHolder(HxUtil::CCab(cab.Cab()), key.c_str(), leaf);
    if (!holder) return nullptr;
    key.assign(leaf.c_str());
    return holder->HostCab();
}

// Reads the named cabinet (destroyed on the way out) and answers read(holder, key); a null
// name reads from an empty wrapper with a null key.
template <class Read> auto CPrefsCab::Get(const char* name, Read read) const {
    Entry entry(*this, name);
    return read(entry.Cab(), entry.Key());
}

// Reads the named cabinet, changes it and writes it back; a null name writes nothing.
template <class Change> void CPrefsCab::Put(const char* name, Change change) {
    if (!name) return;
    std::string key, cabinet;
    CHxCab held = CHxCab::Adopt(ReadPrefCab(name, key, cabinet));
    change(held, key.c_str());
    WritePrefCab(cabinet, held);
}

bool CPrefsCab::GetBool(const char* name, bool def) const {
    return Get(name, [def](const CHxCab& c, const char* key) { return c.GetBool(key, def); });
}

int32_t CPrefsCab::GetInt(const char* name, int32_t def) const {
    return Get(name, [def](const CHxCab& c, const char* key) { return c.GetInt(key, def); });
}

TarvAtom CPrefsCab::GetAtom(const char* name, TarvAtom def) const {
    return Get(name, [def](const CHxCab& c, const char* key) { return c.GetAtom(key, def); });
}

TarvText CPrefsCab::GetText(const char* name) const {
    return Get(name, [](const CHxCab& c, const char* key) -> TarvText {
        TarvText stored = c.GetTextRef(key); // borrowed from the cabinet
        if (!stored) return nullptr;
        return HostCall(kSource, kLineGetText,
                        [stored] { return Hx<TarvHxText::DupProc>(TarvHxText::kDup)(stored); });
    });
}

HxUtil::CMemBlob CPrefsCab::GetBinary(const char* name) const {
    return Get(name, [](const CHxCab& c, const char* key) { return c.GetBinary(key); });
}

TarvCab CPrefsCab::GetCab(const char* name) const {
    return Get(name, [](const CHxCab& c, const char* key) -> TarvCab {
        CHxCab borrowed = c.GetCab(key);
        TarvCab stored = borrowed.Cab();
        if (!stored) return nullptr;
        return HostCall(kSource, kLineGetCab, [stored] {
            return Hx<TarvCabEntry::CopyProc>(TarvCabEntry::kCopy)(stored);
        });
    });
}

void CPrefsCab::PutBool(const char* name, bool value) {
    Put(name, [value](CHxCab& c, const char* key) { c.PutBool(key, value); });
}

void CPrefsCab::PutInt(const char* name, int32_t value) {
    Put(name, [value](CHxCab& c, const char* key) { c.PutInt(key, value); });
}

void CPrefsCab::PutAtom(const char* name, TarvAtom value) {
    Put(name, [value](CHxCab& c, const char* key) { c.PutAtom(key, value); });
}

void CPrefsCab::PutText(const char* name, TarvText value) {
    Put(name, [value](CHxCab& c, const char* key) { c.PutText(key, value); });
}

void CPrefsCab::PutBinary(const char* name, const HxUtil::IConstMem& value) {
    Put(name, [&value](CHxCab& c, const char* key) { c.PutBinary(key, value); });
}

void CPrefsCab::PutCab(const char* name, TarvCab cab) {
    // Until the cabinet is stored it is ours to destroy.
    CHxCab given = CHxCab::Adopt(cab);
    Put(name, [&given](CHxCab& c, const char* key) { c.PutCab(key, given.Handover()); });
}

void CPrefsCab::GetPathName(const char* name, CHxPathName& out, int32_t category,
                            int32_t kind) const {
    bool found = Get(name, [&out](const CHxCab& c, const char* key) {
        if (!key || !c.HasKey(key)) return false;
        c.GetPathName(key, out, 1);
        return true;
    });
    if (!found) out.SetToStandardFolder(category, kind, false);
}

void CPrefsCab::PutPathName(const char* name, const CHxPathName& path) {
    Put(name, [&path](CHxCab& c, const char* key) { c.PutPathName(key, path); });
}

void CPrefsCab::Commit(bool) {
    HostCall(kSource, kLineCommit, [this] {
        HostEntry<TarvPrefsUI::CommitProc>(gTarvViewUserInterfaceHFT,
                                           TarvPrefsUI::kCommit)(section_);
    });
}
