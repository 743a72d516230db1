// The converters of the aggregate value: one per source tag, each trying its targets in a
// fixed order and falling back to the empty form of the first acceptable tag.
#include "AggHost.h"
#include "CAggValue.h"
#include "CObjectKeeper.h"
#include "PDFDate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace CAgg {

namespace {

using Q = TarvQelObj;

Q NewInt(TarvQelDoc d, int32_t v) {
    return host::Call<TarvQel::NewIntegerProc>(gQelHFT, TarvQel::kNewInteger, d, int16_t{0}, v);
}
Q NewReal(TarvQelDoc d, int32_t fixed) {
    return host::Call<TarvQel::NewFixedProc>(gQelHFT, TarvQel::kNewFixed, d, int16_t{0}, fixed);
}
Q NewBool(TarvQelDoc d, bool v) {
    return host::Call<TarvQel::NewBooleanProc>(gQelHFT, TarvQel::kNewBoolean, d, int16_t{0},
                                               static_cast<int16_t>(v ? 1 : 0));
}
Q NewName(TarvQelDoc d, TarvAtom a) {
    return host::Call<TarvQel::NewNameProc>(gQelHFT, TarvQel::kNewName, d, int16_t{0}, a);
}
Q NewArrayObj(TarvQelDoc d, int32_t capacity) {
    return host::Call<TarvQel::NewArrayProc>(gQelHFT, TarvQel::kNewArray, d, int16_t{0}, capacity);
}
void ArrayAppend(Q array, int32_t index, Q value) {
    host::Call<TarvQel::ArrayInsertProc>(gQelHFT, TarvQel::kArrayInsert, array, index, value);
}
int32_t ArrayLength(Q array) {
    return host::Call<TarvQel::ArrayLengthProc>(gQelHFT, TarvQel::kArrayLength, array);
}
Q ArrayGet(Q array, int32_t i) {
    return host::Call<TarvQel::ArrayGetProc>(gQelHFT, TarvQel::kArrayGet, array, i);
}
int32_t FixedOf(Q o) {
    return host::Call<TarvQel::GetFixedProc>(gQelHFT, TarvQel::kGetFixed, o);
}

// An array object of real numbers (16.16) in the document.
Q RealArray(TarvQelDoc d, const int32_t* fixed, int n) {
    Q a = NewArrayObj(d, n);
    for (int i = 0; i < n; ++i) ArrayAppend(a, i, NewReal(d, fixed[i]));
    return a;
}

int32_t Atoi(const char* s) {
    return static_cast<int32_t>(std::strtol(s, nullptr, 10));
}

// The string's characters in the encoding (converted in place).
const char* CharsAs(miEStr* s, int32_t encoding) {
    miEStrSetEncoding(s, encoding);
    return CValue::StringTextOrEmpty(s);
}

} // namespace

// Friend of CValue: the converters read and replace the payload directly.
struct Converters {
    using P = CValue::Payload;

    static bool WantsObject(const TypeSet& s) { return s.Has(kObject) || s.Has(kKeptObject); }

    // Protocol step 6: the value becomes the object; when kObject itself is not acceptable it
    // goes on to kKeptObject.
    static void BecomeObject(CValue& v, Q object, const TypeSet& set) {
        v.type_ = kObject;
        v.p_ = P{};
        v.p_.object = object;
        if (!set.Has(kObject)) v.ConvertTo(kKeptObject);
    }
    static void BecomeString(CValue& v, miEStr* s) {
        v.type_ = kString;
        v.p_ = P{};
        v.p_.string = s;
    }
    template <class F> static void Become(CValue& v, ValueType t, F fill) {
        v.type_ = t;
        v.p_ = P{};
        fill(v.p_);
    }
    static void Default(CValue& v, const TypeSet& set) { v.MakeDefault(set); }
    // Releases the old payload and produces the empty form.
    static void ReleaseAndDefault(CValue& v, const TypeSet& set) {
        v.Release();
        v.MakeDefault(set);
    }

    static void Run(CValue& v, TypeSet set);

