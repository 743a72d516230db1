// The second toolkit's item wrappers and their shared property identifiers.
#include "NukItems.h"

#include "ToolkitSuites.h"

namespace {

namespace V = TarvNukVisualObjectSuite;

// [0] the visual object's table (one identifier), [1] and [2] the item's table (two).
TarvNukProperty gProperties[3] = {};

void EnsureProperties() {
    if (!gProperties[0])
        SuiteEntry<V::InitPropertiesProc>(GetNukVisualObjectSuite(), V::kInitProperties)(
            &gProperties[0], 1, sizeof(TarvNukProperty));
    if (!gProperties[1])
        SuiteEntry<TarvNukItemSuite::InitPropertiesProc>(
            GetNukItemSuite(), TarvNukItemSuite::kInitProperties)(&gProperties[1], 1,
                                                                  2 * sizeof(TarvNukProperty));
}

TarvNukVisualObject VisualOf(TarvNukItem item) {
    TarvNukVisualObject v = nullptr;
    if (item)
        SuiteEntry<TarvNukItemSuite::GetVisualObjectProc>(
            GetNukItemSuite(), TarvNukItemSuite::kGetVisualObject)(item, &v);
    return v;
}

TarvNukItem Converted(TarvRtkItem item) {
    TarvSuite conv = GetRtkNukConversionSuite();
    if (!item || !conv) return nullptr;
    return reinterpret_cast<TarvNukItem>(SuiteEntry<TarvRtkConversionSuite::NukItemOfProc>(
        conv, TarvRtkConversionSuite::kNukItemOf)(item));
}

} // namespace

const TarvNukProperty* CNukVisualObject::properties() {
    return gProperties;
}

TarvRtkRect CNukVisualObject::getRect(bool second) const {
    TarvRtkRect r{0, 0, 0, 0};
    if (visual_)
        SuiteEntry<V::GetPropertyProc>(GetNukVisualObjectSuite(),
                                       V::kGetProperty)(visual_, gProperties[second ? 2 : 1], &r);
    return r;
}

void CNukVisualObject::setRect(bool second, const TarvRtkRect& r) const {
    if (visual_)
        SuiteEntry<V::SetPropertyProc>(GetNukVisualObjectSuite(),
                                       V::kSetProperty)(visual_, gProperties[second ? 2 : 1], &r);
}

void CNukVisualObject::setTitle(const std::u16string& title) const {
    if (visual_)
        SuiteEntry<V::SetTitleProc>(GetNukVisualObjectSuite(), V::kSetTitle)(
            visual_, gProperties[0], reinterpret_cast<const uint16_t*>(title.c_str()));
}

void CNukVisualObject::show(bool visible) const {
    if (visual_)
        SuiteEntry<V::ShowProc>(GetNukVisualObjectSuite(), V::kShow)(visual_, visible ? 1 : 0);
}

CNukItem::CNukItem(TarvRtkItem item) : CNukItem(Converted(item)) {}

CNukItem::CNukItem(TarvNukItem item) : item_(item) {
    visual_ = VisualOf(item);
    EnsureProperties();
}
