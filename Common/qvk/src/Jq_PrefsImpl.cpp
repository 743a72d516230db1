#include "Jq_PrefsImpl.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "HxUtil/CabPath.h"
#include "Jq_CabImpl.h"

#include <TarvPrefsHFT.h>

#include <optional>

namespace E = TarvCabEntry;
using HxUtil::STLBasicString;

namespace {

const char* const kSource = "Jq_PrefsImpl";
const char* const kSection = "Security";
const char* const kName = "HxPKI";

TarvCab gPrefsCab = nullptr; // the cache, owned
TarvCallback gReloadCallback = nullptr; // registered for notification 91 by Jq_PrefsInit

template <class F> F Hx(unsigned n) {
    return HostEntry<F>(gHxExtraHFT, n);
}

template <class Body> auto Framed(int line, Body&& body) {
    return HostCall(kSource, line, std::forward<Body>(body));
}

TarvCab ReadStore() {
    return HostEntry<TarvPrefsView::GetPrefsCabProc>(gTarvViewHFT,
                                                     TarvPrefsView::kGetPrefsCab)(kSection, kName);
}

// The entry's host type, or -1 when the section or the key is missing.  A compound key
// ("Verify:ReqRevCheck") names an entry of nested cabinets of the section.  sub receives the
// cabinet that holds the entry (borrowed), leaf the entry's own key.
int32_t Lookup(const char* section, const char* key, TarvCab* sub = nullptr,
               STLBasicString* leaf = nullptr) {
    HxUtil::CCab root(Jq_PrefsRootCab());
    STLBasicString s = Jq_PrefsNormalizeName(section), k = Jq_PrefsNormalizeName(key);
    if (!root.KnownKey(s) || root.GetType(s) != HxUtil::CCab::kCab) return -1;
    HxUtil::CCab sectionCab = root.GetCab(s);
    STLBasicString last;
    std::optional<HxUtil::CCab> holder = HxUtil::FindKeyHolder(sectionCab, k.c_str(), last);
    if (!holder) return -1;
    TarvCab c = holder->HostCab();
    return Framed(__LINE__, [&]() -> int32_t {
        if (!Hx<E::KnownKeyProc>(E::kKnownKey)(c, last.c_str())) return -1;
        if (sub) *sub = c;
        if (leaf) *leaf = last;
        return Hx<E::GetTypeProc>(E::kGetType)(c, last.c_str());
    });
}

} // namespace

TarvCab Jq_PrefsRootCab() {
    return Framed(58, [] {
        if (gPrefsCab) return gPrefsCab;
        gPrefsCab = ReadStore();
        if (!gPrefsCab) {
            Jq_PrefsStoreCab(Hx<E::NewProc>(E::kNew)());
            gPrefsCab = ReadStore();
        }
        return gPrefsCab;
    });
}

void Jq_PrefsStoreCab(TarvCab cab) {
    Framed(43, [cab] {
        HostEntry<TarvPrefsUI::SetPrefsCabProc>(gTarvViewUserInterfaceHFT,
                                                TarvPrefsUI::kSetPrefsCab)(kSection, kName, cab);
        HostEntry<TarvPrefsUI::CommitProc>(gTarvViewUserInterfaceHFT,
                                           TarvPrefsUI::kCommit)(kSection);
    });
}

void Jq_PrefsRelease() {
    if (!gPrefsCab) return;
    TarvCab cab = gPrefsCab;
    gPrefsCab = nullptr;
    Framed(69, [cab] { Hx<E::DestroyProc>(E::kDestroy)(cab); });
}

void Jq_PrefsOnNotification(void*, void*) {
    Jq_PrefsRelease();
}

