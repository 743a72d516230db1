#include "PolicyCabs.h"

#include "HostAccess.h"
#include "HostFrame.h"

namespace secpolicy {

TarvCab SubCab(const CHxCab& cab, const char* key) {
    CHxCab sub = cab.GetCab(key);
    TarvCab raw = sub.Cab();
    return raw;
}

std::string StringOf(const CHxCab& cab, const char* key) {
    const char* s = cab.GetString(key);
    return s ? s : "";
}

CHxText TextOf(const CHxCab& cab, const char* key) {
    TarvText t = cab.GetTextRef(key);
    return t ? CHxText(t) : CHxText();
}

void PutCabCopy(CHxCab& cab, const char* key, TarvCab sub) {
    CHxCab copy(sub);
    copy.EnsureCab();
    cab.PutCab(key, copy.Handover());
}

void Append(CHxCab& cab, TarvCab sub) {
    int32_t k = 0;
    while (cab.HasKey(std::to_string(k).c_str()))
        ++k;
    PutCabCopy(cab, std::to_string(k).c_str(), sub);
}

void CopyEntries(const CHxCab& from, CHxCab& to) {
    to.EnsureCab();
    for (int32_t i = 0, n = from.NumKeys(); i < n; ++i) {
        int16_t type = 0;
        const char* key = from.GetKeyAt(i, &type);
        if (!key) continue;
        switch (type) {
        case kTarvCabBool: to.PutBool(key, from.GetBool(key, false)); break;
        case kTarvCabInt: to.PutInt(key, from.GetInt(key, 0)); break;
        case kTarvCabUns: to.PutUns(key, from.GetUns(key, 0)); break;
        case kTarvCabAtom: to.PutAtom(key, from.GetAtom(key, 0)); break;
        case kTarvCabDouble: to.PutDouble(key, from.GetDouble(key, 0)); break;
        case kTarvCabString: to.PutString(key, from.GetString(key)); break;
        case kTarvCabText: to.PutText(key, from.GetTextRef(key)); break;
        case kTarvCabBinary: {
            int32_t size = 0;
            const void* bytes = from.GetBinaryRef(key, &size);
            to.PutBinary(key, bytes, size);
            break;
        }
        case kTarvCabCab: PutCabCopy(to, key, SubCab(from, key)); break;
        default: break;
        }
    }
}

TarvAtom Atom(const char* name) {
    return HX_HOST_CALL(kSource, HostAtom(name));
}

} // namespace secpolicy