    static void FromObject(CValue& v, const TypeSet& set);
    static void FromObjectDoc(CValue& v, const TypeSet& set);
    static void FromPDHandle(CValue& v, const TypeSet& set);
    static void FromPage(CValue& v, const TypeSet& set);
    static void FromPDDoc(CValue& v, const TypeSet& set);
    static void FromText(CValue& v, const TypeSet& set);
    static void FromString(CValue& v, const TypeSet& set);
    static void FromAtom(CValue& v, const TypeSet& set);
    static void FromInt(CValue& v, const TypeSet& set);
    static void FromBool(CValue& v, const TypeSet& set);
    static void FromDouble(CValue& v, const TypeSet& set);
    static void FromColor(CValue& v, const TypeSet& set);
    static void FromDate(CValue& v, const TypeSet& set);
    static void FromFixedRect(CValue& v, const TypeSet& set);
    static void FromFixedPoint(CValue& v, const TypeSet& set);
    static void FromFixedQuad(CValue& v, const TypeSet& set);
    static void FromFixedMatrix(CValue& v, const TypeSet& set);
    static void FromKept(CValue& v, const TypeSet& set);
    static void FromStringMap(CValue& v, const TypeSet& set);
    static void FromAtomMap(CValue& v, const TypeSet& set);
    static void FromArray(CValue& v, const TypeSet& set);
    static void FromStream(CValue& v, const TypeSet& set);
    static void FromIntRect(CValue& v, const TypeSet& set);
    static void FromRealRect(CValue& v, const TypeSet& set);

    static bool NeedsCopy(const CValue& v, Q object);
    static Q ObjectOf(CValue& element, TarvQelDoc doc); // element converted to an object
    static void NumbersToArray(CValue& v, const double* numbers, int n);
    static void ArrayForms(CValue& v, const TypeSet& set, Array& a);
    static void ObjectToColor(CValue& v, Q object);

    // A new indirect dictionary of the map's entries, each converted to an object of the
    // document; an entry whose conversion raises a host error is left out.
    template <class Map, class KeyAtom> static Q DictObject(Map& m, TarvQelDoc doc, KeyAtom keyAtom) {
        Q dict = host::Call<TarvQel::NewDictProc>(gQelHFT, TarvQel::kNewDict, doc, int16_t{1},
                                                 static_cast<int32_t>(m.size()));
        for (auto& [key, value] : m) {
            try {
                const TarvAtom atom = keyAtom(key);
                Q o = ObjectOf(value, doc);
                host::Call<TarvQel::DictPutProc>(gQelHFT, TarvQel::kDictPut, dict, atom, o);
            } catch (const asraise_error&) {
                // The entry is left out.
            }
        }
        return dict;
    }
};

void CValue::Convert(TypeSet set) {
    set.Add(kEmpty);
    if (type_ < 0 || type_ >= kTypeCount) return;
    Converters::Run(*this, set);
}

void Converters::Run(CValue& v, TypeSet set) {
    switch (v.type_) {
    case kEmpty:
        return Default(v, set);
    case kObject:
        return FromObject(v, set);
    case kObjectDoc:
        return FromObjectDoc(v, set);
    case kPDHandle:
        return FromPDHandle(v, set);
    case kPage:
        return FromPage(v, set);
    case kPDDoc:
        return FromPDDoc(v, set);
    case kText:
        return FromText(v, set);
    case kString:
        return FromString(v, set);
    case kAtom:
        return FromAtom(v, set);
    case kInt:
        return FromInt(v, set);
    case kBool:
        return FromBool(v, set);
    case kDouble:
        return FromDouble(v, set);
    case kColor:
        return FromColor(v, set);
    case kDate:
        return FromDate(v, set);
    case kFixedRect:
        return FromFixedRect(v, set);
    case kFixedPoint:
        return FromFixedPoint(v, set);
    case kFixedQuad:
        return FromFixedQuad(v, set);
    case kFixedMatrix:
        return FromFixedMatrix(v, set);
    case kKeptObject:
        return FromKept(v, set);
    case kStringMap:
        return FromStringMap(v, set);
    case kAtomMap:
        return FromAtomMap(v, set);
    case kArray:
        return FromArray(v, set);
    case kStream:
        return FromStream(v, set);
    case kClipboardData:
        return ReleaseAndDefault(v, set);
    case kIcon: {
        void* icon = v.p_.icon;
        if (set.Has(kBool)) return Become(v, kBool, [&](P& p) { p.b = icon != nullptr; });
        return Default(v, set);
    }
    case kIntRect:
        return FromIntRect(v, set);
    case kRealRect:
        return FromRealRect(v, set);
    default:
        return;
    }
}

