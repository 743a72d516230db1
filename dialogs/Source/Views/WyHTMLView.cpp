// The HTML view wrapper.
#include "CWyViews.h"
#include "WyViewTables.h"

#include <CHxText.h>

using namespace wyviews;

namespace {

constexpr int32_t kUnboundFits = 1;

} // namespace

TarvViewProcs CWyHTMLView::htmlProcs() {
    return Fetch(Slots().html, TarvViewUI::kHTMLProcs);
}

CWyHTMLView::CWyHTMLView() {
    htmlProcs();
}
CWyHTMLView::CWyHTMLView(const CWyHTMLView& other) : CWyBaseView(other) {
    htmlProcs();
}
CWyHTMLView::~CWyHTMLView() = default;

TarvView CWyHTMLView::create(TarvView parent, int32_t a) {
    auto proc = EntryOf<TarvViewHTML::CreateProc>(htmlProcs(), TarvViewHTML::kCreate);
    return proc ? proc(parent, a) : nullptr;
}

int32_t CWyHTMLView::word(unsigned entry, int32_t value, int32_t unbound) {
    return Word(Slots().html, getHandle(), entry, value, unbound);
}

int32_t CWyHTMLView::htmlProc0(int32_t v) {
    return word(0, v);
}
int32_t CWyHTMLView::htmlProc1(int32_t v) {
    return word(1, v);
}
int32_t CWyHTMLView::htmlProc2(int32_t v) {
    return word(2, v);
}
int32_t CWyHTMLView::htmlProc3(TarvText page) {
    auto proc = getHandle() ? EntryOf<TarvViewHTML::SetPageProc>(Slots().html,
                                                                  TarvViewHTML::kSetPage)
                            : nullptr;
    return proc ? proc(getHandle(), page) : 0;
}
int32_t CWyHTMLView::htmlProc5(int32_t v) {
    return word(5, v);
}
int32_t CWyHTMLView::htmlProc6(int32_t v) {
    return word(6, v);
}
int32_t CWyHTMLView::htmlProc7(int32_t v) {
    return word(TarvViewHTML::kFits, v, kUnboundFits);
}
int32_t CWyHTMLView::htmlProc8(int32_t v) {
    return word(8, v);
}

void CWyHTMLView::setPageUTF8(std::string_view page) {
    if (!getHandle()) return;
    {
        CHxText text = FromUtf8(page);
        htmlProc3(text.Text());
    }
    viewProc3(1);
}
