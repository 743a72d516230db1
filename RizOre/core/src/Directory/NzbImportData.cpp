// The address-book handler's import-data entry: a data set turned into import contacts,
// reviewed by the user when a user interface is allowed, and merged with its log.
#include "NzbBook.h"
#include "NzbImport.h"
#include "NzbImportDialogs.h"
#include "NzbNames.h"

#include "RizOre/Directory/NzbDirectory.h"

#include "Errors.h"
#include "StringTable.h"

#include <TarvSecurityHandler.h>

#include <exception>
#include <memory>

namespace {

using Book = CQvkAddressBook;
const char* const kSource = "NzbHandler_ImportData";

[[noreturn]] void Fail(const char* resource, int32_t line) {
    throw general_error(static_cast<uint32_t>(StringTableNumber(resource)), kSource, line);
}

// The contact of the book that holds the certificate entry, or 0.
int32_t OwnerOf(const Book& book, const Book::Certificate& cert) {
    Book::IDList contacts;
    book.ListEntryIDs(Book::kContact, contacts);
    for (int32_t id : contacts) {
        Book::IDList certs;
        Book::Contact(*book.GetEntry(id)).GetCerts(certs);
        for (int32_t c : certs)
            if (c == cert.GetID()) return id;
    }
    return 0;
}

// The signer already trusted: shown in the contact editor or the certificate viewer.
bool ShowTrustedSigner(Book& book, const CImportContact& contact) {
    const HxUtil::CMemBlob der = contact.GetCertificate(0);
    if (!NzbIsTrustedCertificate(der.Data(), static_cast<int32_t>(der.Size()))) return false;
    std::unique_ptr<Book::Certificate> entry = book.FindCertificate(der);
    const int32_t owner = entry ? OwnerOf(book, *entry) : 0;
    if (owner)
        EditContact(owner);
    else
        ImportDialogs().showCertificate(der);
    return true;
}

int32_t IdentityCount(const CImportContact& contact) {
    int32_t n = 0;
    for (int32_t i = 0; i < contact.GetCertificateCount(); ++i)
        if (contact.GetTrust(i) & 0x20) ++n;
    return n;
}

// The user's review: false when a dialog was closed without OK.
bool Review(ImportContacts& contacts) {
    if (contacts.empty()) Fail("IDS_ErrInvalidImportSource", __LINE__);
    if (contacts.size() == 1) {
        CImportContact& only = *contacts.front();
        const int32_t count = only.GetCertificateCount();
        if (count == 0) Fail("IDS_ErrInvalidImportSource", __LINE__);
        // One certificate is reviewed alone; of several, the one marked as the identity.
        const int32_t identities = count == 1 ? 1 : IdentityCount(only);
        if (identities == 0) Fail("IDS_ErrInvalidImportSource", __LINE__);
        if (identities == 1) return RunImportSingleContactDialog(only);
    }
    return ChooseContacts(contacts, false);
}

// The import with the book held from its first step to its end.
int32_t ImportHeld(Book& book, const ImportDataRecord& record, bool uiAllowed) {
    CHxCab data(record.cabinet);
    ImportContacts contacts;
    if (record.kind == 1)
        ImportFDFContacts(data, record.keepTrust != 0, contacts);
    else if (record.kind == 2)
        ContactsFromCertCab(data, contacts);
    else
        Fail("IDS_ErrFeatureNotSupported", __LINE__);
    if (record.kind == 2 && !contacts.empty()) {
        if (ShowTrustedSigner(book, *contacts.front())) return 1;
        if (uiAllowed && !ImportDialogs().confirmTrust()) return 0;
    }
    if (uiAllowed && !Review(contacts)) return 0;
    if (!contacts.empty()) ImportContactList(contacts, uiAllowed);
    return 1;
}

} // namespace

bool NzbImportCertificateContact(const HxUtil::CMemBlob& der, uint32_t trust) {
    try {
        CNzbBorrowedBook borrowed; // one use from the review to the merge
        if (!borrowed.Book()) Fail("IDS_General_Other_Instance_Conflict", __LINE__);
        auto contact = std::make_shared<CImportContactImpl>();
        contact->AddCertificate(der, static_cast<int32_t>(trust), {});
        CompleteImportContact(*contact);
        if (!RunImportSingleContactDialog(*contact)) return false;
        ImportContactList(ImportContacts{contact}, true);
        return true;
    } catch (...) {
        return NzbReportFailure("IDS_Err_Nzb_ImportingContacts", __LINE__) != 0;
    }
}

extern "C" int32_t NzbHandler_ImportData(void* engine, const ImportDataRecord* record,
                                         int32_t uiAllowed) {
    if (!engine || !record) return -1;
    int32_t result = 0;
    std::exception_ptr failure;
    {
        CNzbBorrowedBook borrowed;
        try {
            if (!borrowed.Book()) Fail("IDS_General_Other_Instance_Conflict", __LINE__);
            result = ImportHeld(*borrowed.Book(), *record, uiAllowed != 0);
        } catch (...) {
            failure = std::current_exception();
        }
    } // given back, and saved when it changed, with no failure under way
    if (!failure) return result;
    try {
        std::rethrow_exception(failure);
    } catch (...) {
        return NzbReportFailure("IDS_Err_Nzb_ImportingContacts", __LINE__);
    }
}