// With a document: a direct scalar, or an object of another document, needs a copy there.
bool Converters::NeedsCopy(const CValue& v, Q object) {
    if (!v.document) return false;
    const int32_t kind = host::Kind(object);
    if (!host::IsIndirect(object) && kind >= 0 && kind <= 4) return true;
    TarvQelDoc d = host::DocOf(object);
    return d && d != v.document;
}

void Converters::FromObject(CValue& v, const TypeSet& set) {
    Q o = v.p_.object;
    if (set.Has(kObject)) {
        if (NeedsCopy(v, o)) v.p_.object = host::CopyInto(o, v.document);
        return;
    }
    if (set.Has(kKeptObject)) {
        auto* ref = new CKeptObjectRef(o);
        return Become(v, kKeptObject, [&](P& p) { p.kept = ref; });
    }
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
        v.ConvertTo(kArray);
        return v.Convert(set);
    }
    if (set.Has(kAtomMap) || set.Has(kStringMap)) {
        const bool atoms = set.Has(kAtomMap);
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
            a->back().SetObject(ArrayGet(o, i));
        }
        return;
    }
    if (set.Has(kPDDoc)) return Become(v, kPDDoc, [&](P& p) { p.pdDoc = host::PDDocOf(host::DocOf(o)); });
    if (set.Has(kObjectDoc)) return Become(v, kObjectDoc, [&](P& p) { p.objectDoc = host::DocOf(o); });
    if (set.Has(kIntRect)) {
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
    const bool set_ = v.p_.object.a != 0 || v.p_.object.b != 0;
    if (set.Has(kBool)) return Become(v, kBool, [&](P& p) { p.b = set_; });
    Default(v, set);
}

void Converters::FromPage(CValue& v, const TypeSet& set) {
    TarvPDPage page = v.p_.page;
    auto release = [&] {
        if (page) host::Call<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage, page);
    };
    if (WantsObject(set) && page) {
        Q o = host::Call<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj, page);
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
    if (set.Has(kObjectDoc)) return Become(v, kObjectDoc, [&](P& p) { p.objectDoc = d ? host::QelDocOf(d) : nullptr; });
    if (set.Has(kBool)) return Become(v, kBool, [&](P& p) { p.b = d != nullptr; });
    Default(v, set);
}

void Converters::FromText(CValue& v, const TypeSet& set) {
    if (set.Has(kText)) return;
    TarvText t = v.p_.text;
    if (set.Has(kString) || WantsObject(set) || set.Has(kInt) || set.Has(kBool) || set.Has(kAtom) ||
        set.Has(kDouble) || set.Has(kDate)) {
        miEStr* s = t ? miEStrNewFromHostText(t) : nullptr;
        if (!s) s = miEStrNew("", kEStrPDFDoc);
        if (t) host::DestroyText(t);
        BecomeString(v, s);
        if (!set.Has(kString)) v.Convert(set);
        return;
    }
    ReleaseAndDefault(v, set);
}

void Converters::FromString(CValue& v, const TypeSet& set) {
    miEStr* s = v.p_.string;
    if (!s) s = v.p_.string = miEStrNew("", kEStrPDFDoc);
    struct Free {
        miEStr* s;
        ~Free() { miEStrFree(s); }
    } free{s};
    v.p_.string = nullptr; // the payload is released here, whatever happens
    if (set.Has(kText)) {
        const char* chars = CharsAs(s, kEStrAuto);
        TarvText t = host::Call<TarvHxText::NewFromPDFTextLenProc>(gHxExtraHFT, TarvHxText::kNewFromPDFTextLen,
                                                                   static_cast<const void*>(chars),
                                                                   miEStrGetLength(s));
        return Become(v, kText, [&](P& p) { p.text = t; });
    }
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        const char* chars = CharsAs(s, kEStrAuto);
        Q o = host::Call<TarvQel::NewStringProc>(gQelHFT, TarvQel::kNewString, v.document, int16_t{0},
                                                static_cast<const void*>(chars), miEStrGetLength(s));
        return BecomeObject(v, o, set);
    }
    if (set.Has(kInt)) return Become(v, kInt, [&](P& p) { p.i = Atoi(CharsAs(s, kEStrPlatform)); });
    if (set.Has(kBool)) {
        const char* c = CharsAs(s, kEStrPlatform);
        return Become(v, kBool, [&](P& p) { p.b = !std::strcmp(c, "1") || !std::strcmp(c, "true"); });
    }
    if (set.Has(kAtom)) {
        TarvAtom a = host::AtomOf(CharsAs(s, kEStrPDFDoc));
        return Become(v, kAtom, [&](P& p) { p.atom = a; });
    }
    if (set.Has(kDouble)) return Become(v, kDouble, [&](P& p) { p.d = std::strtod(CharsAs(s, kEStrPlatform), nullptr); });
    if (set.Has(kDate)) {
        TarvDateRec d{};
        ParsePDFDate(CharsAs(s, kEStrPDFDoc), &d);
        return Become(v, kDate, [&](P& p) { p.date = d; });
    }
    Default(v, set);
}

