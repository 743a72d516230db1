// The dialogs in which the user keeps the trusted identities: the manager of the address book
// (contacts, groups, certificates), the contact and group editors with their entry selector,
// the trust dialog of one certificate (trust and policy tabs) and the choice of contacts to
// import.  Each runs modally and reports its own failures.
#pragma once
#include <RizOreDialogs/UIContext.h>
#include <RizOre/AddressBook/CQvkAddressBook.h>
#include <RizOre/State/CDirectoryManager.h>
#include <RizOre/Directory/ContactImport.h>

#include "CHxCab.h"
#include "CHxText.h"

#include <HxCrypt/Certificates/Cert.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The manager over the layer's address book (menu item "RIZORE:AddressBook"); without a book
// it says another window holds the settings.  The modal result, 0 when it did not run.
int32_t RunAddressBookDialog();

// The export of the manager's selection (entry IDs in the order selected).  Without one in
// place each call is recorded and nothing is exported.
using AddressBookExportProc =
    std::function<void(const CUIContext&, CQvkAddressBook&, const std::vector<int32_t>& entries)>;
void SetAddressBookExport(AddressBookExportProc proc);
// The selections handed to the recording stand-in, in order.
std::vector<std::vector<int32_t>>& RecordedAddressBookExports();

// The contact editor on an existing contact entry; the modal result (1 OK).
int32_t EditContact(CQvkAddressBook& book, const CQvkAddressBook::ABE& contact);
// The group editor: a new group without one, else the group; on OK out holds the group.
void EditGroup(std::unique_ptr<CQvkAddressBook::Group>& out, CQvkAddressBook& book,
               const CQvkAddressBook::ABE* group);

// The entry selector over candidate entry IDs, titled by string number title; 1 on OK, with
// the IDs of the selected entries in the order of the list's selection.
int32_t SelectAddressBookEntries(CQvkAddressBook& book, const std::vector<int32_t>& candidates,
                                 int32_t title, std::vector<int32_t>& selection);

// The trust dialog of the contact's first certificate: 1 when the user confirmed, and then
// the contact holds the edited trust (and, with the policy tab, its policies).  With warn, a
// certificate trusted through another anchor asks first; declining answers 0.
int32_t RunImportSingleContactDialog(const CUIContext& context, CImportContact& contact,
                                     int32_t title, bool showDetails, bool showPolicy, bool warn);

// The choice of the attribute certificates of a holder certificate behind the trust dialog's
// 'Attr': the default handler's dialog, which it puts in place at start-up.  True on OK, with
// the record (the certificate's extended settings) changed for the caller to store.  Without
// one the button reports that it is not supported.
using AttributeCertChooser =
    std::function<bool(const CUIContext& context, const HxCrypt::CCert& holder, CHxCab& record)>;
void SetAttributeCertChooser(AttributeCertChooser chooser);

// The choose-contacts dialog; on OK the list is replaced by the dialog's contacts.
bool ChooseContacts(ImportContacts& contacts, const CHxText& title, const CHxText& note,
                    bool allowSearch);

// The directory search of the choose-contacts dialog ('srch'): fills results (directory
// search results "0", "1", ...) and answers true on OK.  Without one the button finds nothing.
using ContactDirectorySearch =
    std::function<bool(const std::vector<CDirectoryManager::Entry>& directories, CHxCab& results)>;
void SetContactDirectorySearch(ContactDirectorySearch search);

// Import contacts made from address-book data and from other import contacts.
std::shared_ptr<CImportContact> ContactFromAddressBookCert(const CQvkAddressBook::Certificate& cert);
std::shared_ptr<CImportContact> ContactFromCertificate(const HxUtil::IConstMem& der, int32_t trust,
                                                       const std::vector<HxUtil::CText>& policies);
std::shared_ptr<CImportContact> CopyImportContact(CImportContact& contact);
// One contact per directory result ("fullName", "email", "certificates"), each certificate
// trusted as an identity (0x20).
void ContactsFromSearchResults(ImportContacts& out, const CHxCab& results);

// The manager on the menu item, these dialogs for the contact import's questions and the
// certificate viewer's contact import.
void InstallTrustedIdentityDialogs();
