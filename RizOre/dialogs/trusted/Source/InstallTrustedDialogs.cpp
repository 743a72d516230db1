// Puts the trusted-identity dialogs in place: the manager behind the menu item, the dialogs
// the contact import asks through, and the certificate viewer's contact import.
#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "TrustedCommon.h"

#include "ErrorReport.h"
#include "FDFImportDialog.h"
#include "SubPluginsHooks.h"

#include <RizOreDialogs/CertViewing.h>

namespace {

void RunManager() {
    RunAddressBookDialog();
}

const NzbImportDialogs& Landed() {
    static const NzbImportDialogs landed = ImportDialogs();
    return landed;
}

bool SingleContact(CImportContact& contact) {
    return RunImportSingleContactDialog(CUIContext(), contact,
                                        trusted::StringNumber("IDS_IMPORT_SINGLE_TITLE"), true,
                                        true, true) == 1;
}

bool Choose(ImportContacts& contacts, bool searchAllowed) {
    return ChooseContacts(contacts, trusted::Named("IDS_CHOOSE_CONTACTS_TITLE"),
                          trusted::Named("IDS_CHOOSE_CONTACTS_NOTE"), searchAllowed);
}

void Edit(int32_t contactId) {
    trusted::BookHold hold;
    if (!hold.book) return;
    std::unique_ptr<CQvkAddressBook::ABE> entry = hold.book->GetEntry(contactId);
    if (entry) EditContact(*hold.book, *entry);
}

void Show(const HxUtil::IConstMem& der) {
    ShowDialogCertificate(CUIContext(), HxCrypt::CCert(HxUtil::CMemBlob(der.Data(), der.Size())));
}

bool Confirm() {
    return Landed().confirmTrust();
}

// The import log as it stands today: one alert of the lines.
void Log(const ImportLog& log) {
    PresentFDFImportLog(true, log);
}

} // namespace

void InstallTrustedIdentityDialogs() {
    Landed();
    static const NzbImportDialogs dialogs{&SingleContact, &Choose, &Edit, &Show, &Confirm, &Log};
    InstallNzbImportDialogs(&dialogs);
    SetTrustedIdentityManagerRunner(&RunManager);
}