void Converters::FromAtom(CValue& v, const TypeSet& set) {
    TarvAtom a = v.p_.atom;
    auto name = [&] {
        const char* n = a == 0xFFFF ? nullptr : host::AtomName(a);
        return n ? n : "";
    };
    if (set.Has(kText)) {
        v.ConvertTo(kString);
        return v.ConvertTo(kText);
    }
    if (set.Has(kString)) return BecomeString(v, miEStrNew(name(), kEStrPDFDoc));
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        return BecomeObject(v, NewName(v.document, a), set);
    }
    if (set.Has(kInt)) return Become(v, kInt, [&](P& p) { p.i = Atoi(name()); });
    if (set.Has(kBool)) return Become(v, kBool, [&](P& p) { p.b = a != 0xFFFF; });
    Default(v, set);
}

void Converters::FromInt(CValue& v, const TypeSet& set) {
    const int32_t i = v.p_.i;
    if (set.Has(kDouble)) return Become(v, kDouble, [&](P& p) { p.d = i; });
    if (set.Has(kText)) {
        v.ConvertTo(kString);
        return v.ConvertTo(kText);
    }
    if (set.Has(kString)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", i);
        return BecomeString(v, miEStrNew(buf, kEStrPlatform));
    }
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        return BecomeObject(v, NewInt(v.document, i), set);
    }
    if (set.Has(kBool)) return Become(v, kBool, [&](P& p) { p.b = i != 0; });
    if (set.Has(kDate)) {
        TarvDateRec d{};
        DateFromSeconds(&d, i);
        return Become(v, kDate, [&](P& p) { p.date = d; });
    }
    Default(v, set);
}

void Converters::FromBool(CValue& v, const TypeSet& set) {
    const bool b = v.p_.b != 0;
    if (set.Has(kText)) {
        v.ConvertTo(kString);
        return v.ConvertTo(kText);
    }
    if (set.Has(kString)) return BecomeString(v, miEStrNew(b ? "true" : "false", kEStrPlatform));
    if (set.Has(kInt)) return Become(v, kInt, [&](P& p) { p.i = b ? 1 : 0; });
    if (set.Has(kDouble)) return Become(v, kDouble, [&](P& p) { p.d = b ? 1.0 : 0.0; });
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        return BecomeObject(v, NewBool(v.document, b), set);
    }
    Default(v, set);
}

void Converters::FromDouble(CValue& v, const TypeSet& set) {
    const double d = v.p_.d;
    if (set.Has(kText)) {
        v.ConvertTo(kString);
        return v.ConvertTo(kText);
    }
    if (set.Has(kString)) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%f", d);
        return BecomeString(v, miEStrNew(buf, kEStrPlatform));
    }
    auto truncated = [&] {
        if (!(d > -2147483649.0 && d < 2147483648.0)) return int32_t{0};
        return static_cast<int32_t>(d);
    };
    if (set.Has(kInt)) return Become(v, kInt, [&](P& p) { p.i = truncated(); });
    if (set.Has(kBool)) return Become(v, kBool, [&](P& p) { p.b = d != 0; });
    if (set.Has(kDate)) {
        TarvDateRec r{};
        DateFromSeconds(&r, truncated());
        return Become(v, kDate, [&](P& p) { p.date = r; });
    }
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        return BecomeObject(v, NewReal(v.document, DoubleToFixed(d)), set);
    }
    Default(v, set);
}

void Converters::NumbersToArray(CValue& v, const double* numbers, int n) {
    auto* a = new Array(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) (*a)[static_cast<size_t>(i)].AsDouble() = numbers[i];
    Become(v, kArray, [&](P& p) { p.array = a; });
}

