// The recipients of certificate policies: their list view and commands, the recipient search
// that adds people from the directories, the dialog of refused recipients, the recipient
// picker, and the wizard the certificate security of a document runs.
#include "PolicyStudio.h"
#include "PolicyWizardPanels.h"
#include "RecipientsEditor.h"
#include "WizardItems.h"

#include "HandlerIds.h"

#include "SecPolicy/SecPolicyStore.h"

#include "CResContext.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "ReportException.h"
#include "RtkTextFit.h"

#include "RizOre/CRizOreCrypt.h"
#include "RizOreDialogs/DocSecurityDialogs.h"
#include "RizOreDialogs/SearchForRecipients.h"
#include "RizOre/Directory/NzbDirectory.h"

#include "CertPredicates.h"

#include <HxUtil/Exception.h>

#include <TarvDialogNuk.h>

#include <vector>

namespace secpolicy {

using namespace wizard;

namespace {

// Goes with __LINE__ into the errors thrown and reported below, so a report leads back to its
// place in the code.
constexpr const char* kModule = "CADMPolicyWizardPKI";
constexpr int32_t kRejectedResource = 20228, kPickerResource = 20229;

std::string CellText(const std::string& utf8) {
    return NarrowOf(utf8);
}

// Gives an empty string for a recipient without a name, and AddRow then puts the text of
// IDS_UNKNOWN in the cell.
std::string NameOf(RecipientList::IRecipient& r) {
    return r.HasName() ? Utf8Of(CHxText(r.GetName().GetText())) : std::string();
}

} // namespace

// Builds the columns first, since addColumn fills in name_ and email_, the column numbers AddRow
// writes to. Without a list nothing is added and both widths stay 0.
CRecipientMCLV::CRecipientMCLV(TarvRtkItem item, RecipientList& list)
    : CNukMultiColumnListView(item), recipients_(list) {
    if (!list_) return;
    const TarvRtkRect r = getRect(true);
    const int32_t w = r.right - r.left;
    // The name gets two thirds of the width less 20, the address one third less 10. A list 330
    // wide gives (660 - 60) / 3 = 200 and (330 - 30) / 3 = 100, which leaves 30 over.
    nameWidth_ = (2 * w - 60) / 3;
    emailWidth_ = (w - 30) / 3;
    addColumn(0, UnitsOfString(Ids("IDS_Name")), 0, nameWidth_, 400, 30, 1, &name_);
    addColumn(1, UnitsOfString(Ids("IDS_EMail")), 0, emailWidth_, 400, 30, 1, &email_);
    Refill();
}

// Returns 0 when the list takes no row, and then rows_ stays as it was. Refill relies on this 0
// meaning that there is no row to select.
uint32_t CRecipientMCLV::AddRow(size_t recipient) {
    uint32_t row = 0;
    if (addRow(&row) != 0) return 0;
    RecipientList::IRecipient& r = recipients_.at(recipient);
    const std::string name = NameOf(r);
    setCellText(name_, row, CellText(name.empty() ? TextOfIds(Ids("IDS_UNKNOWN")) : name).c_str());
    setCellText(email_, row,
                CellText(r.HasEmail() ? Utf8Of(CHxText(r.GetEmail().GetText())) : std::string()).c_str());
    // The row remembers an index into the list, not the recipient itself. Erasing or regrouping
    // recipients can make the index stale, so the editor calls Refill after its changes.
    rows_[row] = recipient;
    return row;
}

// A row that AddRow did not record throws. Remove and Permissions call this inside their try
// blocks, so the user sees a report and not a wrong recipient being edited.
size_t CRecipientMCLV::GetRecipient(uint32_t row) const {
    auto it = rows_.find(row);
    if (it == rows_.end()) throw HxUtil::CErr(kModule, __LINE__);
    return it->second;
}

// The row comes by value, which matters to Refill: it passes the key of a map node that the erase
// below destroys.
void CRecipientMCLV::RemoveRow(uint32_t row) {
    removeRow(row);
    rows_.erase(row);
}

void CRecipientMCLV::Refill() {
    if (!list_) return;
    // The loop ends because RemoveRow also takes the row out of rows_. Erasing only the visible
    // row would make it run forever.
    while (!rows_.empty())
        RemoveRow(rows_.begin()->first);
    uint32_t last = 0;
    for (size_t i = 0; i < recipients_.size(); ++i)
        last = AddRow(i);
    // The selection the user had is not kept. With an empty list last is still 0 and nothing is
    // selected.
    if (last) selectRow(last);
}

// The view is built and filled before the body runs, so a read-only editor still shows its
// recipients. The dialog and the list are held by reference and must outlive the editor.
CRecipientsEditor::CRecipientsEditor(CTarvRtkDialog& dialog, RecipientList& list, bool readOnly,
                                     bool allowImport, bool allowPermissions,
                                     RecipientRequirements requirements)
    : dialog_(dialog), list_(list), allowPermissions_(allowPermissions), requirements_(requirements),
      view_(std::make_unique<CRecipientMCLV>(dialog.ItemByID(Code("RcpL")), list)) {
    // Read-only disables the four buttons and returns before any handler is connected, so a change
    // of the selection cannot enable them again through UpdateButtons.
    if (readOnly) {
        for (int32_t id : {Code("Srch"), Code("Brws"), Code("Remv"), Code("Perm")})
            EnableRtkItem(dialog.ItemByID(id), false);
        return;
    }
    using Self = CRecipientsEditor;
    handlers_.Add(this, dialog.Dialog(), Code("Srch"), kTarvNukEventClick, &Self::Search);
    handlers_.Add(this, dialog.Dialog(), Code("Brws"), kTarvNukEventClick, &Self::Browse);
    handlers_.Add(this, dialog.Dialog(), Code("Remv"), kTarvNukEventClick, &Self::Remove);
    handlers_.Add(this, dialog.Dialog(), Code("Perm"), kTarvNukEventClick, &Self::Permissions);
    handlers_.Add(this, dialog.Dialog(), Code("RcpL"), kTarvNukEventRowsSelected,
                  &Self::UpdateButtons);
    // The handler of 'Brws' is connected either way; the disabled button is what keeps the import
    // from being started.
    EnableRtkItem(dialog.ItemByID(Code("Brws")), allowImport);
    // The view selected its last row while it was being built, before the handler for selected
    // rows was connected, so the buttons are set once by hand.
    UpdateButtons();
}

// Runs on each change of the selection and after each edit. Removal needs a selected row;
// permissions need one and the caller's consent as well. Errors are reported here and do not leave
// the event handler.
void CRecipientsEditor::UpdateButtons() {
    try {
        const bool any = !view_->selectedRows().empty();
        EnableRtkItem(dialog_.ItemByID(Code("Remv")), any);
        EnableRtkItem(dialog_.ItemByID(Code("Perm")), any && allowPermissions_);
    } catch (...) {
        ReportException(Ids("IDS_ErrUnknown"), __LINE__, kModule);
    }
}

// Adds through a source (the search, a file); the refused come in their dialog afterwards.
void CRecipientsEditor::AddFrom(RecipientSource source) {
    try {
        std::vector<RejectedRecipient> rejected;
        // False means the source brought nothing: both sources return it before they touch the
        // list or the rejected ones, so there is nothing to show again.
        if (!source(dialog_.HostWindow(), list_, rejected, requirements_)) return;
        // The list is brought up to date before the modal dialog of the refused opens, so the
        // people who were accepted already show behind it.
        view_->Refill();
        UpdateButtons();
        if (!rejected.empty()) RunRejectedRecipientsDialog(dialog_.HostWindow(), rejected);
    } catch (...) {
        ReportException(Ids("IDS_ErrUnknown"), __LINE__, kModule);
    }
}

void CRecipientsEditor::Search() {
    AddFrom(&AddRecipientsFromSearch);
}

void CRecipientsEditor::Browse() {
    // The lambda captures nothing, which lets it turn into the plain function pointer AddFrom
    // takes. It drops the window, as the file import has no parameter for one.
    AddFrom([](TarvUiWindow, RecipientList& list, std::vector<RejectedRecipient>& rejected,
               const RecipientRequirements& requirements) {
        return AddRecipientsFromFile(list, rejected, requirements);
    });
}

void CRecipientsEditor::Remove() {
    try {
        // The rows are turned into list indexes before anything is erased, while the row map still
        // matches the list.
        std::vector<size_t> chosen;
        for (uint32_t row : view_->selectedRows())
            chosen.push_back(view_->GetRecipient(row));
        // Sorting through reverse iterators puts the highest index first, so an erase does not
        // shift those still to come. For 1 and 3, erasing 1 first would move recipient 3 to index
        // 2 and the second erase would hit its neighbour.
        std::sort(chosen.rbegin(), chosen.rend());
        for (size_t i : chosen)
            list_.erase(i);
        view_->Refill();
        UpdateButtons();
    } catch (...) {
        ReportException(Ids("IDS_ErrUnknown"), __LINE__, kModule);
    }
}

// The permission bytes of the selected recipients go through the permissions dialog; a changed
// byte moves its recipient into the group of that code.
void CRecipientsEditor::Permissions() {
    // Works on two parallel vectors: codes[k] is the permission byte of recipient chosen[k]. The
    // dialog edits the bytes in place, so their order must not change in between.
    try {
        std::vector<size_t> chosen;
        for (uint32_t row : view_->selectedRows())
            chosen.push_back(view_->GetRecipient(row));
        if (chosen.empty()) return;
        std::vector<uint8_t> codes;
        // A recipient that has no permissions yet is shown to the dialog with everything allowed.
        for (size_t i : chosen)
            codes.push_back(list_.at(i).HasPermissions() ? list_.at(i).GetPermissions().PermissionsToCode()
                                                         : kPermissionCodeAll);
        // The dialog gets the first byte and the one past the last. When it returns false the
        // edited bytes are dropped and the list stays as it is.
        if (!RunRtkUserPermsDialog(DialogParentContext{dialog_.HostWindow()},
                                   PermissionBytePointer(codes.data()),
                                   PermissionBytePointer(codes.data() + codes.size())))
            return;
        for (size_t k = 0; k < chosen.size(); ++k) {
            ::Permissions p;
            // The type above needs its leading colons, because inside this class the plain name
            // Permissions means this method.
            p.PermissionsFromCode(codes[k]);
            list_.SetPermissions(chosen[k], p);
        }
        view_->Refill();
        UpdateButtons();
    } catch (...) {
        ReportException(Ids("IDS_ErrUnknown"), __LINE__, kModule);
    }
}

namespace {

// Adds the entries of a search or of a certificate file ("fullName", "email", "certificates",
// "defaultEncryptCert"); those without a certificate, or failing what the caller requires,
// come back rejected.
void AddEntries(const CHxCab& entries, RecipientList& list, std::vector<RejectedRecipient>& rejected,
                const RecipientRequirements& requirements) {
    // Entries are keyed "0", "1", "2" and so on, and the first number not found ends the loop.
    // With keys 0, 1 and 3, entry 3 would not be read.
    for (int32_t i = 0; entries.HasKey(std::to_string(i).c_str()); ++i) {
        CHxCab entry = CHxCab::Borrow(SubCab(entries, std::to_string(i).c_str()));
        const std::string name = Utf8Of(TextOf(entry, "fullName"));
        std::optional<HxUtil::CMemBlob> der;
        // The default encryption certificate wins. Only when it is not there as binary data does
        // the first one under "certificates" serve, and later ones in that list are not looked at.
        if (entry.GetType("defaultEncryptCert") == kTarvCabBinary)
            der = entry.GetBinary("defaultEncryptCert");
        else if (TarvCab certs = SubCab(entry, "certificates")) {
            CHxCab c = CHxCab::Borrow(certs);
            if (c.GetType("0") == kTarvCabBinary) der = c.GetBinary("0");
        }
        // An entry with neither certificate is refused with a reason of its own, before any
        // parsing.
        if (!der) {
            rejected.push_back({name, Ids("IDS_EncryptionCertCoudntFind")});
            continue;
        }
        // The try covers one entry at a time, so a certificate that cannot be parsed refuses its
        // own entry and the loop goes on with the next.
        try {
            const CHxText fullName = TextOf(entry, "fullName");
            const CHxText email = TextOf(entry, "email");
            const HxCrypt::CCert cert(*der);
            CHxText why;
            // The predicate runs only if the caller asks for it. Without that requirement a
            // certificate that fails the test is accepted too.
            if (requirements.encryption && !EncryptionCertPredicate().test(cert, why)) {
                rejected.push_back({name, Ids("IDS_NotAnEncryptionCert")});
                continue;
            }
            const UserEntity person = UserEntity::FromCertificate(cert).WithNames(
                name.empty() ? nullptr : &fullName, entry.HasKey("email") ? &email : nullptr);
            // The address is tested on the finished person, after the entry's own names were
            // applied to what the certificate gave.
            if (requirements.email && HxUtil::IsEmpty(person.Email())) {
                rejected.push_back({name, Ids("IDS_RecipientRejectedNoEmail")});
                continue;
            }
            // A new recipient may do everything until the user lowers its permissions; without a
            // group it would get no envelope.
            const auto [index, added] = list.Insert(person);
            // Somebody who was in the list before keeps the permissions already set and is not
            // counted as rejected. Only a new recipient gets the full set.
            if (added) {
                ::Permissions all;
                all.PermissionsFromCode(kPermissionCodeAll);
                list.SetPermissions(index, all);
            }
        } catch (...) {
            rejected.push_back({name, Ids("IDS_NotAnEncryptionCert")});
        }
    }
}

} // namespace

bool AddRecipientsFromSearch(TarvUiWindow parent, RecipientList& list,
                             std::vector<RejectedRecipient>& rejected,
                             const RecipientRequirements& required) {
    // The manager is declared before the vector and the iterators, so it outlives both and is
    // still there while the dialog runs.
    CDirectoryManager manager;
    std::vector<const DirectoryRecord*> directories;
    SelectDirectories(manager, nullptr, nullptr, directories);
    using It = HxUtil::CSTLIterator<const DirectoryRecord*, std::vector<const DirectoryRecord*>::iterator>;
    CHxCab fields, query, requirements, chosen;
    // These are the four keys AddEntries reads from each result. A key added there has to be asked
    // for here as well.
    fields.PutTextList({CHxText("fullName", TextEncoding::Viewer8Bit),
                        CHxText("email", TextEncoding::Viewer8Bit),
                        CHxText("certificates", TextEncoding::Viewer8Bit),
                        CHxText("defaultEncryptCert", TextEncoding::Viewer8Bit)});
    query.PutText("certificates", CHxText("*", TextEncoding::Viewer8Bit).Text());
    // The dialog is told to look for encryption certificates whatever the caller requires. The
    // caller's own conditions come in the parameter required and are applied afterwards by
    // AddEntries.
    requirements.PutBool("encryption", true);
    if (!RunSearchForRecipientsDialog(parent, It(directories.begin()), It(directories.end()), fields,
                                      nullptr, true, query, requirements, chosen))
        return false;
    AddEntries(chosen, list, rejected, required);
    return true;
}

bool AddRecipientsFromFile(RecipientList& list, std::vector<RejectedRecipient>& rejected,
                           const RecipientRequirements& requirements) {
    CHxCab found;
    // Any result but 1 leaves the list and the rejected ones untouched. Otherwise the import has
    // the same form as a search result and takes the same path.
    if (ImportCertificateFile(found) != 1) return false;
    AddEntries(found, list, rejected, requirements);
    return true;
}

namespace {

// The recipients that could not be added, with the reason of each.
class CRejectedRecipientsDlg : public CTarvRtkDialog {
public:
    // Keeps a reference to the caller's vector, so that vector must live until Run returns.
    CRejectedRecipientsDlg(TarvUiWindow parent, const std::vector<RejectedRecipient>& recipients)
        : CTarvRtkDialog(parent), recipients_(recipients) {}
    int32_t Run() {
        StRtkResourceContext resources;
        return HX_HOST_CALL(kModule, RunModal(false, DialogPluginRef(), nullptr,
                                              "admRejectedRecipients", kRejectedResource, 0, 0));
    }
    void CreateItems() override {
        SetRtkItemTextFromResource(ItemByID(Code("note")), Ids("IDS_RejectedRecipientsDlgNote"));
        list_ = std::make_unique<CNukMultiColumnListView>(ItemByID(Code("RejL")));
        const TarvRtkRect r = list_->getRect(true);
        // Both columns get half the width: 301 gives 150 each, the odd unit being dropped.
        const int32_t half = (r.right - r.left) / 2;
        uint32_t name = 0, reason = 0;
        list_->addColumn(0, UnitsOfString(Ids("IDS_Name")), 0, half, 400, 30, 1, &name);
        list_->addColumn(1, UnitsOfString(Ids("IDS_ReasonColon")), 0, half, 400, 30, 1, &reason);
        for (const RejectedRecipient& who : recipients_) {
            uint32_t row = 0;
            // A row the list does not take is skipped, and the recipients after it are still
            // tried.
            if (list_->addRow(&row) != 0) continue;
            list_->setCellText(name, row,
                               CellText(who.name.empty() ? TextOfIds(Ids("IDS_UNKNOWN")) : who.name).c_str());
            list_->setCellText(reason, row, CellText(TextOfIds(who.reason)).c_str());
        }
    }
    bool Validate() override { return true; }
    void Commit() override {}
    // The view wraps an item of this dialog, so it is dropped together with the items.
    void DestroyItems() override { list_.reset(); }

private:
    const std::vector<RejectedRecipient>& recipients_;
    std::unique_ptr<CNukMultiColumnListView> list_;
};

// The recipient picker: title "cTitle" (else the default caption), note "cNote", the list and
// its commands; "bAllowImportFromFile" and "bAllowPermGroups" (both true unless set false)
// allow the certificate-file import and the recipients' permissions; "bRequireEncryptionCert"
// (true unless set false) and "bRequireEmail" (false unless set true) refuse a person whose
// certificate cannot encrypt or who has no e-mail address.
class CRtkRecipientPickerDialog : public CTarvRtkDialog {
public:
    CRtkRecipientPickerDialog(TarvUiWindow parent, const CHxCab& options, RecipientList& list)
        : CTarvRtkDialog(parent), list_(list) {
        // The options are copied, so the dialog does not depend on the caller's cab. EnsureCab
        // gives the later lookups a cab to read even when the caller passed none.
        if (options.Cab()) CopyEntries(options, options_);
        options_.EnsureCab();
    }
    int32_t Run() {
        StRtkResourceContext resources;
        // Every result other than 1 becomes 2, so callers have two values to tell apart.
        return HX_HOST_CALL(kModule, RunModal(false, DialogPluginRef(), nullptr, "rtkRecipientPicker",
                                              kPickerResource, 0, 0)) == 1
                   ? 1
                   : 2;
    }
    void CreateItems() override {
        if (options_.HasKey("cTitle"))
            SetRtkDialogText(Dialog(), TextOf(options_, "cTitle").Text());
        else
            SetRtkDialogTextFromResource(Dialog(), Ids("IDS_DefaultChooseRecipientsDlgCaption"));
        const bool note = options_.HasKey("cNote");
        if (note)
            SetRtkItemTextAndFit(ItemByID(Code("cNot")), TextOf(options_, "cNote").Text(), {},
                                 true, true);
        // Without a note its item is hidden, so no empty field shows.
        ShowRtkItem(ItemByID(Code("cNot")), note);
        // The requirements are filled by position, e-mail first and encryption second. Swapping
        // the two would compile and turn the defaults round.
        editor_ = std::make_unique<CRecipientsEditor>(
            *this, list_, false, options_.GetBool("bAllowImportFromFile", true),
            options_.GetBool("bAllowPermGroups", true),
            RecipientRequirements{options_.GetBool("bRequireEmail", false),
                                  options_.GetBool("bRequireEncryptionCert", true)});
    }
    bool Validate() override { return true; }
    // The editor changes the caller's list while the user works, so nothing is left to write here.
    void Commit() override {}
    void DestroyItems() override { editor_.reset(); }

private:
    RecipientList& list_;
    CHxCab options_;
    std::unique_ptr<CRecipientsEditor> editor_;
};

// A copy of a policy the user keeps: what the wizard was run with stays behind.
void StoreKeptPolicy(const CHxCab& policy) {
    // Works on a copy, so the policy the document is about to use keeps the keys removed below.
    CHxCab kept;
    CopyEntries(policy, kept);
    for (const char* key : {"SP_IsTemporary", "SP_IsImmediate", "SP_Id", "SP_Category"})
        kept.RemoveKey(key);
    CSecPolicyStore& store = SecPolicy_GetPolicyStore();
    std::string id;
    SecPolicy_CreatePolicy(store, kept, &id);
    // The id comes back from the creation; if it is empty there is no stored policy to mark.
    if (!id.empty()) SecPolicy_SetFavorite(store, id, false);
}

} // namespace

void RunRejectedRecipientsDialog(TarvUiWindow parent, const std::vector<RejectedRecipient>& rejected) {
    CRejectedRecipientsDlg(parent, rejected).Run();
}

int32_t RunRecipientPickerDialog(TarvUiWindow parent, const CHxCab& options, RecipientList& list) {
    return CRtkRecipientPickerDialog(parent, options, list).Run();
}

// Sets three hooks through which the document's certificate security reaches this code: the
// wizard, the default policy and the recipients dialog.
void SecPolicy_InstallCertificateWizard() {
    SetCertificatePolicyWizard([](CHxCab& policy) {
        // Only a result of 1 counts as finished; with any other the hook returns false and nothing
        // is stored.
        if (RunNewPolicyWizard(nullptr, Ids("IDS_SP_PKI_DOCPROPS_TITLE"), 1, Atom(kRizOreName), policy,
                               1) != 1)
            return false;
        // A policy that does not say whether it is temporary counts as temporary and is not
        // stored. If storing fails the error is reported, yet the hook still returns true, because
        // the finished policy can be used for the document.
        if (!policy.GetBool("SP_IsTemporary", true)) {
            try {
                StoreKeptPolicy(policy);
            } catch (...) {
                ReportException(Ids("IDS_ErrUnknown"), __LINE__, kModule);
            }
        }
        return true;
    });
    SetDefaultCertificatePolicy(
        [] { return SecPolicy_GetPolicyCopy(SecPolicy_GetPolicyStore(), kPkiDefaultId); });
    // Only the note is set, so the picker's defaults hold: import and permissions allowed, an
    // encryption certificate required, an e-mail address not.
    SetRecipientsDialog([](RecipientList& list) {
        CHxCab options;
        options.PutText("cNote", CHxText(Ids("IDS_SP_RECIPIENTS_NOTE")).Text());
        return RunRecipientPickerDialog(nullptr, options, list) == 1;
    });
}

// Clears the same three hooks the installation sets; a hook added there needs its line here.
void SecPolicy_RemoveCertificateWizard() {
    SetCertificatePolicyWizard(nullptr);
    SetDefaultCertificatePolicy(nullptr);
    SetRecipientsDialog(nullptr);
}

} // namespace secpolicy
