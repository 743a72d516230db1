// Conversions from texts, strings, atoms, numbers, booleans, colours and dates.
#include "AggConverters.h"
#include "PDFDate.h"

#include <cstdio>
#include <utility>

namespace CAgg {

using namespace conv;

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

} // namespace CAgg