void Converters::FromColor(CValue& v, const TypeSet& set) {
    if (!set.Has(kArray)) return Default(v, set);
    const ColorRec c = v.p_.color;
    static const char* const names[] = {"G", "RGB", "CMYK"};
    const int count = c.space == kGray ? 1 : c.space == kRGB ? 3 : c.space == kCMYK ? 4 : 0;
    auto* a = new Array(static_cast<size_t>(count + 1));
    (*a)[0].SetString(c.space == kTransparent || count == 0 ? "T" : names[c.space], kEStrAuto);
    for (int i = 0; i < count; ++i) (*a)[static_cast<size_t>(i + 1)].AsDouble() = FixedToDouble(c.c[i]);
    Become(v, kArray, [&](P& p) { p.array = a; });
}

void Converters::FromDate(CValue& v, const TypeSet& set) {
    const TarvDateRec d = v.p_.date;
    if (set.Has(kText) || set.Has(kString) || WantsObject(set)) {
        miEStr* s = miEStrNewFromDate(&d, 0);
        BecomeString(v, s ? s : miEStrNew("", kEStrPDFDoc));
        if (!set.Has(kString)) v.Convert(set);
        return;
    }
    Default(v, set);
}

void Converters::FromFixedRect(CValue& v, const TypeSet& set) {
    const FixedRect r = v.p_.frect;
    if (set.Has(kArray)) {
        const double n[] = {FixedToDouble(r.left), FixedToDouble(r.bottom), FixedToDouble(r.right),
                            FixedToDouble(r.top)};
        return NumbersToArray(v, n, 4);
    }
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        const int32_t f[] = {r.left, r.bottom, r.right, r.top};
        return BecomeObject(v, RealArray(v.document, f, 4), set);
    }
    if (set.Has(kFixedQuad))
        return Become(v, kFixedQuad, [&](P& p) {
            p.fquad = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
        });
    if (set.Has(kFixedPoint))
        return Become(v, kFixedPoint, [&](P& p) {
            p.fpoint = {static_cast<int32_t>((static_cast<int64_t>(r.left) + r.right) / 2),
                        static_cast<int32_t>((static_cast<int64_t>(r.top) + r.bottom) / 2)};
        });
    if (set.Has(kRealRect)) {
        auto* rr = new RealRect(RealRect::FromFixedRect(r));
        return Become(v, kRealRect, [&](P& p) { p.rrect = rr; });
    }
    Default(v, set);
}

void Converters::FromFixedPoint(CValue& v, const TypeSet& set) {
    const FixedPoint pt = v.p_.fpoint;
    if (set.Has(kArray)) {
        const double n[] = {FixedToDouble(pt.h), FixedToDouble(pt.v)};
        return NumbersToArray(v, n, 2);
    }
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        const int32_t f[] = {pt.h, pt.v};
        return BecomeObject(v, RealArray(v.document, f, 2), set);
    }
    if (set.Has(kFixedRect) || set.Has(kFixedQuad)) {
        Become(v, kFixedRect, [&](P& p) { p.frect = {pt.h, pt.v, pt.h, pt.v}; });
        if (!set.Has(kFixedRect)) v.ConvertTo(kFixedQuad);
        return;
    }
    Default(v, set);
}

void Converters::FromFixedQuad(CValue& v, const TypeSet& set) {
    const FixedQuad q = v.p_.fquad;
    const int32_t f[] = {q.tl.h, q.tl.v, q.tr.h, q.tr.v, q.bl.h, q.bl.v, q.br.h, q.br.v};
    if (set.Has(kArray)) {
        double n[8];
        for (int i = 0; i < 8; ++i) n[i] = FixedToDouble(f[i]);
        return NumbersToArray(v, n, 8);
    }
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        return BecomeObject(v, RealArray(v.document, f, 8), set);
    }
    if (set.Has(kFixedRect) || set.Has(kFixedPoint)) {
        FixedRect r{f[0], f[1], f[0], f[1]};
        for (int i = 0; i < 8; i += 2) {
            r.left = std::min(r.left, f[i]);
            r.right = std::max(r.right, f[i]);
            r.top = std::max(r.top, f[i + 1]);
            r.bottom = std::min(r.bottom, f[i + 1]);
        }
        Become(v, kFixedRect, [&](P& p) { p.frect = r; });
        if (!set.Has(kFixedRect)) v.ConvertTo(kFixedPoint);
        return;
    }
    Default(v, set);
}

