// The trusted-identities manager: the address book's contacts and groups, or its identity
// certificates, in one list; every button acts on the book at once and the list is read again.
#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "TrustedCommon.h"

#include "RizOre/State/CRizOreGlobal.h"

#include "AlertRecord.h"
#include "CResContext.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "IconImages.h"
#include "NukEventHandlers.h"
#include "NukListViews.h"
#include "RtkDialog.h"
#include "RtkLists.h"
#include "RtkRefs.h"
#include "RtkUtils.h"

#include <RizOreDialogs/CertViewing.h>

#include <HxCrypt/Certificates/CertParty.h>

#include <TarvRizOreHFT.h>

#include <map>

namespace {

using trusted::Book;
constexpr const char* kSource = "CRtkAddressBook";
constexpr int32_t kResource = 20210;
// Keys under which the list's constructor registers its pictures and by which AddEntry picks one;
// the two places must agree.
constexpr int32_t kGroupImage = 100, kContactImage = 101, kCertImage = 102;
// The codes start at 1 because GetView answers 0 when the popup's selection matches no view.
constexpr int32_t kViewCertificates = 1, kViewContacts = 2;
const int32_t kView = TarvFourCC("view"), kList = TarvFourCC("list"), kEdit = TarvFourCC("edit"),
              kDelete = TarvFourCC("del_"), kNewGroup = TarvFourCC("newg"),
              kAdd = TarvFourCC("mprt"), kExport = TarvFourCC("xprt"),
              kRequest = TarvFourCC("reqB"), kShowCert = TarvFourCC("shwc");

// A function-local static is built at the first call, so it can be used from other static
// initialisation too.
std::vector<std::vector<int32_t>>& Recorded() {
    static std::vector<std::vector<int32_t>> calls;
    return calls;
}
// Empty until SetAddressBookExport fills it; OnExport tests for that and records the selection
// instead.
AddressBookExportProc& ExportProc() {
    static AddressBookExportProc proc;
    return proc;
}

// The entries of the book, contacts and groups or identity certificates, one row each.
class CEntryMCLV : public CNukMultiColumnListView {
public:
    // Starts with the name column alone, which matches certificateMode_ being false. The issuer
    // and expiry columns exist only while certificate mode is on.
    CEntryMCLV(TarvRtkItem item, Book& book) : CNukMultiColumnListView(item), book_(book) {
        const TarvRtkRect r = getRect(true);
        // Both widths are worked out once here and reused at each mode change. An item 320 wide
        // gives 300 for the name alone, or 100 for each of the three certificate columns.
        fullWidth_ = r.right - r.left - 20;
        partWidth_ = fullWidth_ / 3;
        static const std::pair<int32_t, const char*> kImages[] = {
            {kGroupImage, "C_Group_Md_N.png"},
            {kContactImage, "C_GenericPerson_Md_N.png"},
            {kCertImage, "C_Certificate_Md_N.png"},
        };
        // The image size is set once, before the first picture that loads. A picture that cannot
        // be loaded is skipped, so the others still get their numbers.
        bool prepared = false;
        for (const auto& [number, name] : kImages) {
            TarvRtkIcon icon = LoadIconImage(name);
            if (!icon) continue;
            if (!prepared) setImageSize(16, 16);
            prepared = true;
            addImage(number, icon);
        }
        addColumn(0, UnitsOfString(trusted::StringNumber("IDS_CredMCLV_Name")), 3, fullWidth_, 400,
                  30, 1, &name_);
        // Rows are only ever raised to 17, enough for the 16-high pictures. A height of 0 or less
        // is left alone.
        if (const int32_t h = rowHeight(); h > 0 && h < 17) setRowHeight(17);
        setMultiple(true);
    }

    // Switches between one and three columns. The early return matters because OnViewChanged calls
    // this on every refresh: without it a refresh in certificate mode would add the two columns
    // again.
    void SetCertificateMode(bool on) {
        if (on == certificateMode_) return;
        certificateMode_ = on;
        if (on) {
            addColumn(1, UnitsOfString(trusted::StringNumber("IDS_CredMCLV_Issuer")), 1,
                      partWidth_, 400, 30, 1, &issuer_);
            addColumn(2, UnitsOfString(trusted::StringNumber("IDS_CredMCLV_Expires")), 1,
                      partWidth_, 400, 30, 1, &expiry_);
            setColumnWidth(name_, partWidth_);
        } else {
            removeColumn(expiry_);
            removeColumn(issuer_);
            // The column IDs are no longer valid once the columns are removed. AddEntry uses them
            // only for certificates, which it refuses outside certificate mode.
            issuer_ = expiry_ = 0;
            setColumnWidth(name_, fullWidth_);
        }
    }

