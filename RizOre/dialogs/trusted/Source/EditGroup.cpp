// The group editor: a group's name and its member contacts.  OK writes a new group, or the
// name and members of an editable group; a group that is not editable is shown, not written.
#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "TrustedCommon.h"

#include "CResContext.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "HostFrame.h"
#include "RtkDialog.h"
#include "RtkItemNotifiers.h"
#include "RtkLists.h"
#include "RtkRefs.h"
#include "RtkUtils.h"

#include <algorithm>

namespace {

using trusted::Book;
constexpr const char* kSource = "CRtkEditGroup";
constexpr int32_t kResource = 20213;
const int32_t kName = TarvFourCC("name"), kList = TarvFourCC("list"), kAdd = TarvFourCC("add_"),
              kRemove = TarvFourCC("rem_");

// The list control itself holds the pending members: each entry carries its contact's ID as user
// data, OnAdd and OnRemove change the entries, and Commit reads the IDs back. group_ decides the
// mode. It is null for a new group until Commit creates one, and afterwards TakeGroup hands the
// object to EditGroup.
class CRtkEditGroup : public CTarvRtkDialogMem {
public:
    CRtkEditGroup(Book& book, const Book::ABE* entry)
        : CTarvRtkDialogMem("Dialog:editGroup"), book_(book) {
        if (entry) group_ = std::make_unique<Book::Group>(*entry);
    }

    // Catches nothing, so an exception from the modal run passes through EditGroup to its caller.
    int32_t RunModal() {
        StRtkResourceContext resources;
        return HX_HOST_CALL(kSource, CTarvRtkDialog::RunModal(false, DialogPluginRef(), nullptr,
                                                              "rtkEditGroup", kResource, 0, 0));
    }
    // Moves the group out and leaves group_ null, so it is meant to be called once, after the
    // dialog has closed.
    std::unique_ptr<Book::Group> TakeGroup() { return std::move(group_); }

