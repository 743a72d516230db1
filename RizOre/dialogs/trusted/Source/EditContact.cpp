// The contact editor: a contact's name, e-mail and contact information, its certificates and
// the one used for encryption.  Nothing reaches the book before OK except the trust of a
// certificate, which its trust dialog writes at once.
#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "TrustedCommon.h"

#include "CACertPredicates.h"
#include "CResContext.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "IconImages.h"
#include "NukEventHandlers.h"
#include "NukListViews.h"
#include "RtkDialog.h"
#include "RtkRefs.h"
#include "RtkUtils.h"

#include <RizOreDialogs/CertViewing.h>

#include <HxCrypt/Certificates/CertParty.h>

#include <algorithm>
#include <map>

namespace {

using trusted::Book;
constexpr const char* kSource = "CRtkEditContact";
constexpr int32_t kResource = 20212, kEncryptImage = 100;
const int32_t kName = TarvFourCC("name"), kMail = TarvFourCC("mail"), kInfo = TarvFourCC("info"),
              kList = TarvFourCC("list"), kAdd = TarvFourCC("add_"), kRemove = TarvFourCC("rem_"),
              kView = TarvFourCC("view"), kTrust = TarvFourCC("trst"),
              kCrypt = TarvFourCC("cryp");

// Tests one UTF-16 unit, so the check covers characters only, not the shape of an address. ASCII
// letters and digits pass, as do the four signs on the last row; "+" and accented letters do not.
bool AllowedEmailChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'@' || c == u'_';
}

// The contact's certificates: name, issuer and expiry, the encryption certificate marked.
class CRtkEditContactMCLV : public CNukMultiColumnListView {
public:
    // The three column numbers land in name_, issuer_ and expiry_, and the later cell calls
    // address columns through them, so the columns must be added before the first AddEntry.
    explicit CRtkEditContactMCLV(TarvRtkItem item) : CNukMultiColumnListView(item) {
        const TarvRtkRect r = getRect(true);
        // The columns share the inner width less 20, a third each: a width of 320 leaves 300 and
        // gives 100 per column. A width of 10 would leave -10, so 60 is used instead and each
        // column starts at 20.
        int32_t w = r.right - r.left - 20;
        if (w < 0) w = 60;
        addColumn(0, UnitsOfString(trusted::StringNumber("IDS_CredMCLV_Name")), 3, w / 3, 400, 30,
                  1, &name_);
        addColumn(1, UnitsOfString(trusted::StringNumber("IDS_CredMCLV_Issuer")), 1, w / 3, 400,
                  30, 1, &issuer_);
        addColumn(2, UnitsOfString(trusted::StringNumber("IDS_CredMCLV_Expires")), 1, w / 3, 400,
                  30, 1, &expiry_);
        // The icon is registered under kEncryptImage, the number AddEntry and
        // RefreshEncryptionIcon put in the name column to mark the encryption certificate.
        if (TarvRtkIcon icon = LoadIconImage("A_Secure_Sm_N.png")) {
            setImageSize(16, 16);
            addImage(kEncryptImage, icon);
        }
        // Several rows can be selected at once, which is why the dialog's handlers check for
        // exactly one selected row before they act.
        setMultiple(true);
    }

    Book* book() const { return hold_.book; }
    // Copy of the dialog's encryptID_, and the two are assigned together. It must be set before
    // AddEntry for a new row to get its mark; a later change needs RefreshEncryptionIcon.
    int32_t encryptID = 0;