    // The map is walked while rows leave the list view and is emptied only afterwards, so the
    // iteration stays valid.
    void RemoveAll() {
        for (const auto& [row, id] : rows_)
            removeRow(row);
        rows_.clear();
    }

    // Adds one entry if it belongs in the current mode and returns its row, or -1 when it is
    // missing, not viewable, filtered out or refused by the list view. The mode must be set
    // beforehand, since it decides both the filter and which columns can be written.
    int32_t AddEntry(int32_t id) {
        std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
        if (!entry || !entry->IsViewable()) return -1;
        const int32_t type = entry->GetType();
        // A certificate needs certificate mode and the 0x20 trust bit, which marks it as trusted
        // for identity. Trust 0x21 passes because 0x21 & 0x20 is 0x20; trust 0x03 gives 0 and is
        // left out.
        if (type == Book::kCertificate &&
            (!certificateMode_ || !(Book::Certificate(*entry).GetTrust() & 0x20)))
            return -1;
        // The counterpart of the filter above: contacts and groups appear only outside certificate
        // mode. An entry of a further type passes both tests and gets a row without picture or
        // text.
        if ((type == Book::kContact || type == Book::kGroup) && certificateMode_) return -1;
        uint32_t row = 0;
        if (addRow(&row) != 0) return -1;
        // Recorded as soon as the row exists, so that RemoveAll can remove it even if filling the
        // cells throws.
        rows_[row] = id;
        const int32_t image = type == Book::kContact     ? kContactImage
                              : type == Book::kGroup       ? kGroupImage
                              : type == Book::kCertificate ? kCertImage
                                                           : 0;
        if (image) setCellImage(name_, row, image);
        if (type == Book::kContact) {
            setCellText(name_, row, ToUtf8(Book::Contact(*entry).GetName()).c_str());
        } else if (type == Book::kGroup) {
            setCellText(name_, row, ToUtf8(Book::Group(*entry).GetName()).c_str());
        } else if (type == Book::kCertificate) {
            // Only the certificate branch fills all three columns; contacts and groups have just a
            // name.
            const HxCrypt::CCert cert = trusted::CertificateOf(*entry);
            setCellText(name_, row, ToUtf8(HxCrypt::getPartyCommonName(cert, true)).c_str());
            setCellText(issuer_, row, ToUtf8(HxCrypt::getPartyCommonName(cert, false)).c_str());
            setCellText(expiry_, row, trusted::ExpiryText(cert, 2).c_str());
        }
        return static_cast<int32_t>(row);
    }

    // The entry of a row; IDS_ErrInternal for a row the list does not know.
    int32_t EntryOf(uint32_t row) const {
        auto it = rows_.find(row);
        if (it == rows_.end()) trusted::Internal(kSource, __LINE__);
        return it->second;
    }

private:
    Book& book_;
    uint32_t name_ = 0, issuer_ = 0, expiry_ = 0;
    int32_t fullWidth_ = 0, partWidth_ = 0;
    bool certificateMode_ = false;
    // List row number to book entry ID. Selection handlers reach the book only through this map,
    // so each row added must be in it.
    std::map<uint32_t, int32_t> rows_;
};

// The modal manager window. Its handlers turn selected rows into entry IDs, look the entries up in
// the book afresh, act on the book and then usually call OnViewChanged to rebuild the list. Every
// handler catches its own exceptions and reports them, so none escapes into the dialog callbacks.
// The book is held by reference and must outlive the dialog.
class CRtkAddressBook : public CTarvRtkDialogMem {
public:
    explicit CRtkAddressBook(Book& book) : CTarvRtkDialogMem("Dialog:addressBook"), book_(book) {}

    int32_t RunModal() {
        // The resource context is a local so that it stays in place for the whole modal run and
        // ends with it.
        StRtkResourceContext resources;
        return HX_HOST_CALL(kSource, CTarvRtkDialog::RunModal(false, DialogPluginRef(), nullptr,
                                                              "rtkAddressBook", kResource, 0, 0));
    }

