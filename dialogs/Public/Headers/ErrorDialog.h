// The error dialog: an alert icon, a message made from the first links of an exception
// chain, and a Details button that folds and unfolds a tab group with the whole chain.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "ErrorCab.h"
#include "IconDrawer.h"
#include "RtkDialog.h"

#include <TarvCabHFT.h>
#include <TarvDialogNuk.h>

#include <memory>
#include <string>
#include <vector>

class BetterErrorDialog : public CTarvRtkDialog {
public:
    // errors: one error cabinet per error under "0", "1", ... (copied).  An empty message is
    // built from the first error's first two links when buildMessage is set.
    BetterErrorDialog(const CHxCab& errors, TarvText message, bool buildMessage);
    ~BetterErrorDialog() override;

    void CreateItems() override;
    bool Validate() override { return true; }
    void DestroyItems() override;

    // Folds or unfolds the details.
    void Toggle();
    int32_t FoldDistance() const { return fold_; }
    // The message as shown.
    const CHxText& Message() const { return message_; }

    // The layout text: full (icon, message, Details, tabs, OK) or short (message, tabs, OK).
    static const char* LayoutText(bool full);
    // Runs the dialog in one of the layouts; answers the dialog's result.
    int32_t Run(bool full);

private:
    static void OnDetails(TarvNukEvent event);

    CHxText title_;
    CHxText message_;
    bool build_;
    CHxCab errors_;
    std::vector<std::pair<TarvNukItem, TarvNukRegistration>> handlers_;
    std::unique_ptr<CRtkIconDrawer> icon_;
    int32_t fold_ = 0;
};

// Fills a dialog's tab group with two panes: the chains as a tree ("ExTr") and as text
// ("ExTx").  The dialog must run as a converted dialog.
void FillErrorTabs(TarvRtkDialog dialog, int32_t tabGroupID, const CHxCab& errors);

// The error dialog's two panes over a dialog's tab group, for plain messages: one list entry
// per text ("MsLs", each on one line) and all the texts, in order, as read-only text ("MsTx").
void ShowMessageList(TarvRtkDialog dialog, int32_t tabGroupID,
                     const std::vector<std::u16string>& texts);

namespace errdlg_detail {
inline const HxUtil::CErr& ErrorOf(const HxUtil::CErr& e) {
    return e;
}
inline const HxUtil::CErr& ErrorOf(const HxUtil::CErr* e) {
    return *e;
}
} // namespace errdlg_detail

// FillErrorTabs over the errors of a list (elements HxUtil::CErr or pointers to them), one
// error cabinet per element in list order.
template <class It>
void FillErrorTabsFromList(TarvRtkDialog dialog, int32_t tabGroupID, It begin, It end) {
    CHxCab errors;
    int32_t index = 0;
    for (It it = begin; it != end; ++it)
        PutErrorCab(errors, index++, errdlg_detail::ErrorOf(*it));
    FillErrorTabs(dialog, tabGroupID, errors);
}

// The error reporter's presenter (SetErrorDialogPresenter): runs BetterErrorDialog over the
// errors cabinet, which it takes over, in the full layout (one error, its first links as the
// message) or the short one.  Failures leave as exceptions, for the reporter's fallback.
void PresentErrorDialog(TarvCab errors, bool fullLayout, void* wyDoc);

// Shows plain texts in the error dialog, one error per text: the first text is the message and
// Details lists them all when there are several.  Returns when the user closes the dialog.
void BetterErrorDialog_ShowTexts(const CHxText* first, const CHxText* last, uint32_t flags);
