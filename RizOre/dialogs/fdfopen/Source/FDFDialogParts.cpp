#include "FDFDialogParts.h"

#include "HostAccess.h"
#include "RtkTextFit.h"

namespace fdfdialogs {

CHxText ItemText(TarvRtkItem item) {
    if (!item) return CHxText();
    CHxText text = CHxText::Adopt(NewTextFromRtkItem(item));
    if (!text.Text()) return CHxText();
    return text;
}

void SetTextAndFit(TarvRtkItem item, const CHxText& text) {
    if (item && text.Text()) SetRtkItemTextAndFit(item, text.Text(), {}, true, true);
}

bool HasSendMail() {
    return gSendMailHFT.hft != nullptr;
}

} // namespace fdfdialogs