    // The order counts: the list must exist and the popup must have a selected view before
    // OnViewChanged runs, as that reads the view and fills the list.
    void CreateItems() override {
        try {
            using Self = CRtkAddressBook;
            // Both popup events lead to the same refill. Getting both for one choice does no harm,
            // because OnViewChanged rebuilds the list from nothing.
            handlers_.Add(this, dialog_, kView, 5, &Self::OnViewChanged);
            handlers_.Add(this, dialog_, kView, 12, &Self::OnViewChanged);
            handlers_.Add(this, dialog_, kList, 20, &Self::UpdateButtons);
            // Event 22 on the list ends in Open(true) and the edit button in Open(false); the two
            // differ only for a certificate.
            handlers_.Add(this, dialog_, kList, 22, &Self::OnOpen);
            handlers_.Add(this, dialog_, kEdit, 5, &Self::OnEdit);
            handlers_.Add(this, dialog_, kDelete, 5, &Self::OnDelete);
            handlers_.Add(this, dialog_, kNewGroup, 5, &Self::OnNewGroup);
            handlers_.Add(this, dialog_, kAdd, 5, &Self::OnAddContacts);
            handlers_.Add(this, dialog_, kExport, 5, &Self::OnExport);
            handlers_.Add(this, dialog_, kRequest, 5, &Self::OnRequestContact);
            handlers_.Add(this, dialog_, kShowCert, 5, &Self::OnShowCertificate);
            list_ = std::make_unique<CEntryMCLV>(ItemByID(kList), book_);
            CRtkDialogRef(dialog_).SetCancelItem(1);
            FillViewPopup();
            OnViewChanged();
            SetHelpTopic("Dlg_TrustedIdentities");
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }
    bool Validate() override { return true; }
    void Commit() override {}
    // Handlers are dropped before the list, so no event can reach a handler that would use a
    // destroyed list_.
    void DestroyItems() override {
        handlers_.Clear();
        list_.reset();
    }

private:
    // Fills the popup and views_ together, so that a popup index leads to a view code: index 0 is
    // contacts (code 2) and index 1 is certificates (code 1). Index 0 is selected, so the dialog
    // opens on contacts.
    void FillViewPopup() {
        TarvRtkItem popup = ItemByID(kView);
        ClearRtkListItem(popup);
        const std::pair<const char*, int32_t> kViews[] = {{"IDS_ABContactsOnly", kViewContacts},
                                                          {"IDS_ABCertificatesOnly", kViewCertificates}};
        int32_t index = 0;
        for (const auto& [text, code] : kViews) {
            AppendRtkListEntryFromResource(popup, trusted::StringNumber(text), index == 0, index);
            views_[index++] = code;
        }
        SelectRtkListEntryByIndex(popup, 0);
    }

    // Maps the selected popup index to its view code. An index not in views_ gives 0, for which
    // UpdateButtons leaves the new-group and show-certificate buttons as they are.
    int32_t GetView() const {
        auto it = views_.find(GetSelectedRtkEntryIndex(ItemByID(kView)));
        return it == views_.end() ? 0 : it->second;
    }

    // Rebuilds the list from the book, both on a change of view and after an action that may have
    // changed entries. The list is hidden meanwhile, and the buttons are set last because the old
    // rows and their selection are gone.
    void OnViewChanged() {
        try {
            ShowRtkItem(ItemByID(kList), false);
            // The mode comes before any AddEntry call, since the filter and the cell columns
            // depend on it.
            list_->SetCertificateMode(GetView() == kViewCertificates);
            list_->RemoveAll();
            entries_.clear();
            // Entries of every type are requested; AddEntry then drops those that do not belong in
            // the view.
            book_.ListEntryIDs(Book::kAny, entries_);
            for (int32_t id : entries_)
                list_->AddEntry(id);
            ShowRtkItem(ItemByID(kList), true);
            UpdateButtons();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // Sets every selection-dependent button from the current rows and view. It only reads the
    // book, so it can be called at any time while the list exists.
    void UpdateButtons() {
        try {
            const std::vector<uint32_t> rows = list_->selectedRows();
            size_t n = rows.size();
            bool exists = false, editable = false;
            // The entry is looked up only for a single selection. For several rows, editability is
            // not known here, and OnDelete checks it entry by entry.
            if (n == 1) {
                std::unique_ptr<Book::ABE> entry = book_.GetEntry(list_->EntryOf(rows[0]));
                exists = entry != nullptr;
                editable = exists && entry->IsEditable();
                // A row whose entry has left the book counts as no selection, which disables
                // export, edit, delete and show-certificate together.
                if (!exists) n = 0;
            }
            const int32_t view = GetView();
            EnableRtkItem(ItemByID(kExport), n > 0);
            // Editing needs one existing entry but not an editable one; only deletion looks at
            // that flag.
            EnableRtkItem(ItemByID(kEdit), n == 1 && exists);
            trusted::SetItemText(ItemByID(kEdit),
                                 trusted::Named(view == kViewCertificates ? "IDS_ADDRESSBOOK_EDITTRUST"
                                                                          : "IDS_ADDRESSBOOK_EDITBUTTON"));
            // One read-only entry gives n = 1 and editable false, so deletion is disabled. Two
            // rows enable it even if one is read-only, because OnDelete passes over that one.
            EnableRtkItem(ItemByID(kDelete), n > 1 || (n == 1 && editable));
            if (view == kViewCertificates) {
                EnableRtkItem(ItemByID(kNewGroup), false);
                ShowRtkItem(ItemByID(kShowCert), true);
                EnableRtkItem(ItemByID(kShowCert), n == 1);
            } else if (view == kViewContacts) {
                EnableRtkItem(ItemByID(kNewGroup), true);
                ShowRtkItem(ItemByID(kShowCert), false);
            }
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // The one selected entry; IDS_ErrInternal when its row or entry is gone.
    std::unique_ptr<Book::ABE> SelectedEntry(bool& one) {
        const std::vector<uint32_t> rows = list_->selectedRows();
        one = rows.size() == 1;
        // With no row or several, the answer is null and one is false, which callers take as
        // nothing to do. When one is true the returned pointer is never null, so they need not
        // test it.
        if (!one) return nullptr;
        std::unique_ptr<Book::ABE> entry = book_.GetEntry(list_->EntryOf(rows[0]));
        if (!entry) trusted::Internal(kSource, __LINE__);
        return entry;
    }

    // Edits the trust on an import contact made from the certificate, with the details and policy
    // tabs shown and no warning. Only a result of 1 passes that contact on to ImportContactList;
    // otherwise the edits are dropped with it.
    void EditCertificateTrust(const Book::ABE& entry) {
        std::shared_ptr<CImportContact> item = ContactFromAddressBookCert(Book::Certificate(entry));
        if (RunImportSingleContactDialog(CUIContext(), *item,
                                         trusted::StringNumber("IDS_EDIT_CERT_TRUST"), true, true,
                                         false) == 1)
            ImportContactList({item}, false);
    }

    void ShowCertificate(const Book::ABE& entry) {
        // The viewer is given an empty cabinet, as there are no further certificates to go with
        // this one.
        CHxCab none;
        none.EnsureCab();
        CertViewerOptions options;
        // The user may change trust from inside the viewer, which is why both callers read the
        // list again afterwards.
        options.allowTrustEdit = true;
        ShowDialogCertificate(CUIContext(), trusted::CertificateOf(entry), none.Cab(), options);
    }

    // Shared by the edit button and the list's open event. It dispatches on the entry's type and
    // throws through to the caller, which reports.
    void Open(bool byDoubleClick) {
        bool one = false;
        std::unique_ptr<Book::ABE> entry = SelectedEntry(one);
        if (!one) return;
        switch (entry->GetType()) {
        case Book::kContact:
            EditContact(book_, *entry);
            break;
        case Book::kGroup: {
            std::unique_ptr<Book::Group> group;
            EditGroup(group, book_, entry.get());
            break;
        }
        case Book::kCertificate:
            // Opening a certificate from the list shows it, while the edit button goes to its
            // trust settings.
            if (byDoubleClick)
                ShowCertificate(*entry);
            else
                EditCertificateTrust(*entry);
            break;
        // AddEntry can give a row to an entry of another type, so this case ends as an internal
        // error instead of being ignored.
        default:
            trusted::Internal(kSource, __LINE__);
        }
        // Runs whatever the editor's result was, so a cancelled edit also rebuilds the list and
        // loses the selection.
        OnViewChanged();
    }

    void OnEdit() {
        try {
            Open(false);
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }
    void OnOpen() {
        try {
            Open(true);
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnShowCertificate() {
        try {
            bool one = false;
            std::unique_ptr<Book::ABE> entry = SelectedEntry(one);
            if (!one) return;
            if (entry->GetType() == Book::kCertificate) ShowCertificate(*entry);
            // Trust may have been edited in the viewer. A certificate that lost its 0x20 bit no
            // longer passes AddEntry and disappears from the view here.
            OnViewChanged();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // One question per editable entry: true when it was answered with the first button, and
    // deleteCerts then says whether a contact's box was left ticked.
    bool ConfirmDelete(const Book::ABE& entry, bool& deleteCerts) {
        const int32_t type = entry.GetType();
        // One template serves all three types: %ITEM% becomes the word for the type and %NAME% the
        // entry's own name.
        CHxText message = trusted::Named("IDS_DeleteConfirm");
        if (type == Book::kContact) {
            message.ReplaceToken("%ITEM%", trusted::Named("IDS_DeleteContact"));
            message.ReplaceToken("%NAME%", Book::Contact(entry).GetName());
        } else if (type == Book::kGroup) {
            message.ReplaceToken("%ITEM%", trusted::Named("IDS_DeleteGroup"));
            message.ReplaceToken("%NAME%", Book::Group(entry).GetName());
        } else if (type == Book::kCertificate) {
            message.ReplaceToken("%ITEM%", trusted::Named("IDS_DeleteCertificate"));
            // The full distinguished name is used here, where the list shows only the common name,
            // so certificates that share a common name can still be told apart.
            message.ReplaceToken(
                "%NAME%", trusted::Text(ToUtf8(
                              HxCrypt::getPartyDN(trusted::CertificateOf(entry), true))));
            message.Append(static_cast<uint16_t>(trusted::StringNumber("IDS_DeleteCertWarning")));
        } else {
            trusted::Internal(kSource, __LINE__);
        }
        // The alert works on text pointers taken from message and label, so both are locals that
        // live until the alert has been released.
        message.EnsureText();
        CHxText label = trusted::Named("IDS_DeleteContactCerts");
        label.EnsureText();
        CAlertRecord alert;
        AlertInit(alert);
        AlertSetIcon(alert, 2);
        AlertSetMessage(alert, message.Text(), false);
        AlertUseButton(alert, 1);
        AlertUseButton(alert, 2);
        // Only a contact can take certificates with it, so only its question has the box.
        if (type == Book::kContact) AlertSetCheckBox(alert, label.Text(), true, false);
        int32_t pressed = 0;
        try {
            pressed = AlertShow(alert, nullptr);
            // The box must be read before the alert is released. The type test comes first, so
            // deleteCerts is false for groups and certificates, whose alert has no box.
            deleteCerts = type == Book::kContact && AlertCheckBoxValue(alert);
        } catch (...) {
            // The alert is released on the failing path as well, before the exception goes on to
            // OnDelete.
            AlertRelease(alert);
            throw;
        }
        AlertRelease(alert);
        return pressed == 1;
    }

    // Asks about and removes the selected entries one at a time. Each confirmed removal takes
    // effect at once, so declining a later question does not bring back earlier entries.
    void OnDelete() {
        try {
            // The IDs are collected before the first question, so the loop no longer depends on
            // the list's selection.
            std::vector<int32_t> ids;
            for (uint32_t row : list_->selectedRows())
                ids.push_back(list_->EntryOf(row));
            for (int32_t id : ids) {
                std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
                if (!entry) trusted::Internal(kSource, __LINE__);
                // Pairs with UpdateButtons, which enables deletion for any multiple selection:
                // read-only entries are skipped here without a question.
                if (!entry->IsEditable()) continue;
                bool deleteCerts = false;
                // A declined question keeps only this entry; the loop goes on to the next one.
                if (!ConfirmDelete(*entry, deleteCerts)) continue;
                if (entry->GetType() == Book::kContact && deleteCerts) {
                    Book::IDList certs;
                    // The certificate IDs are read while the contact is still in the book; it is
                    // removed last.
                    Book::Contact(*entry).GetCerts(certs);
                    // The lookup skips certificates that are already gone. If contacts with
                    // certificates {7, 8} and {8, 9} are both deleted, 8 goes with the first, and
                    // the second removes only 9.
                    for (int32_t cert : certs)
                        if (book_.GetEntry(cert)) book_.RemoveEntry(cert);
                }
                book_.RemoveEntry(id);
            }
            OnViewChanged();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnNewGroup() {
        try {
            // Groups are shown only in the contacts view, so the handler repeats the condition
            // under which the button is enabled.
            if (GetView() != kViewContacts) return;
            std::unique_ptr<Book::Group> group;
            EditGroup(group, book_, nullptr);
            // EditGroup fills group only on OK, so a cancelled editor leaves the list and its
            // selection as they were.
            if (group) OnViewChanged();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // The chooser starts from an empty list with searching allowed. Nothing is imported unless it
    // is confirmed.
    void OnAddContacts() {
        try {
            ImportContacts contacts;
            if (ChooseContacts(contacts, trusted::Named("IDS_CHOOSE_CONTACTS_TITLE"),
                               trusted::Named("IDS_CHOOSE_CONTACTS_NOTE"), true)) {
                try {
                    ImportContactList(contacts, true);
                } catch (...) {
                    // An import that fails part-way may already have stored some contacts. The
                    // list is read again first, and the exception then goes to the outer handler
                    // to be reported once.
                    OnViewChanged();
                    throw;
                }
                OnViewChanged();
            }
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // Whether the selection exports anything: a certificate, a contact, or a group with a
    // member that is still in the book.
    bool ExportsSomething(const std::vector<int32_t>& ids) const {
        for (int32_t id : ids) {
            std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
            if (!entry) continue;
            // A contact counts without a look at its certificates; only groups are examined
            // further. A group with members 5 and 9, where 5 is gone and 9 is a contact, returns
            // true; an empty group adds nothing and the loop goes on.
            if (entry->GetType() != Book::kGroup) return true;
            Book::IDList members;
            Book::Group(*entry).GetMembers(members);
            for (int32_t m : members)
                if (std::unique_ptr<Book::ABE> member = book_.GetEntry(m);
                    member && member->GetType() == Book::kContact)
                    return true;
        }
        return false;
    }

    // Collects the IDs in selection order, then either exports or explains why there is nothing to
    // export. An empty selection returns without a message.
    void OnExport() {
        try {
            std::vector<int32_t> ids;
            for (uint32_t row : list_->selectedRows())
                ids.push_back(list_->EntryOf(row));
            if (ids.empty()) return;
            if (!ExportsSomething(ids)) {
                trusted::ShowStringAlert(trusted::StringNumber("IDS_AddressBookAlertTitle"),
                                         trusted::StringNumber("IDS_DataExportCert_NoCertError"),
                                         2, 0);
                return;
            }
            // The whole selection is handed over, including entries that ExportsSomething passed
            // over; that check only decides whether to go on at all.
            if (ExportProc())
                ExportProc()(CUIContext(), book_, ids);
            else
                Recorded().push_back(ids);
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnRequestContact() {
        try {
            CHxCab data;
            data.EnsureCab();
            // The fifth word carries the address of data's cabinet, so data must stay alive until
            // the host call returns.
            uintptr_t request[7] = {28, 0, 0, 0, reinterpret_cast<uintptr_t>(data.Cab()), 1, 0};
            TarvHFT table = HostGetTable(HostAtom("RizOreHFT"), 0x10000);
            // Without the table there is no entry to call, so this must stop before TarvEntry uses
            // it.
            if (!table) trusted::Internal(kSource, __LINE__);
            HX_HOST_CALL(kSource, TarvEntry<TarvRizOreEx::RequestProc>(
                                      table, TarvRizOreEx::kExportCertificate)(request));
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    Book& book_;
    // Popup index to view code, written by FillViewPopup and read by GetView.
    std::map<int32_t, int32_t> views_;
    Book::IDList entries_;
    // Exists only between CreateItems and DestroyItems; the handlers use it without a null test.
    std::unique_ptr<CEntryMCLV> list_;
    CNukEventHandlers<CRtkAddressBook> handlers_;
};

} // namespace

// Replaces the export used from the next click on. Passing an empty function goes back to
// recording the selections.
void SetAddressBookExport(AddressBookExportProc proc) {
    ExportProc() = std::move(proc);
}

std::vector<std::vector<int32_t>>& RecordedAddressBookExports() {
    return Recorded();
}

int32_t RunAddressBookDialog() {
    // The hold is declared before the dialog and so destroyed after it, which keeps the book
    // reference valid for the whole run.
    trusted::BookHold hold;
    if (!hold.book) {
        ShowAddressBookAlert();
        return 0;
    }
    CRtkAddressBook dialog(*hold.book);
    return dialog.RunModal();
}
