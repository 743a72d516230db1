// Conversions from host objects, PD handles, pages, documents and kept objects.
#include "AggConverters.h"
#include "CObjectKeeper.h"

namespace CAgg {

using namespace conv;

// Types are tried in a fixed order, kObject first. Text, dates, points, matrices and fixed or real
// rectangles go through a string or an array and reuse the converters of those types.
void Converters::FromObject(CValue& v, const TypeSet& set) {
    Q o = v.p_.object;
    if (set.Has(kObject)) {
        // The tag stays kObject; only the handle is swapped for one in v.document.
        if (NeedsCopy(v, o)) v.p_.object = host::CopyInto(o, v.document);
        return;
    }
    if (set.Has(kKeptObject)) {
        auto* ref = new CKeptObjectRef(o);
        return Become(v, kKeptObject, [&](P& p) { p.kept = ref; });
    }
    // The number decides how the object may be read: 1 by GetInt, 2 as fixed point, 3 by GetBool,
    // 4 by GetName, 6 as key and value pairs, 7 as an array.
    const int32_t kind = host::Kind(o);
    if (set.Has(kText)) {
        v.ConvertTo(kString);
        return v.ConvertTo(kText);
    }
    if (set.Has(kString)) return BecomeString(v, miEStrNewFromQelObj(o));
    if (set.Has(kInt)) {
        if (kind == 1)
            return Become(v, kInt, [&](P& p) {
                p.i = host::Call<TarvQel::GetIntProc>(gQelHFT, TarvQel::kGetInt, o);
            });
        // Adding half before the shift rounds to nearest: 2.5 is 0x28000, plus 0x8000 is 0x30000,
        // which gives 3.
        if (kind == 2) return Become(v, kInt, [&](P& p) { p.i = (FixedOf(o) + 0x8000) >> 16; });
        return Default(v, set);
    }
    if (set.Has(kBool)) {
        if (kind == 3)
            return Become(v, kBool, [&](P& p) {
                p.b = host::Call<TarvQel::GetBoolProc>(gQelHFT, TarvQel::kGetBool, o) != 0;
            });
        return Default(v, set);
    }
    if (set.Has(kDouble)) {
        if (kind == 1 || kind == 2) return Become(v, kDouble, [&](P& p) { p.d = FixedToDouble(FixedOf(o)); });
        return Default(v, set);
    }
    if (set.Has(kColor)) return ObjectToColor(v, o);
    if (set.Has(kDate)) {
        v.ConvertTo(kString);
        return v.ConvertTo(kDate);
    }
    if (set.Has(kFixedPoint) || set.Has(kFixedRect) || set.Has(kRealRect) || set.Has(kFixedMatrix)) {
        // An object that is not an array turns into an empty one here, so a point comes out as
        // zeros and a matrix as the identity.
        v.ConvertTo(kArray);
        return v.Convert(set);
    }
    if (set.Has(kAtomMap) || set.Has(kStringMap)) {
        const bool atoms = set.Has(kAtomMap);
        // The tag and map are stored in v before the entries are read, so a throw during
        // enumeration leaves v owning a partly filled map. Objects that are not kind 6 give an
        // empty map.
        v.type_ = atoms ? kAtomMap : kStringMap;
        v.p_ = P{};
        if (atoms)
            v.p_.amap = new AtomMap();
        else
            v.p_.smap = new StringMap();
        if (kind != 6) return;
        struct State {
            CValue* target;
            bool atoms;
        } state{&v, atoms};
        // Captures nothing, so that it can become a plain function pointer; the target and the map
        // type come in through data.
        auto each = [](Q key, Q value, void* data) -> TarvBool32 {
            auto* s = static_cast<State*>(data);
            if (s->atoms) {
                TarvAtom a = HostEntry<TarvQel::GetNameProc>(gQelHFT, TarvQel::kGetName)(key);
                (*s->target->p_.amap)[a].SetObject(value);
            } else {
                miEStrHolder name;
                name.value = miEStrNewFromQelObj(key);
                s->target->MapEntry(name.value).SetObject(value);
            }
            return 1;
        };
        TarvCallback cb = HostCallback(reinterpret_cast<TarvProc>(+each));
        try {
            host::Call<TarvQel::EnumProc>(gQelHFT, TarvQel::kEnum, o, cb, static_cast<void*>(&state));
        } catch (...) {
            // The callback has to be destroyed on both ways out, here and after a normal
            // enumeration.
            HostDestroyCallback(cb);
            throw;
        }
        HostDestroyCallback(cb);
        return;
    }
    if (set.Has(kArray)) {
        auto* a = new Array();
        v.type_ = kArray;
        v.p_ = P{};
        v.p_.array = a;
        if (kind != 7) return;
        const int32_t n = ArrayLength(o);
        a->reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            a->emplace_back();
            // Elements are stored as host objects and are not converted further at this point.
            a->back().SetObject(ArrayGet(o, i));
        }
        return;
    }
    if (set.Has(kPDDoc)) return Become(v, kPDDoc, [&](P& p) { p.pdDoc = host::PDDocOf(host::DocOf(o)); });
    if (set.Has(kObjectDoc)) return Become(v, kObjectDoc, [&](P& p) { p.objectDoc = host::DocOf(o); });
    if (set.Has(kIntRect)) {
        // Rounds as for kInt above and swaps elements 1 and 2 as ArrayForms does; anything but an
        // array of at least four stays zero.
        IntRect r{};
        if (kind == 7 && ArrayLength(o) >= 4) {
            auto at = [&](int i) { return (FixedOf(ArrayGet(o, i)) + 0x8000) >> 16; };
            r = {at(0), at(2), at(1), at(3)};
        }
        return Become(v, kIntRect, [&](P& p) { p.irect = r; });
    }
    if (set.Has(kAtom)) {
        if (kind == 4)
            return Become(v, kAtom, [&](P& p) {
                p.atom = host::Call<TarvQel::GetNameProc>(gQelHFT, TarvQel::kGetName, o);
            });
        return Default(v, set);
    }
    Default(v, set);
}