    void CreateItems() override {
        try {
            notifiers_.Add(this, dialog_, kAdd, &CRtkEditGroup::OnAdd, true, true);
            notifiers_.Add(this, dialog_, kRemove, &CRtkEditGroup::OnRemove, true, true);
            notifiers_.Add(this, dialog_, kList, &CRtkEditGroup::OnList, true, true);
            if (group_) {
                const bool editable = group_->IsEditable();
                SetItemText(kName, group_->GetName());
                EnableRtkItem(ItemByID(kName), editable);
                Book::IDList members;
                group_->GetMembers(members);
                for (int32_t id : members) {
                    std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
                    // Members whose entry is gone or is not a contact are not shown. Since Commit
                    // writes what the list holds, a group of 3 and 7 whose 7 no longer exists is
                    // stored as 3 alone on OK.
                    if (entry && entry->GetType() == Book::kContact) Append(id);
                }
                // Entries of a list are not enabled one by one here: the list goes with the group.
                EnableRtkItem(ItemByID(kList), editable);
                // Comes before UpdateButtons, which looks at the selection to decide whether the
                // remove button is enabled.
                SelectRtkListEntryByIndex(ItemByID(kList), 0);
            }
            CRtkItemRef(ItemByID(kName)).SetActive(1);
            UpdateButtons();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    // An empty name is always refused. The duplicate search is made only for a new group, because
    // for an existing one it could find the group being edited. fault stays null when the name is
    // accepted.
    bool Validate() override {
        const CHxText name = trusted::ItemText(ItemByID(kName));
        const char* fault = nullptr;
        if (ToUtf8(name).empty())
            fault = "IDS_ErrCreateAddressBookEntry";
        else if (!group_ && book_.FindGroupByName(name))
            fault = "IDS_ErrDuplicateAddressBookEntry";
        if (!fault) return true;
        CHxText message = trusted::Named(fault);
        // Both messages take the same token, so one replacement serves either fault.
        message.ReplaceToken("%TYPE%", trusted::Named("IDS_ErrCreateGroupEntry"));
        trusted::ShowMessage(message, 2);
        CRtkItemRef(ItemByID(kName)).SetActive(1);
        return false;
    }

    // Has three outcomes: a null group_ creates a group, an editable one gets the name and
    // members, and any other is left untouched although the dialog still closes normally.
    void Commit() override {
        const Book::IDList members = GetMemberIDs();
        const CHxText name = trusted::ItemText(ItemByID(kName));
        if (!group_) {
            const int32_t id = book_.AddGroup(name, members);
            // An ID of 0 means that the book did not add the group, so there is no entry to load
            // below.
            if (id == 0) trusted::Internal(kSource, __LINE__);
            // Loaded from the new entry, so that TakeGroup delivers the group as the book holds
            // it.
            group_ = std::make_unique<Book::Group>(*book_.GetEntry(id));
        } else if (group_->IsEditable()) {
            group_->SetName(name);
            group_->SetMembers(members);
        }
    }

    void DestroyItems() override { notifiers_.DeleteAll(); }

    // Returns the members in list order. The ID is recovered from the pointer-sized user data by
    // way of intptr_t, the reverse of the cast in Append. A missing list gives an empty result.
    Book::IDList GetMemberIDs() const {
        Book::IDList out;
        CRtkListRef list = CRtkItemRef(ItemByID(kList)).GetList();
        for (int32_t i = 0, n = list ? list.Count() : 0; i < n; ++i)
            out.push_back(static_cast<int32_t>(
                reinterpret_cast<intptr_t>(list.GetEntry(i).GetUserData())));
        return out;
    }

    virtual void UpdateButtons() {
        // A group that is not editable needs no search for candidates, so both buttons are
        // disabled and the method ends here. A null group_ is a new group and counts as editable.
        if (group_ && !group_->IsEditable()) {
            EnableRtkItem(ItemByID(kAdd), false);
            EnableRtkItem(ItemByID(kRemove), false);
            return;
        }
        // Addable walks the whole book, and this runs on every notification from the list, so its
        // cost grows with the size of the book.
        EnableRtkItem(ItemByID(kAdd), !Addable().empty());
        CRtkListRef list = CRtkItemRef(ItemByID(kList)).GetList();
        EnableRtkItem(ItemByID(kRemove), list && list.SelectedCount() == 1);
    }

private:
    void SetItemText(int32_t id, const CHxText& text) { trusted::SetItemText(ItemByID(id), text); }

    // The ID must name an existing entry, since the result of GetEntry is used directly.
    // CreateItems checks this beforehand, and OnAdd passes on IDs that Addable has just found in
    // the book.
    void Append(int32_t id) {
        const Book::Contact contact(*book_.GetEntry(id));
        CRtkEntryRef entry(
            AppendRtkListEntry(ItemByID(kList), CHxText(contact.GetName()).Text(), false, id));
        // GetMemberIDs reads the ID from here, so an entry added without this step would not be
        // saved as the right member.
        entry.SetUserData(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    }

    // Lists the book's contacts that are not yet in the list: with contacts 3, 7 and 9 and member
    // 3 it gives 7 and 9. Groups and certificates are filtered out, so a group cannot become a
    // member of another.
    Book::IDList Addable() const {
        const Book::IDList members = GetMemberIDs();
        Book::IDList all, out;
        book_.ListEntryIDs(Book::kAny, all);
        for (int32_t id : all) {
            std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
            if (entry && entry->GetType() == Book::kContact &&
                std::find(members.begin(), members.end(), id) == members.end())
                out.push_back(id);
        }
        return out;
    }

    void OnAdd(TarvRtkNotifier) {
        try {
            // Kept in a local variable because the selector refers to this vector for as long as
            // it is open.
            const Book::IDList candidates = Addable();
            std::vector<int32_t> chosen;
            if (SelectAddressBookEntries(book_, candidates,
                                         trusted::StringNumber("IDS_RIZORE_SELECT_CONTACTS"),
                                         chosen) != 1)
                return;
            for (int32_t id : chosen)
                Append(id);
            UpdateButtons();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnRemove(TarvRtkNotifier) {
        try {
            CRtkListRef list = CRtkItemRef(ItemByID(kList)).GetList();
            // Checked again although the button is enabled only for a single selection, since the
            // index below is taken from the first selected entry.
            if (!list || list.SelectedCount() != 1) return;
            list.Remove(list.GetSelected(0).GetIndex());
            UpdateButtons();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnList(TarvRtkNotifier) {
        try {
            UpdateButtons();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    Book& book_;
    // Null while a new group is being edited. Commit fills it, and TakeGroup empties it again.
    std::unique_ptr<Book::Group> group_;
    CRtkItemNotifiersEx<CRtkEditGroup> notifiers_;
};

} // namespace

void EditGroup(std::unique_ptr<Book::Group>& out, Book& book, const Book::ABE* group) {
    // Cleared first, so out is empty after a cancelled dialog or an exception. For the same reason
    // group must not point to the object that out owns, which would be gone before the constructor
    // reads it.
    out.reset();
    CRtkEditGroup dialog(book, group);
    if (dialog.RunModal() == 1) out = dialog.TakeGroup();
}