void Converters::FromFixedMatrix(CValue& v, const TypeSet& set) {
    const FixedMatrix m = v.p_.fmatrix;
    const int32_t f[] = {m.a, m.b, m.c, m.d, m.h, m.v};
    if (set.Has(kArray)) {
        double n[6];
        for (int i = 0; i < 6; ++i) n[i] = FixedToDouble(f[i]);
        return NumbersToArray(v, n, 6);
    }
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        return BecomeObject(v, RealArray(v.document, f, 6), set);
    }
    Default(v, set);
}

void Converters::FromKept(CValue& v, const TypeSet& set) {
    CKeptObjectRef* ref = v.p_.kept;
    Q o = ref->GetObject();
    const bool copy = NeedsCopy(v, o);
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
    TarvQelDoc saved = element.document;
    element.document = doc;
    try {
        element.ConvertTo(kObject);
    } catch (...) {
        element.document = saved;
        throw;
    }
    element.document = saved;
    return element.type_ == kObject ? element.p_.object : host::NullObject();
}

void Converters::FromStringMap(CValue& v, const TypeSet& set) {
    StringMap* m = v.p_.smap;
    if (set.Has(kAtomMap)) {
        auto* out = new AtomMap();
        try {
            for (auto& [key, value] : *m) {
                (*out)[host::KeyAtom(key.Get())].Assign(value);
            }
        } catch (...) {
            delete out;
            throw;
        }
        delete m;
        return Become(v, kAtomMap, [&](P& p) { p.amap = out; });
    }
    if (set.Has(kArray)) {
        auto* out = new Array();
        for (auto& [key, value] : *m) {
            miEStrHolder k;
            k.value = key.Get() ? miEStrClone(key.Get()) : miEStrNew("", kEStrPDFDoc);
            const long index = std::strtol(CharsAs(k.value, kEStrPlatform), nullptr, 10);
            // Keys outside 0 to 65535 are left out: no element is written outside the array,
            // and a huge key grows no array of billions.
            if (index < 0 || index > 65535) continue;
            if (out->size() <= static_cast<size_t>(index)) out->resize(static_cast<size_t>(index) + 1);
            (*out)[static_cast<size_t>(index)].Assign(value);
        }
        delete m;
        return Become(v, kArray, [&](P& p) { p.array = out; });
    }
    if (WantsObject(set)) {
        if (!v.document) {
            delete m;
            v.type_ = kEmpty;
            v.p_ = P{};
            return Default(v, set);
        }
        Q dict = DictObject(*m, v.document, [](const HostedValueKey& key) { return host::KeyAtom(key.Get()); });
        delete m;
        return BecomeObject(v, dict, set);
    }
    delete m;
    v.type_ = kEmpty;
    v.p_ = P{};
    Default(v, set);
}

void Converters::FromAtomMap(CValue& v, const TypeSet& set) {
    AtomMap* m = v.p_.amap;
    auto nameOf = [](TarvAtom a) {
        const char* n = a == 0xFFFF ? nullptr : host::AtomName(a);
        return n ? n : "";
    };
    if (set.Has(kStringMap) || set.Has(kArray)) {
        auto* out = new StringMap();
        try {
            for (auto& [atom, value] : *m) {
                miEStrHolder s;
                s.value = miEStrNew(nameOf(atom), kEStrPDFDoc);
                (*out)[HostedValueKey(s.value)].Assign(value);
            }
        } catch (...) {
            delete out;
            throw;
        }
        delete m;
        Become(v, kStringMap, [&](P& p) { p.smap = out; });
        if (!set.Has(kStringMap)) v.ConvertTo(kArray);
        return;
    }
    if (WantsObject(set) && v.document) {
        Q dict = DictObject(*m, v.document, [](TarvAtom atom) { return atom; });
        delete m;
        return BecomeObject(v, dict, set);
    }
    delete m;
    v.type_ = kEmpty;
    v.p_ = P{};
    Default(v, set);
}