void Jq_PrefsInit() {
    Jq_PrefsRootCab();
    if (gReloadCallback) return;
    TarvCallback cb = HostCallback(reinterpret_cast<TarvProc>(&Jq_PrefsOnNotification));
    try {
        Framed(__LINE__, [cb] {
            HostEntry<TarvNotify::RegisterProc>(gTarvViewHFT, TarvNotify::kRegister)(
                TarvNotify::kPrefsReloaded, gExtensionID, cb, nullptr);
        });
    } catch (...) {
        Framed(__LINE__, [cb] { HostDestroyCallback(cb); });
        throw;
    }
    gReloadCallback = cb;
}

void Jq_PrefsTerm() {
    Jq_PrefsRelease();
    TarvCallback cb = gReloadCallback;
    if (!cb) return;
    gReloadCallback = nullptr;
    Framed(__LINE__, [cb] {
        HostEntry<TarvNotify::UnregisterProc>(gTarvViewHFT, TarvNotify::kUnregister)(
            TarvNotify::kPrefsReloaded, cb, nullptr);
        HostDestroyCallback(cb);
    });
}

STLBasicString Jq_PrefsNormalizeName(const char* name) {
    STLBasicString out(name ? name : "");
    for (char& c : out)
        if (c == '.') c = '_';
    return out;
}

bool Jq_PrefsHasKey(const char* section, const char* key) {
    return Lookup(section, key) >= 0;
}

bool Jq_PrefsGetBool(const char* section, const char* key, bool def) {
    TarvCab sub = nullptr;
    STLBasicString k;
    if (Lookup(section, key, &sub, &k) != kTarvCabBool) return def;
    return Framed(__LINE__, [&] { return Hx<E::GetBoolProc>(E::kGetBool)(sub, k.c_str(), 0); }) !=
           0;
}

int32_t Jq_PrefsGetInt(const char* section, const char* key, int32_t def) {
    TarvCab sub = nullptr;
    STLBasicString k;
    if (Lookup(section, key, &sub, &k) != kTarvCabInt) return def;
    return Framed(__LINE__, [&] { return Hx<E::GetIntProc>(E::kGetInt)(sub, k.c_str(), 0); });
}

STLBasicString Jq_PrefsGetString(const char* section, const char* key) {
    TarvCab sub = nullptr;
    STLBasicString k;
    if (Lookup(section, key, &sub, &k) != kTarvCabString) return STLBasicString();
    const char* s =
        Framed(__LINE__, [&] { return Hx<E::GetStringProc>(E::kGetString)(sub, k.c_str()); });
    return STLBasicString(s ? s : "");
}

HxUtil::CCab Jq_PrefsGetCab(const char* section, const char* key) {
    TarvCab sub = nullptr;
    STLBasicString k;
    if (Lookup(section, key, &sub, &k) != kTarvCabCab) return HxUtil::CCab();
    TarvCab stored =
        Framed(__LINE__, [&] { return Hx<E::GetCabProc>(E::kGetCab)(sub, k.c_str()); });
    HxUtil::CCab borrowed(stored);
    return HxUtil::CCab(borrowed); // a deep copy
}

HxUtil::CCab Jq_PrefsCopyAll() {
    HxUtil::CCab root(Jq_PrefsRootCab());
    return HxUtil::CCab(root);
}

void Jq_PrefsPutCab(const char* section, const char* key, const HxUtil::CCab& cab) {
    TarvCab root = Jq_PrefsRootCab();
    STLBasicString s = Jq_PrefsNormalizeName(section), k = Jq_PrefsNormalizeName(key);
    TarvCab given = cab.HostCab();
    TarvCab all = Framed(__LINE__, [&] {
        if (!Hx<E::KnownKeyProc>(E::kKnownKey)(root, s.c_str()))
            Hx<E::PutCabProc>(E::kPutCab)(root, s.c_str(), Hx<E::NewProc>(E::kNew)());
        TarvCab sub = Hx<E::GetCabProc>(E::kGetCab)(root, s.c_str());
        Hx<E::PutCabProc>(E::kPutCab)(sub, k.c_str(), Hx<E::CopyProc>(E::kCopy)(given));
        return Hx<E::CopyProc>(E::kCopy)(root);
    });
    Jq_PrefsStoreCab(all);
}
