// The note alerts of a UI context: over its window, with its title when it has one.
#include <RizOreDialogs/UIContext.h>

#include "AlertRecord.h"
#include "StringTable.h"

namespace {

constexpr int32_t kNoteIcon = 2;

// A note alert over the context's window, with the context's title when it has one; the
// message is set by the caller.
template <class SetMessage> void ShowNote(const CUIContext& context, SetMessage setMessage) {
    CAlertRecord alert;
    AlertInit(alert);
    AlertSetIcon(alert, kNoteIcon);
    if (!context.title.IsEmpty()) {
        CHxText title(context.title);
        AlertSetTitle(alert, title.Handover(), true);
    }
    setMessage(alert);
    AlertUseButton(alert, 1);
    try {
        AlertShow(alert, context.parent);
    } catch (...) {
        AlertRelease(alert);
        throw;
    }
    AlertRelease(alert);
}

} // namespace

void ShowNoteAlert(const CUIContext& context, const char* messageKey) {
    ShowNote(context, [&](CAlertRecord& alert) {
        AlertSetMessageFromID(alert, StringTableNumber(messageKey));
    });
}

void ShowNoteAlertText(const CUIContext& context, const std::string& message) {
    ShowNote(context, [&](CAlertRecord& alert) {
        CHxText text(message.c_str(), TextEncoding::PDFText);
        AlertSetMessage(alert, text.Handover(), true);
    });
}
