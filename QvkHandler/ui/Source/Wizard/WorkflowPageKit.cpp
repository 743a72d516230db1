#include "WorkflowPageKit.h"

#include "AlertRecord.h"
#include "StringTable.h"

#include <QvkHandler/Workflows.h>

#include <TarvDialogRtk.h>

namespace wizardpages {

namespace E = TarvRtkEntrySuite;

void SetEntryData(TarvRtkEntry entry, int32_t data) {
    if (entry)
        SuiteEntry<E::SetUserDataProc>(GetRtkEntrySuite(), E::kSetUserData)(
            entry, reinterpret_cast<void*>(static_cast<intptr_t>(data)));
}

int32_t SelectedEntryData(TarvRtkItem list, int32_t def) {
    TarvRtkEntry e = GetSelectedRtkEntry(list);
    if (!e) return def;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(
        SuiteEntry<E::GetUserDataProc>(GetRtkEntrySuite(), E::kGetUserData)(e)));
}

void Alert(const char* messageKey) {
    ShowNoteAlert(QvkHandler::QvkHandlerWorkflows_UIContextNoView(), messageKey);
}

bool Refuse(const char* messageKey) {
    Alert(messageKey);
    return false;
}

void AlertText(const CHxText& message) {
    ShowNoteAlertText(QvkHandler::QvkHandlerWorkflows_UIContextNoView(), qvkui::Utf8Of(message));
}

int32_t Ask(const char* titleKey, std::initializer_list<const char*> messageKeys, int32_t icon,
            const char* yesKey, const char* noKey) {
    CHxText message("", TextEncoding::PDFText);
    for (const char* key : messageKeys)
        message.Append(qvkui::BundleText(key).Text());
    CAlertRecord a;
    CAlertScope scope(a);
    AlertSetIcon(a, icon);
    if (titleKey) AlertSetTitleFromID(a, StringTableNumber(titleKey));
    AlertSetMessage(a, message.Text(), false);
    AlertSetButtonLabelFromID(a, 1, StringTableNumber(yesKey));
    if (noKey) AlertSetButtonLabelFromID(a, 2, StringTableNumber(noKey));
    return AlertShow(a, nullptr);
}

} // namespace wizardpages
