// Texts of list entries, hierarchical list entries, items and dialogs as host texts, and the
// root of a second-toolkit item tree.
#include "RtkLists.h"
#include "RtkUtils.h"

#include "CHxText.h"

#include <TarvDialogRtk.h>

namespace {

namespace E = TarvRtkEntrySuite;
namespace I = TarvRtkItemSuite;
constexpr int16_t kMachineUTF16 = 1; // host text form: UTF-16 in the machine's byte order

// Fills text (emptied first) from the handle's units as the toolkit hands them out.
template <class H, class LengthF, class GetF>
void ReadInto(H handle, LengthF length, GetF get, TarvText text) {
    if (!text) return;
    // In place: the caller keeps its handle.
    CHxText held = CHxText::Borrow(text);
    held.MakeEmpty();
    std::u16string units = ReadRtkUnits(handle, length, get);
    if (!units.empty()) {
        CHxText read(reinterpret_cast<const uint16_t*>(units.c_str()), 0, kMachineUTF16);
        held.Append(read.Text());
    }
}

void ItemInto(TarvRtkItem item, TarvText text) {
    ReadInto(item, SuiteEntry<I::GetTextLengthProc>(GetRtkItemSuite(), I::kGetTextLength),
             SuiteEntry<I::GetTextProc>(GetRtkItemSuite(), I::kGetText), text);
}

void EntryInto(TarvRtkEntry entry, TarvText text) {
    ReadInto(entry, SuiteEntry<E::GetTextLengthProc>(GetRtkEntrySuite(), E::kGetTextLength),
             SuiteEntry<E::GetTextProc>(GetRtkEntrySuite(), E::kGetText), text);
}

// A new host text the caller owns, filled by fill.
template <class H, class FillF> TarvText NewTextFrom(H handle, FillF fill) {
    CHxText made;
    made.EnsureText();
    fill(handle, made.Text());
    TarvText out = made.Handover();
    return out;
}

} // namespace

void SetRtkEntryText(TarvRtkEntry entry, TarvText text) {
    if (!entry) return;
    std::u16string u = UnitsOfText(text);
    SuiteEntry<E::SetTextProc>(GetRtkEntrySuite(),
                               E::kSetText)(entry, reinterpret_cast<const uint16_t*>(u.c_str()));
}

void SetRtkListEntryText(TarvRtkListEntry entry, TarvText text) {
    if (!entry) return;
    std::u16string u = UnitsOfText(text);
    SuiteEntry<TarvRtkListEntrySuite::SetTextProc>(GetRtkListEntrySuite(),
                                                   TarvRtkListEntrySuite::kSetText)(
        entry, reinterpret_cast<const uint16_t*>(u.c_str()));
}

void GetRtkItemText(TarvRtkItem item, TarvText text) {
    ItemInto(item, text);
}

TarvText NewTextFromRtkItem(TarvRtkItem item) {
    return NewTextFrom(item, &ItemInto);
}

void GetRtkEntryText(TarvRtkEntry entry, TarvText text) {
    EntryInto(entry, text);
}

TarvText NewTextFromRtkEntry(TarvRtkEntry entry) {
    return NewTextFrom(entry, &EntryInto);
}

void SetRtkDialogTextFromResource(TarvRtkDialog dialog, int32_t stringID) {
    if (!dialog) return;
    CHxText t(static_cast<uint16_t>(stringID));
    SetRtkDialogText(dialog, t.Text());
}

void GetSelectedRtkItemText(TarvRtkItem item, TarvText text) {
    if (!item) return;
    if (TarvRtkEntry entry = GetSelectedRtkEntry(item))
        GetRtkEntryText(entry, text);
    else if (GetRtkListKind(item) == kRtkTextEditPopup)
        GetRtkItemText(item, text);
}

TarvNukItem GetRootNukItem(TarvNukItem item) {
    auto parent = SuiteEntry<TarvNukItemSuite::GetParentProc>(GetNukItemSuite(),
                                                              TarvNukItemSuite::kGetParent);
    if (!item) return nullptr;
    while (TarvNukItem up = parent(item))
        item = up;
    return item;
}
