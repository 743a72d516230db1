#include "ConsoleParts.h"

#include "CWyDialogView.h"
#include "CWyViewClasses.h"

#include <StringTable.h>

#include <string>

namespace consoles {

CHxText StringNamed(const char* name) {
    const int32_t number = StringTableNumber(name);
    return number >= 0 ? CHxText(static_cast<uint16_t>(number)) : CHxText();
}

void AddCloseRow(TarvView table) {
    CWyTableContainerView row(CWyTableContainerView::create1(table, 0, 0));
    row.containerProc18(1);
    row.tableProc0(1);
    row.containerProc15(1);
    row.containerProc1(20);
    row.containerProc3(20);
    row.containerProc4(20);
    row.containerProc2(20);
    row.containerProc6(1);
    CWyPlatformPushButtonView close(CreatePushButtonView(row.getHandle(), kClose));
    const CHxText title = StringNamed("IDS_BUTTON_Close");
    int32_t n = 0;
    const char* bytes = title.Text() ? title.GetBytesRef(&n, TextEncoding::Viewer8Bit) : nullptr;
    std::string text;
    for (int32_t i = 0; bytes && i < n; ++i)
        if (bytes[i] != '&') text.push_back(bytes[i]);
    const CHxText shown(text.c_str(), TextEncoding::Viewer8Bit);
    close.buttonProc0(shown.Text());
}

void PlaceTree(CWySplitterView& splitter, CWyTreeViewClass& tree, bool rtl) {
    tree.attachHandle(CreateTreeView(splitter.getHandle()));
    if (rtl)
        splitter.splitterProc3(tree.getHandle());
    else
        splitter.splitterProc2(tree.getHandle());
}

void InstallTreeProcs(CWyTreeViewClass& tree, void* client, TarvTreeLabelProc label,
                      TarvTreeChosenProc chosen) {
    tree.treeProc88(client);
    tree.treeProc34(label);
    tree.treeProc42(chosen);
    tree.treeProc91(0);
}

void PlaceContentPanes(CWySplitterView& splitter, CWyFlipContainerView& top,
                       CWyFlipContainerView& bottom, bool rtl, CWyHTMLView* summary) {
    top.attachHandle(CreateFlipContainerView(splitter.getHandle()));
    top.containerProc6(3);
    top.containerProc7(3);
    CWyScrollView scroll(CreateScrollView(splitter.getHandle()));
    bottom.attachHandle(CreateFlipContainerView(scroll.getHandle()));
    bottom.viewProc13(1, 1);
    scroll.scrollProc2(bottom.getHandle());
    bottom.containerProc6(3);
    bottom.containerProc7(3);
    if (summary) summary->attachHandle(CWyHTMLView::create(bottom.getHandle(), 0));
    if (rtl) {
        splitter.splitterProc4(top.getHandle());
        splitter.splitterProc6(scroll.getHandle());
    } else {
        splitter.splitterProc5(top.getHandle());
        splitter.splitterProc7(scroll.getHandle());
    }
    top.viewProc3(1);
    bottom.viewProc3(1);
}

} // namespace consoles
