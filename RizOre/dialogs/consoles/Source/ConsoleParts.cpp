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
    row.tableProc0(1);
    row.containerProc1(20);
    row.containerProc2(20);
    row.containerProc3(20);
    row.containerProc4(20);
    CWyPlatformPushButtonView close(CreatePushButtonView(row.getHandle(), kClose));
    const CHxText title = StringNamed("IDS_BUTTON_Close");
    int32_t n = 0;
    const char* bytes = title.Text() ? title.GetBytesRef(&n, 4) : nullptr;
    std::string text;
    for (int32_t i = 0; bytes && i < n; ++i)
        if (bytes[i] != '&') text.push_back(bytes[i]);
    const CHxText shown(text.c_str(), 4);
    close.buttonProc0(shown.Text());
}

} // namespace consoles
