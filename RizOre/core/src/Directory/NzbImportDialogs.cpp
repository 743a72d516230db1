/*
 * Sends the import's questions to the user through one shared table of function pointers, which
 * starts out as the recording set. A recording function appends a line to a shared list and, where
 * an answer is due, accepts. The trust question is different: even in the recording set it shows a
 * real alert.
 */
#include "NzbImportDialogs.h"
#include "NzbBook.h"

#include "AlertRecord.h"
#include "StringTable.h"

namespace {

std::vector<std::string> gCalls;

bool RecordSingle(CImportContact& contact) {
    gCalls.push_back("single " + NzbUtf8(*contact.GetName()));
    return true;
}
bool RecordChoose(ImportContacts& contacts, bool searchAllowed) {
    gCalls.push_back("choose " + std::to_string(contacts.size()) + " search " +
                     (searchAllowed ? "1" : "0"));
    return true;
}
void RecordEdit(int32_t id) {
    gCalls.push_back("edit " + std::to_string(id));
}
void RecordShow(const HxUtil::IConstMem& der) {
    gCalls.push_back("show " + std::to_string(der.Size()));
}
// The warning before a document's certificates are trusted: OK goes on.
bool ConfirmTrustingDocumentCerts() {
    CAlertRecord alert;
    AlertInit(alert);
    AlertSetIcon(alert, 2);
    AlertSetTitleFromID(alert, StringTableNumber("IDS_RizOreAlertTitle"));
    AlertSetMessageFromID(alert, StringTableNumber("IDS_WarningTrustingDocumentCerts"));
    AlertUseButton(alert, 1);
    AlertUseButton(alert, 2);
    // Only button 1 counts as consent; on false the data import returns 0 before anything is
    // merged.
    return AlertShowAndRelease(alert, nullptr) == 1;
}
// A log of the lines "a" and "b" is recorded as "log | a | b", an empty one as "log".
void RecordLog(const ImportLog& log) {
    std::string text = "log";
    for (const CHxText& line : log)
        text += " | " + NzbUtf8(line);
    gCalls.push_back(text);
}

const NzbImportDialogs kRecording{&RecordSingle, &RecordChoose, &RecordEdit,
                                  &RecordShow,   &ConfirmTrustingDocumentCerts, &RecordLog};
NzbImportDialogs gDialogs = kRecording;

} // namespace

const NzbImportDialogs& ImportDialogs() {
    return gDialogs;
}

void InstallNzbImportDialogs(const NzbImportDialogs* dialogs) {
    // The table is copied, so the caller's may go away, but its functions must stay callable: the
    // forwarders below call them without a null check. Null brings the recording set back.
    gDialogs = dialogs ? *dialogs : kRecording;
}

std::vector<std::string>& NzbImportDialogCalls() {
    return gCalls;
}

bool RunImportSingleContactDialog(CImportContact& contact) {
    return gDialogs.singleContact(contact);
}
bool ChooseContacts(ImportContacts& contacts, bool searchAllowed) {
    return gDialogs.chooseContacts(contacts, searchAllowed);
}
void EditContact(int32_t contactId) {
    gDialogs.editContact(contactId);
}
void RunFDFImportLog(const ImportLog& log) {
    gDialogs.importLog(log);
}
