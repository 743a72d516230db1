// What the FDF and request dialogs share: string resources by name, item states, texts of
// items, and the modal run from a resource.
#pragma once
#include "CHxText.h"
#include "CResContext.h"
#include "HostFrame.h"
#include "RtkDialog.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <RizOreDialogs/DialogSuiteCalls.h>

#include <cstdint>

namespace fdfdialogs {

constexpr int32_t kOK = 1, kCancel = 2, kClick = 5;

inline int32_t Id(const char* name) {
    const int32_t n = StringTableNumber(name);
    return n < 0 ? 0 : n;
}
inline CHxText Str(const char* name) {
    return CHxText(static_cast<uint16_t>(Id(name)));
}
inline bool Blank(const CHxText& t) {
    return !t.Text() || t.IsEmpty();
}
inline bool IsOn(TarvRtkItem item) {
    return item && RtkItemSuite_Entry93(&item);
}
inline void SetOn(TarvRtkItem item, bool on) {
    if (item) RtkItemSuite_Entry92(&item, on);
}
inline void SetText(TarvRtkItem item, const CHxText& text) {
    if (item && text.Text()) SetRtkItemText(item, text.Text());
}
// The item's text as a new text (empty when the item has none).
CHxText ItemText(TarvRtkItem item);
// Sets the text and fits the item to it; the dialog keeps its size.
void SetTextAndFit(TarvRtkItem item, const CHxText& text);
// Whether the host's mail table is there.
bool HasSendMail();

// Runs the dialog modally under the plug-in's resources: the item that ended it.
template <class D>
int32_t RunFromResource(D& dialog, const char* name, int32_t resource, const char* source) {
    StRtkResourceContext resources;
    return HX_HOST_CALL(source,
                        dialog.RunModal(false, DialogPluginRef(), nullptr, name, resource, 0, 0));
}

} // namespace fdfdialogs