    // Returns the new row's number, or -1 when the ID has no entry, the entry is not an identity
    // certificate or the list refuses the row. The dialog ignores the -1, so such an ID simply
    // gets no row.
    int32_t AddEntry(int32_t id) {
        std::unique_ptr<Book::ABE> entry = hold_.book ? hold_.book->GetEntry(id) : nullptr;
        if (!entry || !trusted::IsIdentityCertificate(*entry)) return -1;
        // The certificate is read before the row is added, so an exception here leaves neither an
        // empty row nor a stray mapping behind.
        const HxCrypt::CCert cert = trusted::CertificateOf(*entry);
        uint32_t row = 0;
        if (addRow(&row) != 0) return -1;
        rows_[row] = id;
        setCellText(name_, row, ToUtf8(HxCrypt::getPartyCommonName(cert, true)).c_str());
        setCellText(issuer_, row, ToUtf8(HxCrypt::getPartyCommonName(cert, false)).c_str());
        setCellText(expiry_, row, trusted::ExpiryText(cert, 2).c_str());
        if (id == encryptID) setCellImage(name_, row, kEncryptImage);
        return static_cast<int32_t>(row);
    }
    // Removes the row from the control and from the map together; a mapping left behind would make
    // GetEntryIDs report a certificate that is no longer shown.
    void RemoveRow(uint32_t row) {
        removeRow(row);
        rows_.erase(row);
    }
    // Gives 0 for a row that is not in the map, the same value the dialog uses for "no encryption
    // certificate".
    int32_t GetEntryID(uint32_t row) const {
        auto it = rows_.find(row);
        return it == rows_.end() ? 0 : it->second;
    }
    // The IDs come in ascending row number, the order of the map, whatever order the control
    // displays them in.
    Book::IDList GetEntryIDs() const {
        Book::IDList out;
        for (const auto& [row, id] : rows_)
            out.push_back(id);
        return out;
    }
    // Sets the image of every row rather than just the chosen one, so the old mark disappears:
    // when encryptID goes from 7 to 9, the row of 7 gets image 0 and the row of 9 gets
    // kEncryptImage.
    void RefreshEncryptionIcon() {
        for (const auto& [row, id] : rows_)
            setCellImage(name_, row, id == encryptID ? kEncryptImage : 0);
    }

private:
    // The list looks entries up through its own hold, not through the dialog's book_. AddEntry
    // treats a null book like an entry that was not found.
    trusted::BookHold hold_;
    uint32_t name_ = 0, issuer_ = 0, expiry_ = 0;
    // Maps row number to entry ID. Removing a row leaves the other keys untouched, so this depends
    // on the control not renumbering the rows that remain.
    std::map<uint32_t, int32_t> rows_;
};

// Edits in two stages. The handlers change only the controls, the list rows and encryptID_, while
// contact_ keeps the state read from the book. On acceptance Validate checks all input and Commit
// then compares the rows with the certificates in contact_ and writes the difference. Viewing or
// trusting a certificate may go through the book in between, so both rebuild contact_ afterwards;
// the pending edits survive because they are not held in contact_.
class CRtkEditContact : public CTarvRtkDialogMem {
public:
    CRtkEditContact(Book& book, const Book::ABE& entry)
        : CTarvRtkDialogMem("Dialog:editContact"), book_(book), id_(entry.GetID()),
          contact_(std::make_unique<Book::Contact>(entry)) {}

    // An exception is reported here and turned into result 0, so it does not reach the caller of
    // EditContact.
    int32_t RunModal() {
        try {
            StRtkResourceContext resources;
            return HX_HOST_CALL(kSource, CTarvRtkDialog::RunModal(false, DialogPluginRef(), nullptr,
                                                                  "rtkEditContact", kResource, 0,
                                                                  0));
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
            return 0;
        }
    }

