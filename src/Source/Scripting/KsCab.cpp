/*
 * Converts script objects to cabinets and back, and host texts to and from UTF-8. On the way in,
 * the layer enumerates an object's properties into PutProperty, which recurses through FillFrom
 * for nested objects; one path of open objects, shared by the whole conversion, bounds the depth
 * and stops cycles. On the way out, KsCabToObject recurses over the keys and turns cabinets keyed
 * 0, 1, 2 and so on into arrays. The directions do not mirror each other exactly: functions are
 * dropped, and a certificate goes in as binary but comes back as null.
 */
#include "CHxCab.h"
#include "KsCall.h"
#include "KsCertificate.h"
#include "KsValues.h"

#include <TarvCabHFT.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace {

// What the enumeration of one object fills; a failure stops it and is thrown afterwards.
struct Fill {
    CHxCab* cab;
    std::vector<TarvKsObject>* path; // the objects being converted, outermost first
    std::exception_ptr failure;
};

void PutNull(CHxCab& cab, const char* key) {
    // The host entry receives the raw cabinet, so one has to exist first.
    cab.EnsureCab();
    KsCall([&] {
        HostEntry<TarvCabEntry::PutNullProc>(gHxExtraHFT, TarvCabEntry::kPutNull)(cab.Cab(), key);
    });
}

void FillFrom(TarvKsObject object, CHxCab& cab, std::vector<TarvKsObject>& path);

extern "C" int32_t PutProperty(TarvKsObject, const char* name, TarvKsVal value, void* client) {
    // The layer calls this from within its enumeration, so no C++ exception may leave it. A
    // failure is kept in fill and 0 stops the enumeration, after which FillFrom rethrows it; 1
    // asks for the next property.
    auto* fill = static_cast<Fill*>(client);
    try {
        CKs::ValRef v(value);
        switch (v.Type()) {
        case kTarvKsTypeBool: fill->cab->PutBool(name, v.Bool()); break;
        case kTarvKsTypeNumber: fill->cab->PutDouble(name, v.Double()); break;
        case kTarvKsTypeObject: {
            // A function is left out altogether, not stored as null.
            if (KsEntry<TarvKs::IsFunctionProc>(TarvKs::kIsFunction)(value)) break;
            // A certificate is its DER bytes.
            if (const HxCrypt::CCert* cert = KsCertificateOf(v.ObjectHandle())) {
                fill->cab->PutBinary(name, cert->getEncoded());
                break;
            }
            CHxCab sub;
            sub.EnsureCab();
            FillFrom(v.ObjectHandle(), sub, *fill->path);
            TarvCab taken = sub.Handover();
            fill->cab->PutCab(name, taken);
            break;
        }
        case kTarvKsTypeString:
        case kTarvKsTypeText: {
            CHxText t = v.Text();
            fill->cab->PutText(name, t.Text());
            break;
        }
        default: PutNull(*fill->cab, name); break;
        }
        return 1;
    } catch (...) {
        fill->failure = std::current_exception();
        return 0;
    }
}

void FillFrom(TarvKsObject object, CHxCab& cab, std::vector<TarvKsObject>& path) {
    if (!object) return;
    KsEnterNesting(path, object);
    Fill fill{&cab, &path, nullptr};
    KsEnumerate(object, &PutProperty, &fill);
    // Only enclosing objects stay on the path, so one object may appear under two sibling
    // properties without counting as a cycle.
    path.pop_back();
    if (fill.failure) std::rethrow_exception(fill.failure);
}

CKs::Val ArrayFromObject(const CKs::Context& ctx, const CKs::Val& object, int32_t n) {
    // Keeps the values alive while handles passes their raw handles to the array entry.
    std::vector<CKs::Val> cells;
    std::vector<TarvKsVal> handles;
    for (int32_t i = 0; i < n; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", i);
        cells.push_back(CKs::Property(object, key).Read());
        handles.push_back(cells.back().Handle());
    }
    CKs::Object array(
        KsNeed(KsCall([&] {
            return KsEntry<TarvKs::NewArrayProc>(TarvKs::kNewArray)(ctx.Handle(), handles.data(),
                                                                    n, 0);
        })),
        false);
    return CKs::Val(array);
}

} // namespace