void Converters::FromArray(CValue& v, const TypeSet& set) {
    Array* a = v.p_.array;
    struct Drop {
        Array* a;
        ~Drop() { delete a; }
    } drop{a};
    v.type_ = kEmpty;
    v.p_ = P{};
    if (set.Has(kStringMap) || set.Has(kAtomMap)) {
        const bool atoms = !set.Has(kStringMap);
        if (atoms) {
            auto* out = new AtomMap();
            try {
                for (size_t i = 0; i < a->size(); ++i) {
                    char key[16];
                    std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
                    (*out)[host::AtomOf(key)].Assign((*a)[i]);
                }
            } catch (...) {
                delete out;
                throw;
            }
            return Become(v, kAtomMap, [&](P& p) { p.amap = out; });
        }
        auto* out = new StringMap();
        for (size_t i = 0; i < a->size(); ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "%d", static_cast<int>(i));
            miEStrHolder k;
            k.value = miEStrNew(key, kEStrPDFDoc);
            (*out)[HostedValueKey(k.value)].Assign((*a)[i]);
        }
        return Become(v, kStringMap, [&](P& p) { p.smap = out; });
    }
    if (WantsObject(set)) {
        if (!v.document) return Default(v, set);
        TarvQelDoc doc = v.document;
        Q array = NewArrayObj(doc, static_cast<int32_t>(a->size()));
        int32_t put = 0;
        for (auto& element : *a) {
            try {
                Q o = ObjectOf(element, doc);
                ArrayAppend(array, put, o);
                ++put;
            } catch (const asraise_error&) {
                // The element is left out.
            }
        }
        return BecomeObject(v, array, set);
    }
    ArrayForms(v, set, *a);
}

// Element i read as a double or an integer; a missing element counts as 0.
namespace {
double DoubleAt(Array& a, size_t i) {
    return i < a.size() ? a[i].AsDouble() : 0.0;
}
int32_t IntAt(Array& a, size_t i) {
    return i < a.size() ? a[i].AsInt() : 0;
}
} // namespace

void Converters::ArrayForms(CValue& v, const TypeSet& set, Array& a) {
    if (set.Has(kColor)) {
        ColorRec c{kGray, {0, 0, 0, 0}};
        if (!a.empty()) {
            CValue first(a[0]);
            first.ConvertToOneOf({kInt, kString});
            if (first.GetType() == kInt) {
                const int32_t s = first.AsInt();
                c.space = s == 0 || s == 1 || s == 2 ? static_cast<int8_t>(s) : static_cast<int8_t>(kTransparent);
            } else {
                const char* name = CValue::StringTextOrEmpty(first.AsString());
                c.space = !std::strcmp(name, "RGB")    ? kRGB
                          : !std::strcmp(name, "CMYK") ? kCMYK
                          : !std::strcmp(name, "T")    ? kTransparent
                                                       : kGray;
            }
            for (size_t i = 1; i < a.size() && i <= 4; ++i) c.c[i - 1] = DoubleToFixed(a[i].AsDouble());
        }
        return Become(v, kColor, [&](P& p) { p.color = c; });
    }
    if (set.Has(kIntRect)) {
        IntRect r{};
        if (a.size() >= 4) r = {IntAt(a, 0), IntAt(a, 2), IntAt(a, 1), IntAt(a, 3)};
        return Become(v, kIntRect, [&](P& p) { p.irect = r; });
    }
    if (set.Has(kFixedPoint)) {
        FixedPoint pt{DoubleToFixed(DoubleAt(a, 0)), DoubleToFixed(DoubleAt(a, 1))};
        return Become(v, kFixedPoint, [&](P& p) { p.fpoint = pt; });
    }
    if (set.Has(kFixedQuad)) {
        int32_t f[8];
        for (size_t i = 0; i < 8; ++i) f[i] = DoubleToFixed(DoubleAt(a, i));
        FixedQuad q{{f[0], f[1]}, {f[2], f[3]}, {f[4], f[5]}, {f[6], f[7]}};
        return Become(v, kFixedQuad, [&](P& p) { p.fquad = q; });
    }
    if (set.Has(kFixedRect)) {
        FixedRect r{DoubleToFixed(DoubleAt(a, 0)), DoubleToFixed(DoubleAt(a, 3)),
                    DoubleToFixed(DoubleAt(a, 2)), DoubleToFixed(DoubleAt(a, 1))};
        return Become(v, kFixedRect, [&](P& p) { p.frect = r; });
    }
    if (set.Has(kRealRect)) {
        auto* rr = new RealRect();
        if (a.size() == 4) {
            rr->bottom = DoubleAt(a, 1);
            rr->left = DoubleAt(a, 0);
            rr->right = DoubleAt(a, 2);
            rr->top = DoubleAt(a, 3);
        }
        return Become(v, kRealRect, [&](P& p) { p.rrect = rr; });
    }
    if (set.Has(kFixedMatrix)) {
        FixedMatrix m{0x10000, 0, 0, 0x10000, 0, 0};
        int32_t* f[] = {&m.a, &m.b, &m.c, &m.d, &m.h, &m.v};
        for (size_t i = 0; i < 6 && i < a.size(); ++i) *f[i] = DoubleToFixed(a[i].AsDouble());
        return Become(v, kFixedMatrix, [&](P& p) { p.fmatrix = m; });
    }
    Default(v, set);
}