void Converters::ObjectToColor(CValue& v, Q o) {
    ColorRec c{kTransparent, {0, 0, 0, 0}};
    if (host::Kind(o) == 7) {
        const int32_t n = ArrayLength(o);
        // The number of elements picks the space, unlike ArrayForms, where element 0 names it:
        // four numbers mean kCMYK. Counts other than 1, 3 or 4 stay kTransparent with zeros, which
        // also keeps i inside c.c.
        c.space = n == 3 ? kRGB : n == 4 ? kCMYK : n == 1 ? kGray : kTransparent;
        if (c.space != kTransparent)
            for (int32_t i = 0; i < n; ++i) c.c[i] = FixedOf(ArrayGet(o, i));
    }
    Become(v, kColor, [&](P& p) { p.color = c; });
}

void Converters::FromObjectDoc(CValue& v, const TypeSet& set) {
    TarvQelDoc d = v.p_.objectDoc;
    if (set.Has(kPDDoc)) return Become(v, kPDDoc, [&](P& p) { p.pdDoc = host::PDDocOf(d); });
    if (set.Has(kBool)) return Become(v, kBool, [&](P& p) { p.b = d != nullptr; });
    Default(v, set);
}

// The host's PD layer has no object handles of its own here: a handle answers whether it is
// set, and otherwise converts to the empty form.
void Converters::FromPDHandle(CValue& v, const TypeSet& set) {
    // Either half being nonzero counts as set.
    const bool set_ = v.p_.object.a != 0 || v.p_.object.b != 0;
    if (set.Has(kBool)) return Become(v, kBool, [&](P& p) { p.b = set_; });
    Default(v, set);
}

void Converters::FromPage(CValue& v, const TypeSet& set) {
    TarvPDPage page = v.p_.page;
    // The value holds the page, so each path that replaces it has to release it once; a null page
    // is skipped.
    auto release = [&] {
        if (page) host::Call<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage, page);
    };
    if (WantsObject(set) && page) {
        Q o = host::Call<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj, page);
        // The object is fetched and, if needed, copied while the page is still held; the release
        // comes after.
        if (v.document && host::DocOf(o) != v.document) o = host::CopyInto(o, v.document);
        release();
        return BecomeObject(v, o, set);
    }
    if (set.Has(kPDDoc) || set.Has(kObjectDoc)) {
        TarvQelDoc d = page ? host::DocOf(host::Call<TarvPDModel::PageObjProc>(
                                  gPDModelHFT, TarvPDModel::kPageObj, page))
                            : nullptr;
        release();
        if (set.Has(kPDDoc)) return Become(v, kPDDoc, [&](P& p) { p.pdDoc = host::PDDocOf(d); });
        return Become(v, kObjectDoc, [&](P& p) { p.objectDoc = d; });
    }
    if (set.Has(kBool)) {
        release();
        return Become(v, kBool, [&](P& p) { p.b = page != nullptr; });
    }
    release();
    Default(v, set);
}

void Converters::FromPDDoc(CValue& v, const TypeSet& set) {
    TarvPDDoc d = v.p_.pdDoc;
    // A null document stays null and is not passed to QelDocOf.
    if (set.Has(kObjectDoc)) return Become(v, kObjectDoc, [&](P& p) { p.objectDoc = d ? host::QelDocOf(d) : nullptr; });
    if (set.Has(kBool)) return Become(v, kBool, [&](P& p) { p.b = d != nullptr; });
    Default(v, set);
}

void Converters::FromKept(CValue& v, const TypeSet& set) {
    CKeptObjectRef* ref = v.p_.kept;
    Q o = ref->GetObject();
    const bool copy = NeedsCopy(v, o);
    // A kept object that needs a copy is not returned as it is: the copy becomes a plain object,
    // and the Convert at the end wraps it in a new CKeptObjectRef if kObject is not wanted too.
    if (set.Has(kKeptObject) && !copy) return;
    if (copy) o = host::CopyInto(o, v.document);
    delete ref; // drops the reference
    v.type_ = kObject;
    v.p_ = P{};
    v.p_.object = o;
    if (!set.Has(kObject)) v.Convert(set);
}

// The element converted to an object of the document (its own document set for the while).
Q Converters::ObjectOf(CValue& element, TarvQelDoc doc) {
    // The element's own document is put back on both the normal and the throwing path, while the
    // element itself keeps its converted type.
    TarvQelDoc saved = element.document;
    element.document = doc;
    try {
        element.ConvertTo(kObject);
    } catch (...) {
        element.document = saved;
        throw;
    }
    element.document = saved;
    // A conversion that ended in another type yields the null object.
    return element.type_ == kObject ? element.p_.object : host::NullObject();
}

} // namespace CAgg
