// What the dialogs above the layer use of the contact import: the import contacts, the merge
// into the address book with its log, and the dialogs the import asks the user through.
#pragma once
#include "RizOre/CImportContact.h"

#include "CHxText.h"

#include <HxUtil/ConstMem.h>

#include <cstdint>
#include <memory>
#include <vector>

using ImportContacts = std::vector<std::shared_ptr<CImportContact>>;
using ImportLog = std::vector<CHxText>;

class CHxCab;
// A copy of the cabinet's text under the key, as import sources hold their fields; no text when
// the key holds none.
CHxText CabTextCopy(const CHxCab& cab, const char* key);

// Merges one contact.  Every certificate is decoded first: one that does not decode fails the
// contact with IDS_ErrInvalidImportSource and leaves the book as it was.
void ImportContact(CImportContact& contact, ImportLog& log);
// Merges each contact in order, a failing one passed over; shows the log through the import
// log dialog when the user interface is allowed.  The first failure is thrown at the end.
void ImportContactList(const ImportContacts& contacts, bool uiAllowed);

// The dialogs the contact import asks through: the single-contact review, the choice among
// several contacts (leaving only the chosen ones in the list), the contact editor, the
// certificate viewer, the question before trusting a document's certificates and the log.
struct NzbImportDialogs {
    bool (*singleContact)(CImportContact& contact);
    bool (*chooseContacts)(ImportContacts& contacts, bool searchAllowed);
    void (*editContact)(int32_t contactId);
    void (*showCertificate)(const HxUtil::IConstMem& der);
    bool (*confirmTrust)();
    void (*importLog)(const ImportLog& log);
};
// The dialogs in use; Install replaces them (null: recording stand-ins that answer OK, and the
// warning alert with OK and Cancel before a document's certificates are trusted).
const NzbImportDialogs& ImportDialogs();
void InstallNzbImportDialogs(const NzbImportDialogs* dialogs);