void Converters::FromStream(CValue& v, const TypeSet& set) {
    StreamHolder* h = v.p_.stream;
    if (set.Has(kStream) && h->stream) return;
    TypeSet onlyEmpty;
    onlyEmpty.Add(kEmpty);
    bool onlyEmptyWanted = true;
    for (int t = 1; t < kTypeCount; ++t) onlyEmptyWanted &= !set.Has(t);
    miEStr* content = nullptr;
    if (!onlyEmptyWanted && h->stream) {
        // Read to the end in chunks of at most 4094 bytes, each followed by two zero bytes; a
        // first chunk that begins FE FF makes the string UTF-16 and keeps the mark in place.
        char buffer[4096];
        auto read = [&](char* at, int32_t max) {
            return host::Call<TarvFiles::StreamReadProc>(gTarvSupportHFT, TarvFiles::kStreamRead, h->stream,
                                                         static_cast<void*>(at), int32_t{1}, max);
        };
        int32_t n = read(buffer, 4094);
        const bool utf16 = n >= 2 && static_cast<uint8_t>(buffer[0]) == 0xFE &&
                           static_cast<uint8_t>(buffer[1]) == 0xFF;
        buffer[n] = buffer[n + 1] = 0;
        content = miEStrNew("", utf16 ? kEStrUTF16 : kEStrPDFDoc);
        if (utf16) {
            miEStrSetBytes(content, buffer, kEStrUTF16, n);
            while ((n = read(buffer + 2, 4092)) > 0) {
                buffer[2 + n] = buffer[3 + n] = 0;
                miEStr* more = miEStrNew("", kEStrUTF16);
                miEStrSetBytes(more, buffer, kEStrUTF16, n + 2);
                miEStrConcat(content, more, nullptr);
                miEStrFree(more);
            }
        } else {
            miEStrSetBytes(content, buffer, kEStrPDFDoc, n);
            while (n > 0 && (n = read(buffer, 4094)) > 0) {
                buffer[n] = buffer[n + 1] = 0;
                miEStr* more = miEStrNew("", kEStrPDFDoc);
                miEStrSetBytes(more, buffer, kEStrPDFDoc, n);
                miEStrConcat(content, more, nullptr);
                miEStrFree(more);
            }
        }
    }
    v.Release(); // closes the stream when this holder is its last owner
    if (onlyEmptyWanted) return;
    BecomeString(v, content ? content : miEStrNew("", kEStrPDFDoc));
    if (!set.Has(kString)) v.Convert(set);
}

void Converters::FromIntRect(CValue& v, const TypeSet& set) {
    const IntRect r = v.p_.irect;
    if (set.Has(kArray) || WantsObject(set)) {
        auto* a = new Array(4);
        (*a)[0].AsInt() = r.f1;
        (*a)[1].AsInt() = r.f3;
        (*a)[2].AsInt() = r.f2;
        (*a)[3].AsInt() = r.f4;
        Become(v, kArray, [&](P& p) { p.array = a; });
        if (!set.Has(kArray)) v.Convert(set);
        return;
    }
    Default(v, set);
}

void Converters::FromRealRect(CValue& v, const TypeSet& set) {
    if (set.Has(kRealRect)) return;
    RealRect* rr = v.p_.rrect;
    const RealRect r = *rr;
    if (set.Has(kArray)) {
        delete rr;
        const double n[] = {r.left, r.bottom, r.right, r.top};
        return NumbersToArray(v, n, 4);
    }
    if (WantsObject(set) && v.document) {
        const int32_t f[] = {DoubleToFixed(r.Left()), DoubleToFixed(r.Bottom()), DoubleToFixed(r.Right()),
                             DoubleToFixed(r.Top())};
        Q o = RealArray(v.document, f, 4);
        delete rr;
        return BecomeObject(v, o, set);
    }
    if (set.Has(kFixedRect)) {
        delete rr;
        return Become(v, kFixedRect, [&](P& p) { p.frect = r.ToFixedRect(); });
    }
    delete rr;
    v.type_ = kEmpty;
    v.p_ = P{};
    Default(v, set);
}

} // namespace CAgg
