// The second toolkit's item wrappers and their shared property identifiers.
#include "NukItems.h"

#include "NukUtils.h"
#include "RtkUtils.h"
#include "ToolkitSuites.h"

namespace {

namespace V = TarvNukVisualObjectSuite;

// [0] the visual object's table (one identifier), [1] and [2] the item's table (two).
TarvNukProperty gProperties[3] = {};

} // namespace

void CNukVisualObject::ensureProperties() {
    TarvSuite visual = GetNukVisualObjectSuite(), item = GetNukItemSuite();
    if (!gProperties[0] && visual)
        SuiteEntry<V::InitPropertiesProc>(visual, V::kInitProperties)(&gProperties[0], 1,
                                                                      sizeof(TarvNukProperty));
    if (!gProperties[1] && item)
        SuiteEntry<TarvNukItemSuite::InitPropertiesProc>(item, TarvNukItemSuite::kInitProperties)(
            &gProperties[1], 1, 2 * sizeof(TarvNukProperty));
}

void CNukVisualObject::forgetProperties() {
    for (auto& p : gProperties)
        p = 0;
}

namespace {

// The handle an item's own suite gives for it (entry 1 of the pane, tab-group and picture
// suites); null for a null item or when the item is not of that kind.
template <class H, class F> H OwnHandle(TarvNukItem item, TarvSuite suite) {
    H h = nullptr;
    if (item) SuiteEntry<F>(suite, 1)(item, &h);
    return h;
}

TarvNukItem PaneItem(TarvNukPane pane) {
    return pane ? SuiteEntry<TarvNukPaneSuite::GetItemProc>(GetNukPaneSuite(),
                                                            TarvNukPaneSuite::kGetItem)(pane)
                : nullptr;
}

TarvNukPane TabPane(TarvNukTab tab) {
    return tab ? SuiteEntry<TarvNukTabSuite::GetPaneProc>(GetNukTabSuite(),
                                                          TarvNukTabSuite::kGetPane)(tab)
               : nullptr;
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

int32_t CNukVisualObject::setProperty(TarvNukProperty property, const void* value) const {
    return SuiteEntry<V::SetPropertyProc>(GetNukVisualObjectSuite(), V::kSetProperty)(
        visual_, property, value);
}

int32_t CNukVisualObject::getProperty(TarvNukProperty property, void* value) const {
    return SuiteEntry<V::GetPropertyProc>(GetNukVisualObjectSuite(), V::kGetProperty)(
        visual_, property, value);
}

void CNukVisualObject::show(bool visible) const {
    if (visual_)
        SuiteEntry<V::ShowProc>(GetNukVisualObjectSuite(), V::kShow)(visual_, visible ? 1 : 0);
}

CNukItem::CNukItem(TarvRtkItem item) : CNukItem(NukItemOfRtk(item)) {}

CNukItem::CNukItem(TarvNukItem item) : item_(item) {
    visual_ = NukVisualOf(item);
    ensureProperties();
}

namespace I = TarvNukItemSuite;

int32_t CNukItem::reparent(TarvNukItem parent) const {
    return NukItemSuiteEntry<I::ReparentProc>(I::kReparent)(item_, parent);
}
int32_t CNukItem::addHandler(int32_t kind, TarvNukEventProc proc, void* data,
                             TarvNukRegistration* registration) const {
    return NukItemSuiteEntry<I::AddHandlerProc>(I::kAddHandler)(item_, kind, proc, data,
                                                                registration);
}
int32_t CNukItem::removeHandler(TarvNukRegistration registration) const {
    return NukItemSuiteEntry<I::RemoveHandlerProc>(I::kRemoveHandler)(item_, registration);
}
int32_t CNukItem::measureText(const std::u16string& text, int32_t width, int32_t* height) const {
    return NukItemSuiteEntry<I::MeasureTextProc>(I::kMeasureText)(
        item_, reinterpret_cast<const uint16_t*>(text.c_str()), &width, height);
}
TarvNukItem CNukItem::parent() const {
    return NukItemSuiteEntry<I::GetParentProc>(I::kGetParent)(item_);
}
int32_t CNukItem::childCount() const {
    return NukItemSuiteEntry<I::ChildCountProc>(I::kChildCount)(item_);
}
TarvNukItem CNukItem::childAt(int32_t index) const {
    return NukItemSuiteEntry<I::ChildAtProc>(I::kChildAt)(item_, index);
}

CNukPane::CNukPane(TarvRtkItem item) : CNukItem(item) {
    pane_ = OwnHandle<TarvNukPane, TarvNukPaneSuite::PaneOfProc>(item_, GetNukPaneSuite());
}
CNukPane::CNukPane(TarvNukItem item) : CNukItem(item) {
    pane_ = OwnHandle<TarvNukPane, TarvNukPaneSuite::PaneOfProc>(item_, GetNukPaneSuite());
}
CNukPane::CNukPane(TarvNukPane pane) : CNukItem(PaneItem(pane)), pane_(pane) {}

int32_t CNukPane::setStyle(int32_t style) const {
    if (!pane_) return -1;
    return SuiteEntry<TarvNukPaneSuite::SetStyleProc>(GetNukPaneSuite(), TarvNukPaneSuite::kSetStyle)(
        pane_, style, 0, 0);
}

CNukTab::CNukTab(TarvNukTab tab) : CNukPane(TabPane(tab)), tab_(tab) {}

CNukTab CNukTab::create(const CNukTabGroup& group) {
    TarvNukTab tab = nullptr;
    if (SuiteEntry<TarvNukTabSuite::CreateProc>(GetNukTabSuite(), TarvNukTabSuite::kCreate)(
            group.tabGroup(), &tab) != 0 ||
        !tab)
        return CNukTab();
    return CNukTab(tab);
}

namespace G = TarvNukTabGroupSuite;

CNukTabGroup::CNukTabGroup(TarvRtkItem item) : CNukItem(item) {
    group_ = OwnHandle<TarvNukTabGroup, G::TabGroupOfProc>(item_, GetNukTabGroupSuite());
}
CNukTabGroup::CNukTabGroup(TarvNukItem item) : CNukItem(item) {
    group_ = OwnHandle<TarvNukTabGroup, G::TabGroupOfProc>(item_, GetNukTabGroupSuite());
}
int32_t CNukTabGroup::select(TarvNukTab tab) const {
    return SuiteEntry<G::SelectProc>(GetNukTabGroupSuite(), G::kSelect)(group_, tab, 0);
}
int32_t CNukTabGroup::selected(TarvNukTab* tab) const {
    return SuiteEntry<G::GetSelectedProc>(GetNukTabGroupSuite(), G::kGetSelected)(group_, tab);
}

namespace E = TarvNukEventSuite;

int32_t CNukEventInfo::kind() const {
    return NukEventSuiteEntry<E::GetKindProc>(E::kGetKind)(event_);
}
TarvNukItem CNukEventInfo::item() const {
    return NukEventSuiteEntry<E::GetItemProc>(E::kGetItem)(event_);
}
int32_t CNukEventInfo::clientData(void** data) const {
    return NukEventSuiteEntry<E::GetClientDataProc>(E::kGetClientData)(event_, data);
}
int32_t CNukEventInfo::drawingContext(TarvRtkPort* port) const {
    return NukEventSuiteEntry<E::GetDrawingContextProc>(E::kGetDrawingContext)(event_, port);
}
void CNukEventInfo::complete(int32_t goOn) const {
    NukEventSuiteEntry<E::CompleteProc>(E::kComplete)(event_, goOn);
}

namespace {
namespace CB = TarvNukCheckBoxSuite;
} // namespace

CNukCheckBox::CNukCheckBox(TarvRtkItem item) : CNukItem(item) {
    if (item_) NukCheckBoxSuiteEntry<CB::CheckBoxOfProc>(CB::kCheckBoxOf)(item_, &box_);
}

void CNukCheckBox::SetTriStateMode(int32_t flag) const {
    if (box_) NukCheckBoxSuiteEntry<CB::SetTriStateProc>(CB::kSetTriState)(box_, flag);
}

void CNukCheckBox::SetValue(int32_t value) const {
    if (box_) NukCheckBoxSuiteEntry<CB::SetValueProc>(CB::kSetValue)(box_, value);
}

void CNukCheckBox::GetValue(int32_t* value) const {
    if (box_ && value) NukCheckBoxSuiteEntry<CB::GetValueProc>(CB::kGetValue)(box_, value);
}
