// The choose-contacts dialog: import contacts with their identity certificates, to be removed,
// looked at, given trust, and (when searching is allowed) added from directories and
// certificate files.  The caller's list changes only on OK.
#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "TrustedCommon.h"

#include "CResContext.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "IconImages.h"
#include "NukEventHandlers.h"
#include "NukListViews.h"
#include "RtkDialog.h"
#include "RtkRefs.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"

#include <RizOreDialogs/CertViewing.h>
#include <RizOre/Directory/NzbDirectory.h>

#include "HostAccess.h"

#include <HxCrypt/Certificates/CertParty.h>

#include "Jq_TimeImpl.h"

#include <map>

namespace {

constexpr const char* kSource = "CRtkChooseContacts";
constexpr int32_t kResource = 20216, kCertImage = 100;
const int32_t kNote = TarvFourCC("note"), kCertNote = TarvFourCC("cerN"),
              kContacts = TarvFourCC("conL"), kCerts = TarvFourCC("cerL"),
              kCertCluster = TarvFourCC("cerC"), kRemove = TarvFourCC("remv"),
              kSearch = TarvFourCC("srch"), kBrowse = TarvFourCC("brws"),
              kInfo = TarvFourCC("info"), kTrust = TarvFourCC("trst");

// Empty until SetContactDirectorySearch is called; OnSearch tests it before calling.
ContactDirectorySearch& Search() {
    static ContactDirectorySearch search;
    return search;
}

int32_t ListWidth(const CNukMultiColumnListView& list) {
    const TarvRtkRect r = list.getRect(true);
    return r.right - r.left;
}

class CContactsMCLV : public CNukMultiColumnListView {
public:
    explicit CContactsMCLV(TarvRtkItem item) : CNukMultiColumnListView(item) {
        const int32_t w = ListWidth(*this);
        // The two columns share the list's width: 400 gives 200 for the name and 195 for the
        // e-mail address.
        addColumn(0, UnitsOfString(trusted::StringNumber("IDS_Name")), 3, w / 2, 400, 30, 1,
                  &name_);
        addColumn(1, UnitsOfString(trusted::StringNumber("IDS_EMail")), 1, w / 2 - 5, 400, 30, 1,
                  &email_);
        if (TarvRtkIcon icon = LoadIconImage("C_Certificate_Md_N.png")) {
            setImageSize(16, 16);
            addImage(kCertImage, icon);
        }
        if (const int32_t h = rowHeight(); h > 0 && h < 17) setRowHeight(17);
        setMultiple(true);
    }
    // Rebuilds all rows from the contacts. Rows remember positions in the vector, so after any
    // change to its order or size they are out of date until this runs again.
    void Fill(const ImportContacts& contacts) {
        for (const auto& [row, at] : rows_)
            removeRow(row);
        rows_.clear();
        for (size_t i = 0; i < contacts.size(); ++i) {
            CImportContact& c = *contacts[i];
            uint32_t row = 0;
            // A refused row leaves its contact in the vector but not in the list. The rows that
            // follow stay right because each stores its own index i, not a running row count.
            if (addRow(&row) != 0) continue;
            rows_[row] = i;
            std::string name = ToUtf8(*c.GetName());
            // A contact without a name gets a placeholder in the list only; the contact itself is
            // not changed.
            if (name.empty()) name = ToUtf8(trusted::Named("IDS_UNKNOWN"));
            setCellText(name_, row, name.c_str());
            setCellText(email_, row, ToUtf8(*c.GetEmail()).c_str());
            if (c.GetCertificateCount() > 0) setCellImage(name_, row, kCertImage);
        }
    }
    // Returns positions in the contact vector, in the order of the list's selection and not
    // sorted. Rows missing from the map are left out.
    std::vector<size_t> Selected() const {
        std::vector<size_t> out;
        for (uint32_t row : selectedRows())
            if (auto it = rows_.find(row); it != rows_.end()) out.push_back(it->second);
        return out;
    }

private:
    uint32_t name_ = 0, email_ = 0;
    std::map<uint32_t, size_t> rows_;
};

// Shows the identity certificates of one contact at a time. It keeps a bare pointer to that
// contact, so it must be cleared or refilled before the contact is destroyed.
class CCertificatesMCLV : public CNukMultiColumnListView {
public:
    explicit CCertificatesMCLV(TarvRtkItem item) : CNukMultiColumnListView(item) {
        const int32_t w = ListWidth(*this) / 3;
        addColumn(0, UnitsOfString(trusted::StringNumber("IDS_CV_CERT_DETAILS_SUBJECT")), 0, w,
                  400, 30, 1, &subject_);
        addColumn(1, UnitsOfString(trusted::StringNumber("IDS_CV_CERT_DETAILS_ISSUER")), 0, w, 400,
                  30, 1, &issuer_);
        addColumn(2, UnitsOfString(trusted::StringNumber("IDS_CredMCLV_Expires")), 0, w, 400, 30,
                  1, &expiry_);
    }
    void Clear() {
        for (const auto& [row, index] : rows_)
            removeRow(row);
        rows_.clear();
        contact_ = nullptr;
    }
    void Fill(CImportContact& contact) {
        Clear();
        contact_ = &contact;
        for (int32_t i = 0; i < contact.GetCertificateCount(); ++i) {
            // Only certificates with the 0x20 trust bit are listed, yet each row stores the
            // certificate's index in the contact. With trusts 0x20, 0x01 and 0x21, the two rows
            // hold indexes 0 and 2, so callers must use SelectedIndex and not a row position.
            if (!(static_cast<uint32_t>(contact.GetTrust(i)) & 0x20)) continue;
            const HxCrypt::CCert cert(contact.GetCertificate(i));
            uint32_t row = 0;
            if (addRow(&row) != 0) continue;
            rows_[row] = i;
            setCellText(subject_, row, ToUtf8(HxCrypt::getPartyCommonName(cert, true)).c_str());
            setCellText(issuer_, row, ToUtf8(HxCrypt::getPartyCommonName(cert, false)).c_str());
            setCellText(expiry_, row, ToUtf8(cert.getNotAfter().ToText(kJq_DisplayDate)).c_str());
        }
    }
    CImportContact* Contact() const { return contact_; }
    // The certificate index of the one selected row, -1 otherwise.
    int32_t SelectedIndex() const {
        const std::vector<uint32_t> rows = selectedRows();
        if (rows.size() != 1) return -1;
        auto it = rows_.find(rows[0]);
        return it == rows_.end() ? -1 : it->second;
    }
    size_t SelectedCount() const { return selectedRows().size(); }

private:
    uint32_t subject_ = 0, issuer_ = 0, expiry_ = 0;
    std::map<uint32_t, int32_t> rows_;
    CImportContact* contact_ = nullptr;
};

// The dialog works on its own copies of the contacts, and both lists are views of that vector.
// Selecting a contact fills the certificate list, whose selection in turn drives the view and
// trust buttons. Changes to the vector go through Refill, which brings rows, certificate list and
// buttons back in step.
class CChooseContactsDialog : public CTarvRtkDialog {
public:
    CChooseContactsDialog(const ImportContacts& contacts, const CHxText& title, const CHxText& note,
                          bool allowSearch)
        : title_(title), note_(note), allowSearch_(allowSearch) {
        // Each contact is copied, not just its shared pointer, so trust changes made here do not
        // reach the caller's contacts when the dialog is cancelled.
        for (const auto& c : contacts)
            contacts_.push_back(CopyImportContact(*c));
        // directories_ then stays empty, and no directory is loaded for a dialog that cannot
        // search.
        if (!allowSearch) return; // nothing is searched
        CDirectoryManager manager;
        manager.LoadDirectories();
        const TarvAtom builtIn = HostAtom("Orvane.Nzb.Nzb");
        // The built-in directory is left out. If it is the only one, directories_ is empty and
        // CreateItems hides the search button.
        for (const CDirectoryManager::Entry& e : manager.Entries())
            if (e.id != builtIn) directories_.push_back(e);
    }

