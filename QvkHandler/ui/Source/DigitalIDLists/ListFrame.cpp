#include "ListFrame.h"

#include "CUtil.h"
#include "StringTable.h"
#include "UiTexts.h"

#include "CWyDoc.h"

#include <algorithm>

namespace QvkHandler::lists {

namespace {

std::vector<const void*>& Live() {
    static std::vector<const void*> live;
    return live;
}

} // namespace

void Register(const void* list) {
    Live().push_back(list);
}

void Unregister(const void* list) {
    auto& live = Live();
    live.erase(std::remove(live.begin(), live.end(), list), live.end());
}

bool IsLive(const void* list) {
    return list && std::find(Live().begin(), Live().end(), list) != Live().end();
}

CHxText Str(const char* key) {
    const int32_t number = StringTableNumber(key);
    return number >= 0 ? CHxText(static_cast<uint16_t>(number)) : CHxText();
}

void FillCell(TarvText cell, const std::string& utf8) {
    if (!cell) return;
    CHxText text = CHxText::Borrow(cell);
    text.MakeEmpty();
    if (!utf8.empty()) {
        const CHxText value = FromUtf8(utf8);
        text.Append(value.Text());
    }
}

void Busy(const std::function<void()>& body) {
    CWyCursor cursor; // busy until it goes
    body();
}

std::string NotePage(const char* key) {
    std::string page = IsRightToLeftUI() ? "<html dir=RTL>" : "<html>";
    page += "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\">"
            "</head><body>";
    page += uitext::Str(key);
    page += "</body></html>";
    return page;
}

ListFrame::ListFrame(CWyBaseView& listPane, CWyBaseView& detailsPane, const char* toolBarName)
    : detailsParent(detailsPane), barName_(toolBarName) {
    container.attachHandle(CWyTableContainerView::create1(listPane.getHandle(), 0, 0));
    container.containerProc6(3);
    container.containerProc7(3);
    container.containerProc18(1);
    container.containerProc19(1);
    toolBarView.attachHandle(CWyToolBarView::create(container.getHandle(), Bar()));
    list.attachHandle(CWyListBoxView::create(container.getHandle(), 0, 0));
}

ListFrame::~ListFrame() {
    // The host keeps the views: they must not call back into a list that is gone.
    Quietly([&] {
        list.listProc7(nullptr, nullptr);
        list.listProc8(nullptr, nullptr);
        list.listProc9(nullptr, nullptr);
        list.listProc10(nullptr, nullptr);
        container.viewProc3(0);
        details.viewProc3(0);
    });
}

TarvToolBar ListFrame::Bar() const {
    return WyToolBar::ByName(barName_);
}

TarvToolButton ListFrame::Bind(const ButtonSpec& spec, TarvToolButtonExecuteProc execute,
                               TarvToolButtonEnabledProc enabled, void* client) const {
    const TarvToolButton button =
        WyToolBar::EnsureButton(Bar(), spec.name, Str(spec.label).Text(), spec.icon);
    WyToolBar::SetProcs(button, execute, enabled, client);
    return button;
}

std::vector<TarvListRow> ListFrame::Selection() {
    TarvListRow* selected = nullptr;
    const int32_t count = list.listProc5(&selected);
    std::vector<TarvListRow> rows;
    for (int32_t i = 0; i < count && selected; ++i)
        rows.push_back(selected[i]);
    freeViewMemory(selected);
    return rows;
}

TarvListRow ListFrame::FirstSelected() {
    const std::vector<TarvListRow> rows = Selection();
    return rows.empty() ? nullptr : rows.front();
}

TarvListRow ListFrame::AppendRow() {
    const TarvListRow row = list.listProc3();
    if (SelectionCount() == 0) list.listProc6(row);
    return row;
}

void ListFrame::ShowNote(const std::string& page) {
    if (!details.isBound()) details.attachHandle(CWyHTMLView::create(detailsParent.getHandle(), 0));
    if (!noteSet_) {
        details.setPageUTF8(page);
        noteSet_ = true;
    }
    WyShowView(details.getHandle());
}

void ListFrame::ShowPage(const std::string& page) {
    if (!details.isBound()) details.attachHandle(CWyHTMLView::create(detailsParent.getHandle(), 0));
    details.setPageUTF8(page);
    noteSet_ = false;
    WyShowView(details.getHandle());
}

void ListFrame::ShowContainer() {
    WyShowView(container.getHandle());
}

void ListFrame::RedrawBar() const {
    WyToolBar::Redraw(Bar());
}

} // namespace QvkHandler::lists
