// Pop-up lists and texts of the signing dialogs' items.
#include "PopupItems.h"

#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "RtkRefs.h"
#include "RtkUtils.h"

#include <TarvUiViewer.h>

#include <string>

// Reads and changes the entries of the host's pop-up lists and fetches the texts of dialog items.
// The functions keep no state of their own: each one reaches the list through the item it is
// given. An index of -1 stands for no entry, and PopupEntryData accepts it, so PopupIndex's result
// can be passed straight on.
int32_t PopupIndex(TarvRtkItem popup) {
    if (!popup) return -1;
    CRtkListRef list = CRtkItemRef(popup).GetList();
    if (!list) return -1;
    CRtkEntryRef shown = list.GetActive();
    if (!shown.Get()) shown = list.GetSelected(0);
    return shown.Get() ? shown.GetIndex() : -1;
}

int32_t PopupCount(TarvRtkItem popup) {
    if (!popup) return 0;
    CRtkListRef list = CRtkItemRef(popup).GetList();
    return list.Get() ? list.Count() : 0;
}

void SelectPopupEntry(TarvRtkItem popup, int32_t index) {
    if (!popup) return;
    CRtkListRef list = CRtkItemRef(popup).GetList();
    // Every entry is visited so that an earlier selection is taken back. An index without an
    // entry, such as -1, leaves nothing selected and the active entry as it was.
    for (int32_t i = 0, n = list.Count(); i < n; ++i)
        list.GetEntry(i).Select(i == index ? 1 : 0);
    if (CRtkEntryRef e = list.GetEntry(index); e.Get()) e.SetActive(1);
}

void ClearPopup(TarvRtkItem popup) {
    if (!popup) return;
    CRtkListRef list = CRtkItemRef(popup).GetList();
    // Removal runs from the last entry down, so the remaining indexes stay valid.
    for (int32_t n = list.Count(); n > 0; --n)
        list.Remove(n - 1);
}

// The data is kept as a bare pointer, so what it points to has to outlive the entry. Unlike its
// neighbours this function has no test for a null item.
int32_t AppendPopupEntry(TarvRtkItem popup, TarvText text, void* data) {
    CRtkListRef list = CRtkItemRef(popup).GetList();
    CRtkEntryRef e = list.Insert(-1);
    SetRtkEntryText(e.Get(), text);
    e.SetUserData(data);
    return e.GetIndex();
}

void* PopupEntryData(TarvRtkItem popup, int32_t index) {
    if (!popup || index < 0) return nullptr;
    CRtkEntryRef e = CRtkItemRef(popup).GetList().GetEntry(index);
    return e.Get() ? e.GetUserData() : nullptr;
}

CHxText ItemTextOf(TarvRtkItem item) {
    CHxText text;
    if (!item) return text;
    text.EnsureText();
    // A text-edit pop-up holds what was typed or chosen; another pop-up its chosen entry.
    const std::string type = CRtkItemRef(item).GetTypeName();
    const bool editable = type == TarvItemType::kTextEditPopup ||
                          type == TarvItemType::kTextEditScrollingPopup;
    if (CRtkItemRef(item).GetList().Get() && !editable)
        GetSelectedRtkItemText(item, text.Text());
    else
        GetRtkItemText(item, text.Text());
    return text;
}

CHxText TrimmedTextOf(TarvRtkItem item) {
    CHxText text = ItemTextOf(item);
    text.Trim(false);
    // Trimming can leave no text at all; an empty one takes its place, so callers get a text they
    // can pass on.
    if (!text.Text()) text = CHxText("", TextEncoding::PDFText);
    return text;
}

void ShowHelpTopic(const char* topic, const char* source) {
    try {
        HX_HOST_CALL(source, HostEntry<TarvUiView::ShowHelpProc>(gTarvViewHFT,
                                                                  TarvUiView::kShowHelp)(0, topic));
    } catch (...) {
        CQvkError::Report(__LINE__, source);
    }
}