// With kKsCabDepth objects already open, the next one is refused. A refused object is not pushed,
// so callers pop only after a normal return.
void KsEnterNesting(std::vector<TarvKsObject>& path, TarvKsObject object) {
    if (path.size() >= static_cast<size_t>(kKsCabDepth) ||
        std::find(path.begin(), path.end(), object) != path.end())
        throw KsErrorException(kTarvKsScriptGeneral, "The object nests too deeply or in a cycle");
    path.push_back(object);
}

CHxCab KsObjectToCab(TarvKsObject object) {
    CHxCab cab;
    cab.EnsureCab();
    std::vector<TarvKsObject> path;
    FillFrom(object, cab, path);
    return cab;
}

// Position i must hold key i: keys 0, 1, 2 pass, while 0, 2 fail because position 1 holds 2. A
// cabinet without keys is no array and so becomes an empty object.
bool KsCabIsArrayLike(const CHxCab& cab) {
    int32_t n = cab.NumKeys();
    if (n <= 0) return false;
    for (int32_t i = 0; i < n; ++i) {
        const char* key = cab.GetKeyAt(i);
        if (!key) return false;
        int64_t value = 0;
        for (const char* p = key; *p; ++p) {
            // Stopping once value exceeds i keeps a long digit string from overflowing: at
            // position 12, key 99999 is refused at its third digit, when value is 99.
            if (*p < '0' || *p > '9' || value > i) return false;
            value = value * 10 + (*p - '0');
        }
        if (value != i) return false;
    }
    return true;
}

// A null className means Object, and a nested cabinet passes its key as the class name. Keys that
// count up from 0 give an array whatever the class name.
CKs::Val KsCabToObject(const CKs::Context& ctx, const CHxCab& cab, const char* className) {
    CKs::Val object = CKs::Val::NewOf(ctx, className ? className : "Object");
    int32_t n = cab.NumKeys();
    for (int32_t i = 0; i < n; ++i) {
        int16_t type = 0;
        const char* key = cab.GetKeyAt(i, &type);
        if (!key) continue;
        CKs::Val v(ctx);
        switch (type) {
        case kTarvCabBool: v = cab.GetBool(key, false); break;
        case kTarvCabInt: v = cab.GetInt(key, 0); break;
        case kTarvCabAtom: {
            const char* s = HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(
                cab.GetAtom(key, kTarvNullAtom));
            v = s ? s : "";
            break;
        }
        case kTarvCabDouble: v = cab.GetDouble(key, 0); break;
        case kTarvCabString: v = cab.GetString(key); break;
        case kTarvCabText: v = CHxText(cab.GetTextRef(key)); break;
        case kTarvCabCab: {
            CHxCab sub = cab.GetCab(key);
            v = KsCabToObject(ctx, sub, key);
            break;
        }
        case kTarvCabUns: v = cab.GetUns(key, 0); break;
        // A type without a case here, such as binary, becomes null but keeps its key.
        default: v.SetNull(); break;
        }
        CKs::Property(object, key) = v;
    }
    // Comes after the loop because ArrayFromObject reads the values back from object by index.
    if (KsCabIsArrayLike(cab)) return ArrayFromObject(ctx, object, n);
    return object;
}

std::string KsUtf8(const CHxText& text) {
    if (!text.Text() || text.IsEmpty()) return {};
    int32_t n = 0;
    // The bytes are a host block: they are copied by their reported length and then freed through
    // the host.
    char* bytes = text.GetBytes(&n, TextEncoding::Utf8);
    std::string s(bytes ? bytes : "", bytes ? static_cast<size_t>(n) : 0);
    HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(bytes);
    return s;
}

CHxText KsText(const std::string& utf8) {
    return CHxText(utf8.data(), static_cast<int32_t>(utf8.size()), TextEncoding::Utf8);
}
