// Conversions from rectangles, points, quads and matrices.
#include "AggConverters.h"

namespace CAgg {

using namespace conv;

// Arrays and objects list left, bottom, right, top, the order ArrayForms reads. When an object is
// wanted but v has no document, the result is the default, even if a type tested further down is
// also in the set.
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
            // The centre, summed in 64 bits because two large 32-bit coordinates can overflow;
            // left 0x10000 and right 0x30000 give 0x20000, which is 2.0.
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
        // A point becomes a rectangle of no size with all four edges on it; a quad is then made
        // from that by FromFixedRect, with four equal corners.
        Become(v, kFixedRect, [&](P& p) { p.frect = {pt.h, pt.v, pt.h, pt.v}; });
        if (!set.Has(kFixedRect)) v.ConvertTo(kFixedQuad);
        return;
    }
    Default(v, set);
}

void Converters::FromFixedQuad(CValue& v, const TypeSet& set) {
    const FixedQuad q = v.p_.fquad;
    // Horizontal values sit at even indexes and vertical ones at odd, which the bounding loop
    // below relies on.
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
        // Grows from the first corner to the box around all four: (1,5), (4,6), (0,2), (3,1) gives
        // left 0, right 4, top 6, bottom 1. A point is then the centre of this box.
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
    // Same order as ArrayForms reads, so a matrix keeps its layout on a trip through an array.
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

void Converters::FromIntRect(CValue& v, const TypeSet& set) {
    const IntRect r = v.p_.irect;
    if (set.Has(kArray) || WantsObject(set)) {
        // f3 goes before f2, undoing the swap made in ArrayForms. An object is built in a second
        // step by FromArray, which converts the elements one by one.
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
    // Copied out so the heap rectangle can be deleted before v takes its new payload.
    const RealRect r = *rr;
    if (set.Has(kArray)) {
        delete rr;
        const double n[] = {r.left, r.bottom, r.right, r.top};
        return NumbersToArray(v, n, 4);
    }
    // Without a document this falls through to kFixedRect, unlike FromFixedRect, which stops at
    // the default.
    if (WantsObject(set) && v.document) {
        const int32_t f[] = {DoubleToFixed(r.Left()), DoubleToFixed(r.Bottom()), DoubleToFixed(r.Right()),
                             DoubleToFixed(r.Top())};
        // Built before the delete, so v still owns a live rectangle if this throws.
        Q o = RealArray(v.document, f, 4);
        delete rr;
        return BecomeObject(v, o, set);
    }
    if (set.Has(kFixedRect)) {
        delete rr;
        return Become(v, kFixedRect, [&](P& p) { p.frect = r.ToFixedRect(); });
    }
    delete rr;
    DroppedToDefault(v, set);
}

} // namespace CAgg