    int32_t RunModal() {
        StRtkResourceContext resources;
        return HX_HOST_CALL(kSource, CTarvRtkDialog::RunModal(false, DialogPluginRef(), nullptr,
                                                              "rtkChooseContacts", kResource, 0, 0));
    }
    const ImportContacts& Contacts() const { return contacts_; }

    void CreateItems() override {
        try {
            SetRtkDialogText(dialog_, CHxText(title_).Text());
            trusted::SetItemText(ItemByID(kNote), note_);
            trusted::SetItemText(ItemByID(kCertNote), trusted::Named("IDS_CHOOSE_CONTACTS_CERTNOTE"));
            if (!allowSearch_) {
                ShowRtkItem(ItemByID(kSearch), false);
                ShowRtkItem(ItemByID(kBrowse), false);
            }
            // Without a directory only searching is hidden; browsing for a certificate file needs
            // none and stays.
            if (directories_.empty()) ShowRtkItem(ItemByID(kSearch), false);
            contactList_ = std::make_unique<CContactsMCLV>(ItemByID(kContacts));
            certList_ = std::make_unique<CCertificatesMCLV>(ItemByID(kCerts));
            contactList_->Fill(contacts_);
            // Called directly because no handler is registered yet; it sets the buttons and the
            // certificate list for the initial selection.
            OnContactSelection();
            SetHelpTopic("Dlg_ChooseContacts");
            // Item 1 gives the modal result that ChooseContacts accepts, so an empty list cannot
            // be confirmed. Refill applies the same rule after each change.
            if (contacts_.empty()) EnableRtkItem(ItemByID(1), false);
            using Self = CChooseContactsDialog;
            handlers_.Add(this, dialog_, kContacts, 20, &Self::OnContactSelection);
            handlers_.Add(this, dialog_, kCerts, 20, &Self::OnCertSelection);
            handlers_.Add(this, dialog_, kCerts, 22, &Self::OnView);
            handlers_.Add(this, dialog_, kRemove, 5, &Self::OnRemove);
            if (allowSearch_) {
                handlers_.Add(this, dialog_, kSearch, 5, &Self::OnSearch);
                handlers_.Add(this, dialog_, kBrowse, 5, &Self::OnBrowse);
            }
            handlers_.Add(this, dialog_, kInfo, 5, &Self::OnView);
            handlers_.Add(this, dialog_, kTrust, 5, &Self::OnTrust);
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }
    bool Validate() override { return true; }
    void DestroyItems() override {
        // As long as handlers are registered an event could reach them, and they use both lists
        // without a null test, so they go first.
        handlers_.Clear();
        contactList_.reset();
        certList_.reset();
    }

private:
    // Clearing the list also resets its contact pointer, so OnView and OnTrust return early even
    // if they are still called.
    void NoCertificate() {
        certList_->Clear();
        EnableRtkItem(ItemByID(kCertCluster), false);
        EnableRtkItem(ItemByID(kInfo), false);
        EnableRtkItem(ItemByID(kTrust), false);
    }

    void OnContactSelection() {
        try {
            const std::vector<size_t> selected = contactList_->Selected();
            EnableRtkItem(ItemByID(kRemove), !selected.empty());
            // Certificates are shown only for a single contact that has some. The count includes
            // certificates without the identity bit, which Fill then leaves out of the list.
            if (selected.size() == 1 && contacts_[selected[0]]->GetCertificateCount() > 0) {
                EnableRtkItem(ItemByID(kCertCluster), true);
                certList_->Fill(*contacts_[selected[0]]);
                // Run after the refill so that the buttons follow the new rows and not the
                // previous contact's selection.
                OnCertSelection();
            } else {
                NoCertificate();
            }
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnCertSelection() {
        const size_t n = certList_->SelectedCount();
        if (n > 1) return;
        EnableRtkItem(ItemByID(kInfo), n == 1);
        EnableRtkItem(ItemByID(kTrust), n == 1);
    }

    void OnView() {
        try {
            const int32_t i = certList_->SelectedIndex();
            CImportContact* contact = certList_->Contact();
            if (i < 0 || !contact) return;
            CHxCab further;
            // The viewed certificate goes under key 0 and the others follow from 1 in their own
            // order. With certificates A, B and C and B selected (i = 1), the cabinet holds 0: B,
            // 1: A, 2: C.
            further.PutBinary(0, contact->GetCertificate(i));
            for (int32_t k = 0, key = 1; k < contact->GetCertificateCount(); ++k)
                if (k != i) further.PutBinary(key++, contact->GetCertificate(k));
            ShowDialogCertificate(CUIContext(), HxCrypt::CCert(contact->GetCertificate(i)),
                                  further.Cab(), CertViewerOptions());
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnTrust() {
        try {
            const int32_t i = certList_->SelectedIndex();
            CImportContact* contact = certList_->Contact();
            if (i < 0 || !contact) return;
            std::vector<HxUtil::CText> policies;
            // PolicyList wraps the vector, so GetPolicies fills policies through it and the vector
            // must outlive the wrapper.
            PolicyList list(policies);
            contact->GetPolicies(i, list);
            // The trust dialog works on a contact's first certificate, so the selected one is put
            // alone into a temporary contact, where its index is 0 whatever i was.
            std::shared_ptr<CImportContact> item =
                ContactFromCertificate(contact->GetCertificate(i), contact->GetTrust(i), policies);
            item->SetPolicyName(0, contact->GetPolicyName(i));
            // The details are shown, the policy tab is not, and the warning is on. As policies
            // cannot be edited here, only the trust is copied back to index i, and only on a
            // result of 1.
            if (RunImportSingleContactDialog(CUIContext(), *item,
                                             trusted::StringNumber("IDS_IMPORT_SINGLE_TITLE"), true,
                                             false, true) == 1)
                contact->SetTrust(i, item->GetTrust(0));
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // Must follow any change to contacts_: it renews the row positions, resets the certificate
    // list and allows confirming only if a contact is left.
    void Refill() {
        contactList_->Fill(contacts_);
        OnContactSelection();
        EnableRtkItem(ItemByID(1), !contacts_.empty());
    }

    void OnRemove() {
        try {
            std::vector<size_t> selected = contactList_->Selected();
            // Positions are erased from the highest down, so the remaining ones stay valid.
            // Removing 1 and 3 from A B C D E erases D, then B; going upwards, erasing B first
            // would make position 3 point at E.
            std::sort(selected.rbegin(), selected.rend());
            // The certificate list may point at a contact that is about to be erased, so it lets
            // go of it first.
            certList_->Clear();
            for (size_t at : selected)
                contacts_.erase(contacts_.begin() + static_cast<long>(at));
            Refill();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnSearch() {
        try {
            CHxCab results;
            results.EnsureCab();
            // With no search installed, or one that was not confirmed, the contacts stay as they
            // are.
            if (Search() && Search()(directories_, results)) {
                ContactsFromSearchResults(contacts_, results);
                Refill();
            }
            EnableRtkItem(ItemByID(1), !contacts_.empty());
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnBrowse() {
        try {
            CHxCab results;
            results.EnsureCab();
            // A chosen file yields results in the same form as a directory search, so both go
            // through ContactsFromSearchResults.
            if (ImportCertificateFile(results)) {
                ContactsFromSearchResults(contacts_, results);
                Refill();
            }
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
        // Stands outside the try block, so the button matches the contacts even after a failure
        // has been reported.
        EnableRtkItem(ItemByID(1), !contacts_.empty());
    }

    CHxText title_, note_;
    bool allowSearch_;
    // The dialog's own copies, which the certificate list points into. ChooseContacts reads them
    // after the modal run, so they must not be emptied in DestroyItems.
    ImportContacts contacts_;
    std::vector<CDirectoryManager::Entry> directories_;
    std::unique_ptr<CContactsMCLV> contactList_;
    std::unique_ptr<CCertificatesMCLV> certList_;
    CNukEventHandlers<CChooseContactsDialog> handlers_;
};

} // namespace

// Replaces the search used by dialogs from the next click on; an empty function turns searching
// off.
void SetContactDirectorySearch(ContactDirectorySearch search) {
    Search() = std::move(search);
}

bool ChooseContacts(ImportContacts& contacts, const CHxText& title, const CHxText& note,
                    bool allowSearch) {
    CChooseContactsDialog dialog(contacts, title, note, allowSearch);
    // Any result but 1 returns before the caller's list is touched.
    if (dialog.RunModal() != 1) return false;
    contacts.clear();
    // Copied once more, so the caller's contacts share nothing with the dialog, which is destroyed
    // on return.
    for (const auto& c : dialog.Contacts())
        contacts.push_back(CopyImportContact(*c));
    return true;
}
