// The entry selector: the candidate entries of the address book in a list of several
// selectable entries; OK hands back the selected entries' IDs in the order of the selection.
#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "TrustedCommon.h"

#include "CResContext.h"
#include "HostFrame.h"
#include "RtkDialog.h"
#include "RtkLists.h"
#include "RtkRefs.h"
#include "RtkUtils.h"

#include <HxCrypt/Certificates/CertParty.h>

namespace {

using trusted::Book;
constexpr const char* kSource = "CRtkEntrySelector";
constexpr int32_t kResource = 20214;
const int32_t kList = TarvFourCC("list");

// Shows one list entry per candidate and keeps the candidate's ID in the entry's user data. The
// choice stays in the control until Commit copies it to selection_, which SelectAddressBookEntries
// passes on once the modal run has returned 1.
class CRtkEntrySelector : public CTarvRtkDialogMem {
public:
    CRtkEntrySelector(Book& book, const std::vector<int32_t>& candidates, int32_t title)
        : CTarvRtkDialogMem("Dialog:entrySelector"), book_(book), candidates_(candidates),
          title_(title) {}

    int32_t RunModal() {
        StRtkResourceContext resources;
        return HX_HOST_CALL(kSource, CTarvRtkDialog::RunModal(false, DialogPluginRef(), nullptr,
                                                              "rtkEntrySelector", kResource, 0, 0));
    }
    const std::vector<int32_t>& GetSelection() const { return selection_; }

    // Each candidate gets an entry: certificates show their distinguished name, contacts their
    // name. An ID without an entry, or with one of another type, is still added, with empty text.
    void CreateItems() override {
        SetRtkDialogTextFromResource(dialog_, title_);
        TarvRtkItem list = ItemByID(kList);
        ClearRtkListItem(list);
        RtkItemSuite_Focus(list);
        CRtkItemRef(list).SetStyle(1);
        for (int32_t id : candidates_) {
            std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
            std::string text;
            if (entry && entry->GetType() == Book::kCertificate)
                text = ToUtf8(HxCrypt::getPartyDN(trusted::CertificateOf(*entry), true));
            else if (entry && entry->GetType() == Book::kContact)
                text = ToUtf8(Book::Contact(*entry).GetName());
            CRtkEntryRef added(
                AppendRtkListEntry(list, trusted::Text(text).Text(), false, id));
            // Commit reads the ID back from the user data, so the choice does not depend on the
            // text, which may be the same for two entries.
            added.SetUserData(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
        }
        SelectRtkListEntryByIndex(list, 0);
    }
    // Accepts an empty selection too; the result is then 1 with no IDs, and the loops in the
    // callers' add handlers do nothing.
    bool Validate() override { return true; }
    // Starts from an empty selection_ and follows the order of the selected entries: if these
    // carry 9 and then 4, the result is 9, 4. A missing list yields no IDs, and a null entry is
    // skipped.
    void Commit() override {
        selection_.clear();
        CRtkListRef list = CRtkItemRef(ItemByID(kList)).GetList();
        for (int32_t i = 0, n = list ? list.SelectedCount() : 0; i < n; ++i)
            if (CRtkEntryRef entry = list.GetSelected(i))
                selection_.push_back(static_cast<int32_t>(
                    reinterpret_cast<intptr_t>(entry.GetUserData())));
    }
    void DestroyItems() override {}

private:
    static void RtkItemSuite_Focus(TarvRtkItem item) {
        if (item) CRtkItemRef(item).SetActive(1);
    }

    Book& book_;
    // A reference, not a copy: the caller's vector must stay alive and unchanged until the dialog
    // has closed.
    const std::vector<int32_t>& candidates_;
    int32_t title_;
    // Filled by Commit alone, so it stays empty when the dialog is cancelled.
    std::vector<int32_t> selection_;
};

} // namespace

// Returns the modal result, with 1 for acceptance. Only then is selection replaced, including by
// an empty vector; otherwise the caller's vector keeps what it held before.
int32_t SelectAddressBookEntries(Book& book, const std::vector<int32_t>& candidates,
                                 int32_t title, std::vector<int32_t>& selection) {
    CRtkEntrySelector selector(book, candidates, title);
    const int32_t result = selector.RunModal();
    if (result == 1) selection = selector.GetSelection();
    return result;
}
