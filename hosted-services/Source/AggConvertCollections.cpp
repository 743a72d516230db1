// Conversions from string and atom maps, arrays and streams.
#include "AggConverters.h"
#include <utility>

namespace CAgg {

using namespace conv;

// Wanted types are tried in the order atom map, array, object. The result is built while v still
// owns the old map, which is deleted just before v takes the new payload; DroppedToDefault is used
// where the payload was freed and nothing replaces it.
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
            // strtol reads the leading digits, so "12" and "12abc" both mean 12 and a key without
            // digits means 0; when keys collide, the one later in map order stays.
            const long index = std::strtol(CharsAs(k.value, kEStrPlatform), nullptr, 10);
            // Keys outside 0 to 65535 are left out: no element is written outside the array,
            // and a huge key grows no array of billions.
            if (index < 0 || index > 65535) continue;
            // The array grows to just past the index: key "3" on an empty array makes four
            // elements, with 0 to 2 left as constructed.
            if (out->size() <= static_cast<size_t>(index)) out->resize(static_cast<size_t>(index) + 1);
            (*out)[static_cast<size_t>(index)].Assign(value);
        }
        delete m;
        return Become(v, kArray, [&](P& p) { p.array = out; });
    }
    if (WantsObject(set)) {
        if (!v.document) {
            delete m;
            return DroppedToDefault(v, set);
        }
        Q dict = DictObject(*m, v.document, [](const HostedValueKey& key) { return host::KeyAtom(key.Get()); });
        delete m;
        return BecomeObject(v, dict, set);
    }
    delete m;
    DroppedToDefault(v, set);
}

void Converters::FromAtomMap(CValue& v, const TypeSet& set) {
    AtomMap* m = v.p_.amap;
    // 0xFFFF is not looked up, and a null name is replaced too, so miEStrNew gets a valid pointer
    // for every atom.
    auto nameOf = [](TarvAtom a) {
        const char* n = a == 0xFFFF ? nullptr : host::AtomName(a);
        return n ? n : "";
    };
    // An array is reached through the string map: an atom named "2" becomes the key "2", and
    // FromStringMap then puts its value at element 2. When both types are wanted, the string map
    // is the result.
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
    DroppedToDefault(v, set);
}

void Converters::FromArray(CValue& v, const TypeSet& set) {
    Array* a = v.p_.array;
    // Frees the array on every way out, exceptions included, so the branches below read from it
    // and must not delete it.
    struct Drop {
        Array* a;
        ~Drop() { delete a; }
    } drop{a};
    // v is emptied before any work, so that after a throw it does not still point to the array
    // that Drop deletes.
    v.type_ = kEmpty;
    v.p_ = P{};
    if (set.Has(kStringMap) || set.Has(kAtomMap)) {
        // Strings win when both map types are wanted. Keys are the decimal indexes "0", "1", "2",
        // the form FromStringMap parses back, so positions up to 65535 survive a round trip.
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
        // put advances only after a successful append, so the array has no gaps: if element 1 of
        // three raises, elements 0 and 2 land at 0 and 1.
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

// Takes the fixed-size forms left over from FromArray; the first match wins. The array still
// belongs to FromArray, so it is read here and not freed.
void Converters::ArrayForms(CValue& v, const TypeSet& set, Array& a) {
    if (set.Has(kColor)) {
        // Element 0 selects the colour space and elements 1 to 4 fill the components. {"RGB", 1,
        // 0, 0} gives kRGB with components 0x10000, 0, 0, 0; an empty array gives kGray with
        // zeros.
        ColorRec c{kGray, {0, 0, 0, 0}};
        if (!a.empty()) {
            // Works on a copy, so that converting to an integer or string does not change the
            // element.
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
        // Elements 1 and 2 change places, and FromIntRect swaps them back: 10, 20, 30, 40 is
        // stored as 10, 30, 20, 40. Fewer than four elements leave a zero rectangle.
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
        // The array holds left, bottom, right, top, while the initializer runs left, top, right,
        // bottom: 0, 0, 612, 792 gives top 792 and bottom 0.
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
        // Starts as the identity in 16.16 fixed point, where 0x10000 is 1, so a short array
        // replaces only its leading entries: {2} sets a to 2 and keeps d at 1.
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
    // Starts at 1 to pass over kEmpty, which Convert adds to each set; if no other type is wanted,
    // the stream is not read at all.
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
            // Reading starts after the two mark bytes, so each later chunk reuses FE FF from the
            // first one and is set with length n + 2. A limit of 4092 new bytes leaves room for
            // the zeros at 4094 and 4095.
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
    // Types other than a string are reached by a second conversion, from the string just stored.
    if (!set.Has(kString)) v.Convert(set);
}

} // namespace CAgg