    void CreateItems() override {
        try {
            // The handlers are registered before list_ exists, so UpdateButtons, which the list
            // calls, has to cope with a null list_.
            handlers_.Add(this, dialog_, kList, 20, &CRtkEditContact::UpdateButtons);
            handlers_.Add(this, dialog_, kList, 22, &CRtkEditContact::onViewCertificate);
            handlers_.Add(this, dialog_, kAdd, 5, &CRtkEditContact::OnAdd);
            handlers_.Add(this, dialog_, kRemove, 5, &CRtkEditContact::OnRemove);
            handlers_.Add(this, dialog_, kTrust, 5, &CRtkEditContact::OnTrust);
            handlers_.Add(this, dialog_, kView, 5, &CRtkEditContact::onViewCertificate);
            handlers_.Add(this, dialog_, kCrypt, 5, &CRtkEditContact::OnCrypt);
            list_ = std::make_unique<CRtkEditContactMCLV>(ItemByID(kList));
            const bool editable = contact_->IsEditable();
            trusted::SetItemText(ItemByID(kName), contact_->GetName());
            trusted::SetItemText(ItemByID(kMail), contact_->GetEMail());
            trusted::SetItemText(ItemByID(kInfo), contact_->GetContactInfo());
            for (int32_t item : {kName, kMail, kInfo})
                EnableRtkItem(ItemByID(item), editable);
            // Both copies are set before the rows are added, because AddEntry compares each ID
            // with encryptID to decide on the mark.
            encryptID_ = list_->encryptID = contact_->GetEncrypt();
            Book::IDList certs;
            contact_->GetCerts(certs);
            for (int32_t id : certs)
                list_->AddEntry(id);
            // ComputeAddable leaves out the listed certificates, so it has to follow the loop, and
            // UpdateButtons enables the add button from its result, so it comes after both.
            ComputeAddable();
            UpdateButtons();
            // Commit does not ask whether the contact is editable; it relies on item 1 being
            // disabled here for a contact that is not.
            if (!editable) EnableRtkItem(ItemByID(1), false);
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // Checks name, mail and certificates in that order and stops at the first failure, which
    // Refuse reports while moving the focus to the item concerned. Nothing is written here.
    bool Validate() override {
        if (ToUtf8(trusted::ItemText(ItemByID(kName))).empty()) {
            CHxText message = trusted::Named("IDS_ErrCreateAddressBookEntry");
            message.ReplaceToken("%TYPE%", trusted::Named("IDS_ErrCreateContactEntry"));
            return Refuse(message, kName);
        }
        const std::u16string mail = GetRtkItemUnits(ItemByID(kMail));
        for (auto c = mail.rbegin(); c != mail.rend(); ++c)
            if (!AllowedEmailChar(*c)) {
                CHxText message = trusted::Named("IDS_EditContact_BadEmail");
                message.Append(static_cast<uint16_t>(
                    trusted::StringNumber("IDS_CertCreator_AllowedEmailChars")));
                return Refuse(message, kMail);
            }
        // Every certificate the commit writes must be editable, so that a refusal changes
        // nothing rather than leaving the contact half written.
        for (int32_t id : TouchedCertificates())
            if (std::unique_ptr<Book::ABE> entry = book_.GetEntry(id); entry && !entry->IsEditable())
                return Refuse(trusted::Named("IDS_ErrOpNotPermitted"), kList);
        return true;
    }

    // The link between contact and certificate is stored on both sides, so both are rewritten: the
    // old certificates lose their contact, the contact gets the new ID list, and each listed
    // certificate is pointed at id_. With 4 and 5 stored and 5 and 8 listed, 4 and 5 are released
    // first, then 5 and 8 are linked, which leaves 4 without a contact.
    void Commit() override {
        const Book::IDList ids = list_->GetEntryIDs();
        contact_->SetName(trusted::ItemText(ItemByID(kName)));
        // Must be read before SetCerts replaces the stored list, or the certificates that were
        // removed could no longer be found and released.
        Book::IDList old;
        contact_->GetCerts(old);
        // A stored ID may no longer have an entry, or may name one of another type; such IDs are
        // skipped.
        for (int32_t id : old)
            if (std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
                entry && entry->GetType() == Book::kCertificate)
                Book::Certificate(*entry).RemoveContact();
        contact_->SetCerts(ids);
        for (int32_t id : ids)
            Book::Certificate(*book_.GetEntry(id)).SetContact(id_);
        const CHxText mail = trusted::ItemText(ItemByID(kMail)),
                      info = trusted::ItemText(ItemByID(kInfo));
        if (!ToUtf8(mail).empty()) contact_->SetEMail(mail);
        if (!ToUtf8(info).empty()) contact_->SetContactInfo(info);
        // With 5 and 8 listed, a choice of 8 is stored as it is. If the choice is 0 and the stored
        // certificate is 4, then 4 is not listed and 0 is written in its place.
        const bool listed = std::find(ids.begin(), ids.end(), encryptID_) != ids.end();
        if (encryptID_ != 0 && listed)
            contact_->SetEncrypt(encryptID_);
        else if (const int32_t stored = contact_->GetEncrypt();
                 stored != 0 && std::find(ids.begin(), ids.end(), stored) == ids.end())
            contact_->SetEncrypt(0); // never a certificate that is not among the contact's
    }

    // The handlers go first, so that no event can reach a list that has already been destroyed.
    // Validate and Commit use list_ unchecked and must therefore run before this.
    void DestroyItems() override {
        handlers_.Clear();
        list_.reset();
    }

    // Serves both the view button and event 22 of the list. With no row or several rows selected
    // it does nothing.
    virtual void onViewCertificate() {
        try {
            const std::vector<uint32_t> rows = list_->selectedRows();
            if (rows.size() != 1) return;
            std::unique_ptr<Book::ABE> entry = book_.GetEntry(list_->GetEntryID(rows[0]));
            // The entry is dereferenced right after this, so the code counts on Internal not
            // returning.
            if (!entry) trusted::Internal(kSource, __LINE__);
            ShowDialogCertificate(CUIContext(), trusted::CertificateOf(*entry));
            Reread();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

private:
    // Always returns false, so that Validate can show the message, set the focus and reject the
    // input in one statement.
    bool Refuse(const CHxText& message, int32_t focus) {
        trusted::ShowMessage(message, 2);
        CRtkItemRef(ItemByID(focus)).SetActive(1);
        return false;
    }

    // Collects every certificate Commit will write: the listed ones, which get linked, and the
    // stored ones, which get released. With 4 and 5 stored and 5 and 8 listed the result is 5, 8,
    // 4, 5; the repeated ID only means that Validate checks it twice.
    Book::IDList TouchedCertificates() const {
        Book::IDList ids = list_->GetEntryIDs(), old;
        contact_->GetCerts(old);
        for (int32_t id : old)
            if (std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
                entry && entry->GetType() == Book::kCertificate)
                ids.push_back(id);
        return ids;
    }

    // Replaces contact_ with a fresh reading of the entry id_, so that later comparisons with the
    // stored certificates use the book's current state. Controls, rows and encryptID_ are left
    // alone.
    void Reread() {
        std::unique_ptr<Book::ABE> entry = book_.GetEntry(id_);
        if (!entry) trusted::Internal(kSource, __LINE__);
        contact_ = std::make_unique<Book::Contact>(*entry);
    }

    // Rebuilds addable_ from the whole book. A certificate qualifies if it is editable, belongs to
    // no existing contact, has no row yet and is not recognised as a CA certificate.
    void ComputeAddable() {
        addable_.clear();
        const Book::IDList listed = list_->GetEntryIDs();
        Book::IDList all;
        book_.ListEntryIDs(Book::kAny, all);
        const DefinitelyCACertPredicate isCA;
        for (int32_t id : all) {
            std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
            if (!entry || entry->GetType() != Book::kCertificate || !entry->IsEditable()) continue;
            const int32_t owner = Book::Certificate(*entry).GetContact();
            // An owner ID counts only while its entry exists: if the certificate names contact 12
            // and 12 is gone from the book, the certificate is free to be offered.
            if (owner != 0 && book_.GetEntry(owner)) continue;
            if (std::find(listed.begin(), listed.end(), id) != listed.end()) continue;
            try {
                if (isCA.test(trusted::CertificateOf(*entry))) continue;
            } catch (...) {
                continue; // a certificate that does not decode is not offered
            }
            addable_.push_back(id);
        }
    }

    // Viewing and trusting need just one selected row and stay available for a contact that is not
    // editable; the other buttons also need an editable contact. It reads addable_ as it stands,
    // so ComputeAddable must run first whenever the rows change.
    void UpdateButtons() {
        const size_t n = list_ ? list_->selectedRows().size() : 0;
        EnableRtkItem(ItemByID(kView), n == 1);
        EnableRtkItem(ItemByID(kTrust), n == 1);
        const bool editable = contact_->IsEditable();
        EnableRtkItem(ItemByID(kAdd), editable && !addable_.empty());
        EnableRtkItem(ItemByID(kRemove), editable && n == 1);
        EnableRtkItem(ItemByID(kCrypt), editable && n == 1);
    }

    void OnAdd() {
        try {
            ComputeAddable();
            std::vector<int32_t> chosen;
            // The selector keeps a reference to addable_ while it is open, so the vector is
            // recomputed only before and after this call. A result other than 1 leaves the rows as
            // they were.
            if (SelectAddressBookEntries(book_, addable_,
                                         trusted::StringNumber("IDS_RIZORE_SELECT_CERTIFICATES"),
                                         chosen) != 1)
                return;
            for (int32_t id : chosen)
                list_->AddEntry(id);
            ComputeAddable();
            UpdateButtons();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnRemove() {
        try {
            const std::vector<uint32_t> rows = list_->selectedRows();
            if (rows.size() != 1) return;
            // The encryption choice goes with its row, so that it always names a listed one.
            if (list_->GetEntryID(rows[0]) == encryptID_) encryptID_ = list_->encryptID = 0;
            // The row goes only after its ID has been compared with the encryption choice, since
            // GetEntryID would answer 0 once the mapping is erased. The book itself changes in
            // Commit.
            list_->RemoveRow(rows[0]);
            ComputeAddable();
            UpdateButtons();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnCrypt() {
        try {
            const std::vector<uint32_t> rows = list_->selectedRows();
            if (rows.size() != 1) return;
            // Replaces any earlier choice, so at most one certificate is marked. It is stored only
            // when Commit runs.
            encryptID_ = list_->encryptID = list_->GetEntryID(rows[0]);
            list_->RefreshEncryptionIcon();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // Turns the selected certificate into an import item, lets the trust dialog work on it and
    // imports it again when the result is 1. This bypasses Commit, so cancelling the editor
    // afterwards does not undo it.
    void OnTrust() {
        try {
            const std::vector<uint32_t> rows = list_->selectedRows();
            if (rows.size() != 1) return;
            std::unique_ptr<Book::ABE> entry = book_.GetEntry(list_->GetEntryID(rows[0]));
            if (!entry) trusted::Internal(kSource, __LINE__);
            std::shared_ptr<CImportContact> item =
                ContactFromAddressBookCert(Book::Certificate(*entry));
            // A failed import may already have changed the book, so contact_ is reread on this
            // path too before the exception goes on to the outer handler, which reports it.
            try {
                if (RunImportSingleContactDialog(CUIContext(), *item,
                                                 trusted::StringNumber("IDS_IMPORT_SINGLE_TITLE"),
                                                 true, true, false) == 1)
                    ImportContactList({item}, false);
            } catch (...) {
                Reread();
                throw;
            }
            Reread();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // Held by reference, so the book must outlive the dialog.
    Book& book_;
    int32_t id_;
    std::unique_ptr<Book::Contact> contact_;
    // The pending encryption choice, 0 for none. It starts as the stored value and is written back
    // by Commit.
    int32_t encryptID_ = 0;
    Book::IDList addable_;
    std::unique_ptr<CRtkEditContactMCLV> list_;
    // Declared after list_ and therefore destroyed before it, the same order DestroyItems follows.
    CNukEventHandlers<CRtkEditContact> handlers_;
};

} // namespace

// The entry is read in the constructor to build the dialog's own contact object. The result is
// that of the modal run, or 0 if it ended in an exception.
int32_t EditContact(Book& book, const Book::ABE& contact) {
    CRtkEditContact dialog(book, contact);
    return dialog.RunModal();
}
