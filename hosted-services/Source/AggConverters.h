// The converters of the aggregate value: one per source tag, each trying its targets in a
// fixed order and falling back to the empty form of the first acceptable tag. Their bodies are
// grouped by the kind of source: dispatch, host objects, scalars, geometry, collections.
#pragma once
#include "AggHost.h"
#include "CAggValue.h"

#include <cstdlib>
#include <cstring>

namespace CAgg {

namespace conv {

using Q = TarvQelObj;

inline Q NewInt(TarvQelDoc d, int32_t v) {
    return host::Call<TarvQel::NewIntegerProc>(gQelHFT, TarvQel::kNewInteger, d, int16_t{0}, v);
}
inline Q NewReal(TarvQelDoc d, int32_t fixed) {
    return host::Call<TarvQel::NewFixedProc>(gQelHFT, TarvQel::kNewFixed, d, int16_t{0}, fixed);
}
inline Q NewBool(TarvQelDoc d, bool v) {
    return host::Call<TarvQel::NewBooleanProc>(gQelHFT, TarvQel::kNewBoolean, d, int16_t{0},
                                               static_cast<int16_t>(v ? 1 : 0));
}
inline Q NewName(TarvQelDoc d, TarvAtom a) {
    return host::Call<TarvQel::NewNameProc>(gQelHFT, TarvQel::kNewName, d, int16_t{0}, a);
}
inline Q NewArrayObj(TarvQelDoc d, int32_t capacity) {
    return host::Call<TarvQel::NewArrayProc>(gQelHFT, TarvQel::kNewArray, d, int16_t{0}, capacity);
}
inline void ArrayAppend(Q array, int32_t index, Q value) {
    host::Call<TarvQel::ArrayInsertProc>(gQelHFT, TarvQel::kArrayInsert, array, index, value);
}
inline int32_t ArrayLength(Q array) {
    return host::Call<TarvQel::ArrayLengthProc>(gQelHFT, TarvQel::kArrayLength, array);
}
inline Q ArrayGet(Q array, int32_t i) {
    return host::Call<TarvQel::ArrayGetProc>(gQelHFT, TarvQel::kArrayGet, array, i);
}
inline int32_t FixedOf(Q o) {
    return host::Call<TarvQel::GetFixedProc>(gQelHFT, TarvQel::kGetFixed, o);
}

// An array object of real numbers (16.16) in the document.
inline Q RealArray(TarvQelDoc d, const int32_t* fixed, int n) {
    Q a = NewArrayObj(d, n);
    for (int i = 0; i < n; ++i) ArrayAppend(a, i, NewReal(d, fixed[i]));
    return a;
}

inline int32_t Atoi(const char* s) {
    return static_cast<int32_t>(std::strtol(s, nullptr, 10));
}

// The string's characters in the encoding (converted in place).
inline const char* CharsAs(miEStr* s, int32_t encoding) {
    miEStrSetEncoding(s, encoding);
    return CValue::StringTextOrEmpty(s);
}

} // namespace conv

using conv::Q;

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
    // The payload was freed already: the value is emptied, then takes set's empty form.
    static void DroppedToDefault(CValue& v, const TypeSet& set) {
        v.type_ = kEmpty;
        v.p_ = P{};
        v.MakeDefault(set);
    }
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

} // namespace CAgg
