// The aggregate value's conversion: the dispatch by source tag.
#include "AggConverters.h"

namespace CAgg {

using namespace conv;

// Tags outside 0 to kTypeCount - 1 leave the value untouched; the rest go to Run, which picks one
// converter by the current tag. That converter tests the wanted types in its own fixed order and
// stops at the first match, so a set with several types yields one result.
void CValue::Convert(TypeSet set) {
    // The set is a copy, so allowing kEmpty here does not change the caller's set.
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
        // Only the presence of an icon survives: a non-null pointer gives true.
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
    // Direct objects of kinds 0 to 4 are copied even when they already belong to v.document; for
    // the rest, a copy is made only when the object's document is known and differs.
    if (!host::IsIndirect(object) && kind >= 0 && kind <= 4) return true;
    TarvQelDoc d = host::DocOf(object);
    return d && d != v.document;
}

} // namespace CAgg
