// Push button, static icon and static text wrappers and their callback thunks.
#include "CWyViewClasses.h"
#include "WyViewTables.h"

#include <HostAccess.h>

#include <algorithm>
#include <vector>

using namespace wyviews;

namespace {

// The thunk and client-data entries of one callback slot of a class table.
struct SlotEntries {
    // Indexes into the class's operation table: proc is the entry that installs the thunk, client
    // the one that stores the pointer handed back to it.
    unsigned proc, client;
};
// The position ties three things together: row k belongs to slots_[k] and to kThunks[k] in
// setProc. Reordering one of them alone would send events to the wrong callback.
constexpr SlotEntries kIconSlots[3] = {
    {TarvViewStaticIcon::kSetProc1, TarvViewStaticIcon::kSetClient1},
    {TarvViewStaticIcon::kSetProc2, TarvViewStaticIcon::kSetClient2},
    {TarvViewStaticIcon::kSetProc3, TarvViewStaticIcon::kSetClient3}};
// Ordered like the icon table, for the static text slots.
constexpr SlotEntries kTextSlots[3] = {
    {TarvViewStaticText::kSetProc1, TarvViewStaticText::kSetClient1},
    {TarvViewStaticText::kSetProc2, TarvViewStaticText::kSetClient2},
    {TarvViewStaticText::kSetProc3, TarvViewStaticText::kSetClient3}};

// A view holding a slot's thunk was released: it calls nothing any more.
void SlotViewReleased(void*, TarvView view, void* client) {
    // The client pointer is the slot itself, as registered by WatchView. Dropping the view here
    // keeps RemoveThunks from calling into a view that no longer exists.
    std::vector<TarvView>& views = static_cast<CWyCallbackSlot*>(client)->installedOn;
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

// Remembers a view that holds the slot's thunk until the host releases it.
void WatchView(CWyCallbackSlot& slot, TarvView view) {
    if (!gTarvViewUserInterfaceHFT.hft) return;
    // Each view is registered once per slot, however often a callback is set on it, because
    // RemoveThunks withdraws only one registration per view.
    if (std::find(slot.installedOn.begin(), slot.installedOn.end(), view) != slot.installedOn.end())
        return;
    // The host keeps the slot's address until the notification is withdrawn. The slot is a member
    // of the wrapper, so a wrapper must stay at its address while views are listed.
    HostEntry<TarvViewUI::AttachNotifyProc>(gTarvViewUserInterfaceHFT, TarvViewUI::kAttachNotify)(
        view, TarvViewUI::kReleaseSelector, &SlotViewReleased, &slot);
    slot.installedOn.push_back(view);
}

// Stores proc; on a bound view installs the thunk, then the wrapper as its client data.
void SetSlot(CWyCallbackSlot& slot, TarvViewControlProc proc, TarvViewProcs procs, TarvView view,
             SlotEntries entries, TarvViewControlProc thunk, void* wrapper) {
    // Stored before the view is looked at, so the getter returns it even for an unbound wrapper.
    // Binding a view later does not install the thunk; the callback has to be set again for that.
    slot.proc = proc;
    auto setProc = BoundEntry<TarvViewControl::SetProcProc>(procs, view, entries.proc);
    auto setClient = BoundEntry<TarvViewControl::SetClientProc>(procs, view, entries.client);
    // Both entries are needed or nothing is installed, as a thunk without its client data could
    // not find the wrapper.
    if (!setProc || !setClient) return;
    // The thunk goes in even when proc is null. RunSlot then answers 0, so clearing a callback
    // needs no separate path.
    setProc(view, thunk);
    setClient(view, wrapper);
    WatchView(slot, view);
}

// Takes the slot's thunk and client data out of every live view that holds them.
void RemoveThunks(CWyCallbackSlot& slot, TarvViewProcs procs, SlotEntries entries) {
    // Uses EntryOf, which needs no bound view: the views come from the slot's own list, and the
    // wrapper may be unbound by now.
    auto setProc = EntryOf<TarvViewControl::SetProcProc>(procs, entries.proc);
    auto setClient = EntryOf<TarvViewControl::SetClientProc>(procs, entries.client);
    if (!gTarvViewUserInterfaceHFT.hft) slot.installedOn.clear(); // the views went with the host
    // The list can hold more than the current view. A wrapper moved to another view leaves its
    // thunk in the earlier one, and that has to be removed too.
    for (TarvView view : slot.installedOn) {
        // The notification is withdrawn first. After that SlotViewReleased can no longer be called
        // for this view and change the vector while the loop walks it.
        HostEntry<TarvViewUI::DetachNotifyProc>(gTarvViewUserInterfaceHFT,
                                                TarvViewUI::kDetachNotify)(
            view, TarvViewUI::kReleaseSelector, &SlotViewReleased, &slot);
        if (setProc) setProc(view, nullptr);
        if (setClient) setClient(view, nullptr);
    }
    slot.installedOn.clear();
}

// What a thunk does: the slot as it is now, with the wrapper's view; the host's view is not
// passed on.
int32_t RunSlot(const CWyBaseView* wrapper, const CWyCallbackSlot& slot, int32_t event) {
    // Callback and data are read when the event arrives, so changing either in the slot takes
    // effect without another call to the host. An empty slot answers 0.
    return slot.proc ? slot.proc(wrapper->getHandle(), slot.data, event) : 0;
}

// Shared by button titles and static texts, which differ only in table and entry. Gives 0 when the
// entry cannot be had for the view.
int32_t SetText(TarvViewProcs procs, TarvView view, unsigned entry, TarvText text) {
    auto proc = BoundEntry<TarvViewControl::SetTextProc>(procs, view, entry);
    return proc ? proc(view, text) : 0;
}

} // namespace

// Push buttons.

TarvViewProcs CWyPlatformPushButtonView::buttonProcs() {
    return Fetch(Slots().pushButton, TarvViewUI::kPushButtonProcs);
}

CWyPlatformPushButtonView::CWyPlatformPushButtonView(TarvView view) : CWyBaseView(view) {
    buttonProcs();
}
// The thunk and the wrapper's address must leave the host's views before the object goes, or the
// next button event would reach a destroyed wrapper. If no callback was ever installed, the list
// is empty and no view is touched.
CWyPlatformPushButtonView::~CWyPlatformPushButtonView() {
    RemoveThunks(slot_, Slots().pushButton,
                 {TarvViewPushButton::kSetProc, TarvViewPushButton::kSetClient});
}

// Fetches the table through buttonProcs, so no wrapper has to exist beforehand. The result is a
// bare handle that a wrapper must be given before the other methods apply to it.
TarvView CWyPlatformPushButtonView::create(TarvView parent, int32_t command) {
    return Create<TarvViewPushButton::CreateProc>(buttonProcs(), TarvViewPushButton::kCreate,
                                                  parent, command);
}

// Here the word of the base operation is really a text pointer, so the call goes to the button's
// own title entry instead of the base table.
int32_t CWyPlatformPushButtonView::viewProc29(intptr_t title) {
    return buttonProc0(reinterpret_cast<TarvText>(title));
}
int32_t CWyPlatformPushButtonView::buttonProc0(TarvText title) {
    return SetText(Slots().pushButton, getHandle(), TarvViewPushButton::kSetTitle, title);
}
int32_t CWyPlatformPushButtonView::buttonProc1(int32_t v) {
    return Word(Slots().pushButton, getHandle(), 1, v);
}
// The host never sees proc itself. It gets buttonProcThunk with this wrapper as client data, and
// the thunk calls whatever the slot holds.
void CWyPlatformPushButtonView::setButtonProc(TarvViewControlProc proc) {
    SetSlot(slot_, proc, Slots().pushButton, getHandle(),
            {TarvViewPushButton::kSetProc, TarvViewPushButton::kSetClient}, &buttonProcThunk, this);
}
TarvViewControlProc CWyPlatformPushButtonView::getButtonProc() const {
    return slot_.proc;
}
// Only stored in the slot, so it may be set before or after the callback and is picked up by the
// next event.
void CWyPlatformPushButtonView::setButtonProcData(void* data) {
    slot_.data = data;
}
void* CWyPlatformPushButtonView::getButtonProcData() const {
    return slot_.data;
}
// The client pointer is the wrapper that SetSlot installed, so the cast must match the class
// passed there.
int32_t CWyPlatformPushButtonView::buttonProcThunk(TarvView, void* client, int32_t event) {
    auto* self = static_cast<CWyPlatformPushButtonView*>(client);
    return RunSlot(self, self->slot_, event);
}

// Static icons.

TarvViewProcs CWyStaticIconView::iconProcs() {
    return Fetch(Slots().staticIcon, TarvViewUI::kStaticIconProcs);
}

CWyStaticIconView::CWyStaticIconView() {
    iconProcs();
}
// The base constructor binds the view; the icon table is then fetched so that word and the setters
// find it in the slot.
CWyStaticIconView::CWyStaticIconView(TarvView view) : CWyBaseView(view) {
    iconProcs();
}
// Each of the three slots has its own list of views and its own pair of entries, so each has to be
// cleared separately.
CWyStaticIconView::~CWyStaticIconView() {
    for (int k = 0; k < 3; ++k)
        RemoveThunks(slots_[k], Slots().staticIcon, kIconSlots[k]);
}

TarvView CWyStaticIconView::create(TarvView parent, int32_t a) {
    return Create<TarvViewStaticIcon::CreateProc>(iconProcs(), TarvViewStaticIcon::kCreate, parent,
                                                  a);
}

// Hides the base class's word, so the numbers passed by the iconProc methods index the static icon
// table.
int32_t CWyStaticIconView::word(unsigned entry, int32_t value) {
    return Word(Slots().staticIcon, getHandle(), entry, value);
}
// k must be 0 to 2; it is not checked. There is one thunk per slot because the host hands back
// only the wrapper, and the slot number has to be fixed in the function itself.
void CWyStaticIconView::setProc(int k, TarvViewControlProc proc) {
    static constexpr TarvViewControlProc kThunks[3] = {&iconProcThunk1, &iconProcThunk2,
                                                       &iconProcThunk3};
    SetSlot(slots_[k], proc, Slots().staticIcon, getHandle(), kIconSlots[k], kThunks[k], this);
}

// Has its own entry type because it passes an icon handle instead of a word. Returns 0 if the
// entry cannot be had for the view.
int32_t CWyStaticIconView::iconProc0(TarvRtkIcon icon) {
    auto proc = BoundEntry<TarvViewStaticIcon::SetIconProc>(Slots().staticIcon, getHandle(),
                                                            TarvViewStaticIcon::kSetIcon);
    return proc ? proc(getHandle(), icon) : 0;
}
int32_t CWyStaticIconView::iconProc1(int32_t v) {
    return word(1, v);
}
int32_t CWyStaticIconView::iconProc2(int32_t v) {
    return word(2, v);
}
int32_t CWyStaticIconView::iconProc3(int32_t v) {
    return word(3, v);
}
int32_t CWyStaticIconView::iconProc16(int32_t v) {
    return word(16, v);
}
// The public names count from 1 and the slots from 0, so setIconProc1 works on slot 0 and
// setIconProc3 on slot 2.
void CWyStaticIconView::setIconProc1(TarvViewControlProc proc) {
    setProc(0, proc);
}
TarvViewControlProc CWyStaticIconView::getIconProc1() const {
    return slots_[0].proc;
}
void CWyStaticIconView::setIconProcData1(void* data) {
    slots_[0].data = data;
}
void* CWyStaticIconView::getIconProcData1() const {
    return slots_[0].data;
}
void CWyStaticIconView::setIconProc2(TarvViewControlProc proc) {
    setProc(1, proc);
}
TarvViewControlProc CWyStaticIconView::getIconProc2() const {
    return slots_[1].proc;
}
void CWyStaticIconView::setIconProcData2(void* data) {
    slots_[1].data = data;
}
void* CWyStaticIconView::getIconProcData2() const {
    return slots_[1].data;
}
void CWyStaticIconView::setIconProc3(TarvViewControlProc proc) {
    setProc(2, proc);
}
TarvViewControlProc CWyStaticIconView::getIconProc3() const {
    return slots_[2].proc;
}
void CWyStaticIconView::setIconProcData3(void* data) {
    slots_[2].data = data;
}
void* CWyStaticIconView::getIconProcData3() const {
    return slots_[2].data;
}
// Each thunk differs only in the slot it reads. The host's view is ignored, since RunSlot passes
// the wrapper's own handle.
int32_t CWyStaticIconView::iconProcThunk1(TarvView, void* client, int32_t event) {
    auto* self = static_cast<CWyStaticIconView*>(client);
    return RunSlot(self, self->slots_[0], event);
}
int32_t CWyStaticIconView::iconProcThunk2(TarvView, void* client, int32_t event) {
    auto* self = static_cast<CWyStaticIconView*>(client);
    return RunSlot(self, self->slots_[1], event);
}
int32_t CWyStaticIconView::iconProcThunk3(TarvView, void* client, int32_t event) {
    auto* self = static_cast<CWyStaticIconView*>(client);
    return RunSlot(self, self->slots_[2], event);
}

// Static texts.

TarvViewProcs CWyStaticTextView::textProcs() {
    return Fetch(Slots().staticText, TarvViewUI::kStaticTextProcs);
}

CWyStaticTextView::CWyStaticTextView() {
    textProcs();
}
CWyStaticTextView::CWyStaticTextView(TarvView view) : CWyBaseView(view) {
    textProcs();
}
// As with the icons, all three slots must be cleared while the wrapper still exists, because the
// host holds its address as client data and the slots' addresses for the release notices.
CWyStaticTextView::~CWyStaticTextView() {
    for (int k = 0; k < 3; ++k)
        RemoveThunks(slots_[k], Slots().staticText, kTextSlots[k]);
}

// Returns the new handle without binding it; pass it to a wrapper's constructor or attachHandle.
TarvView CWyStaticTextView::create(TarvView parent, int32_t a) {
    return Create<TarvViewStaticText::CreateProc>(textProcs(), TarvViewStaticText::kCreate, parent,
                                                  a);
}

// Indexes the static text table, not the base table that the inherited viewProc methods use.
int32_t CWyStaticTextView::word(unsigned entry, int32_t value) {
    return Word(Slots().staticText, getHandle(), entry, value);
}
// The same scheme as for icons: k, from 0 to 2, picks the slot, its two entries and its thunk
// together.
void CWyStaticTextView::setProc(int k, TarvViewControlProc proc) {
    static constexpr TarvViewControlProc kThunks[3] = {&textProcThunk1, &textProcThunk2,
                                                       &textProcThunk3};
    SetSlot(slots_[k], proc, Slots().staticText, getHandle(), kTextSlots[k], kThunks[k], this);
}

// Reads the pointer-sized argument as text, as the push button does, so the pointer reaches
// textProc0 at full width.
int32_t CWyStaticTextView::viewProc29(intptr_t text) {
    return textProc0(reinterpret_cast<TarvText>(text));
}
int32_t CWyStaticTextView::textProc0(TarvText text) {
    return SetText(Slots().staticText, getHandle(), TarvViewStaticText::kSetText, text);
}
int32_t CWyStaticTextView::textProc1(int32_t v) {
    return word(1, v);
}
int32_t CWyStaticTextView::textProc2(int32_t v) {
    return word(2, v);
}
int32_t CWyStaticTextView::textProc15(int32_t v) {
    return word(15, v);
}
int32_t CWyStaticTextView::textProc17(int32_t v) {
    return word(17, v);
}
// Index 0 pairs this setter with getTextProc1, the data accessors numbered 1 and textProcThunk1.
// Keep all of them on the same slot.
void CWyStaticTextView::setTextProc1(TarvViewControlProc proc) {
    setProc(0, proc);
}
TarvViewControlProc CWyStaticTextView::getTextProc1() const {
    return slots_[0].proc;
}
void CWyStaticTextView::setTextProcData1(void* data) {
    slots_[0].data = data;
}
void* CWyStaticTextView::getTextProcData1() const {
    return slots_[0].data;
}
void CWyStaticTextView::setTextProc2(TarvViewControlProc proc) {
    setProc(1, proc);
}
TarvViewControlProc CWyStaticTextView::getTextProc2() const {
    return slots_[1].proc;
}
void CWyStaticTextView::setTextProcData2(void* data) {
    slots_[1].data = data;
}
void* CWyStaticTextView::getTextProcData2() const {
    return slots_[1].data;
}
void CWyStaticTextView::setTextProc3(TarvViewControlProc proc) {
    setProc(2, proc);
}
TarvViewControlProc CWyStaticTextView::getTextProc3() const {
    return slots_[2].proc;
}
void CWyStaticTextView::setTextProcData3(void* data) {
    slots_[2].data = data;
}
void* CWyStaticTextView::getTextProcData3() const {
    return slots_[2].data;
}
// Recovers the wrapper from the client data and runs slot 0 with the callback and data it holds at
// that moment.
int32_t CWyStaticTextView::textProcThunk1(TarvView, void* client, int32_t event) {
    auto* self = static_cast<CWyStaticTextView*>(client);
    return RunSlot(self, self->slots_[0], event);
}
int32_t CWyStaticTextView::textProcThunk2(TarvView, void* client, int32_t event) {
    auto* self = static_cast<CWyStaticTextView*>(client);
    return RunSlot(self, self->slots_[1], event);
}
int32_t CWyStaticTextView::textProcThunk3(TarvView, void* client, int32_t event) {
    auto* self = static_cast<CWyStaticTextView*>(client);
    return RunSlot(self, self->slots_[2], event);
}
