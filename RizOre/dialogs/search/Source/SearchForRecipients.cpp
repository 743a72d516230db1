/*
 * Runs the modal search for recipients: the user's name and e-mail texts become criteria, one or
 * more directories are asked through callbacks of their connections, and suitable entries become
 * rows. Choosing a directory turns items on according to the callbacks its connection has, and may
 * list members at once. Search, listing and custom search end in the same step that fills the
 * rows, which appends, so the old rows are cleared first. The selected entries are taken on OK and
 * copied to the caller after the run.
 */
#include "RizOreDialogs/SearchForRecipients.h"
#include "CaughtFailure.h"
#include "SearchConnections.h"
#include "SearchResultsList.h"

#include "AlertRecord.h"
#include "CHxText.h"
#include "CResContext.h"
#include "CSubPluginPrefs.h"
#include "CWyDoc.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "NukEventHandlers.h"
#include "RtkDialog.h"
#include "RtkLists.h"
#include "RtkRefs.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <TarvUiAlert.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSource = "CRtkSearchForRecipients";
constexpr int32_t kResource = 20524;
constexpr int32_t kOK = 1, kCancel = 2, kHelp = 4;
constexpr int32_t kName = TarvFourCC("NamE"), kEMail = TarvFourCC("EmlE"),
                  kSearch = TarvFourCC("SrcB"), kResults = TarvFourCC("RslL"),
                  kOptions = TarvFourCC("AdvC"), kAll = TarvFourCC("AllB"),
                  kDirectories = TarvFourCC("DirL"), kGroups = TarvFourCC("GrpL"),
                  kCustom = TarvFourCC("CstB"), kSearchCluster = TarvFourCC("SrcC"),
                  kResultCluster = TarvFourCC("RslC");
// Key of the stored answer that silences the notice about an empty result.
constexpr const char* kNoResultsKey = "qvkline:NoSearchResults";
constexpr const char* kDefaultDirectory = "QvkHandler:DefDirectory";

CHxText Resource(const char* name) {
    return CHxText(static_cast<uint16_t>(StringTableNumber(name)));
}

// A null text is not the same as an empty one here: it stands for no group.
CHxText NoText() {
    return CHxText(static_cast<TarvText>(nullptr));
}

// A text of the template with "%DIRECTORY%" and "%ERROR%" replaced.
CHxText Failure(const char* resource, const CHxText& directory, const CHxText& error) {
    // A null error is replaced by an empty text, so "%ERROR%" vanishes from the message instead of
    // being passed a null.
    CHxText t = Resource(resource);
    t.ReplaceToken("%DIRECTORY%", directory);
    t.ReplaceToken("%ERROR%", error.Text() ? error : CHxText());
    return t;
}

// The toolkit drives this through its overrides: CreateItems builds the rows object and the
// handlers, Commit takes the selection and DestroyItems lets both go. Event handlers catch their
// exceptions and report them, so none passes into the toolkit.
class CRtkSearchForRecipients : public CTarvRtkDialog {
public:
    // The criteria and fields become members, but the directories are kept as pointers. The
    // records behind the range must therefore live until the dialog is done.
    CRtkSearchForRecipients(TarvUiWindow parent, const DirectoryIterator& first,
                            const DirectoryIterator& end, const CHxCab& outputFields,
                            const CHxCab* customOutputFields, bool showDirectoryOptions,
                            const CHxCab& extraCriteria, const CHxCab& requirements)
        : CTarvRtkDialog(parent), parent_(parent), outputFields_(outputFields),
          customOutputFields_(customOutputFields ? std::make_unique<CHxCab>(*customOutputFields)
                                                 : nullptr),
          extraCriteria_(extraCriteria), requirements_(requirements),
          showDirectoryOptions_(showDirectoryOptions) {
        // Next() changes the iterator and first is const, so a clone walks the range. An empty
        // range ends the loop at once and leaves no directories.
        std::unique_ptr<DirectoryIterator> it(first.Clone());
        for (; !it->Equals(&end); it->Next())
            directories_.push_back(it->Get());
    }

    int32_t Run() {
        // Stays alive across the modal run, which loads the dialog from the resources.
        StRtkResourceContext context;
        return HX_HOST_CALL(kSource, RunModal(false, DialogPluginRef(), parent_,
                                              "rtkSearchForRecipients", kResource, 0, 0));
    }
    const std::vector<CHxCab>& Chosen() const { return chosen_; }

    // The rows object is made before the first UpdateOKButton, which asks it for the selected
    // count; with no rows yet, OK starts disabled. The handlers for the directory items are added
    // just when those items are shown.
    void CreateItems() override {
        try {
            EnableRtkItem(ItemByID(kSearch), false);
            ShowRtkItem(ItemByID(kCustom), false);
            results_ = std::make_unique<CSearchResultsMCLV>(ItemByID(kResults));
            UpdateOKButton();
            On(kSearch, kTarvNukEventClick, &CRtkSearchForRecipients::OnSearch);
            On(kResults, kTarvNukEventRowsSelected, &CRtkSearchForRecipients::UpdateOKButton);
            if (showDirectoryOptions_) {
                On(kAll, kTarvNukEventClick, &CRtkSearchForRecipients::OnAllDirectories);
                On(kDirectories, kTarvNukEventChanged, &CRtkSearchForRecipients::OnDirectoryChosen);
                On(kGroups, kTarvNukEventChanged, &CRtkSearchForRecipients::OnGroupChosen);
                On(kCustom, kTarvNukEventClick, &CRtkSearchForRecipients::OnCustomSearch);
                // The tick is set in code and its handler called directly, so the lists, fields
                // and buttons match it from the start without waiting for an event.
                CRtkItemRef(ItemByID(kAll)).SetBool(1);
                OnAllDirectories();
            } else {
                // With the options hidden there is nothing to choose from, and OnSearch asks each
                // directory of the range.
                Collapse();
            }
            On(kName, kTarvNukEventChanged, &CRtkSearchForRecipients::UpdateSearchButton);
            On(kEMail, kTarvNukEventChanged, &CRtkSearchForRecipients::UpdateSearchButton);
        } catch (...) {
            Report(__LINE__);
        }
    }
    // OK is enabled while a row is selected, so there is nothing more to check here.
    bool Validate() override { return true; }
    void Commit() override {
        try {
            // Must happen while the rows still exist: DestroyItems frees them, and the caller
            // reads Chosen() after the run.
            if (results_) chosen_ = results_->TakeSelected();
        } catch (...) {
            Report(__LINE__);
        }
    }
    void DestroyItems() override {
        // The handlers go first, since they call members that use results_.
        handlers_.Clear();
        results_.reset();
    }

private:
    // Ties an item's event to a member function of this object; the binding is held in handlers_
    // until that is cleared.
    void On(int32_t item, int32_t kind, void (CRtkSearchForRecipients::*member)()) {
        handlers_.Add(this, Dialog(), item, kind, member);
    }
    // Reporting may itself throw. That second failure is just logged, so the function can be
    // called from a catch block without a new exception leaving it.
    static void Report(int32_t line) {
        try {
            CQvkError::Report(line, kSource);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting an error");
        }
    }
    static void Alert(const CHxText& text) {
        // A null text is shown as an empty one. The temporary it comes from lives until the end of
        // this statement, hence until the alert has closed.
        QuickOKAlert(nullptr, text.Text() ? text.Text() : CHxText().Text(), nullptr, 2, 0, false);
    }

    // The options hidden: what stands below them moves up into their place.
    void Collapse() {
        ShowRtkItem(ItemByID(kOptions), false);
        const int32_t d = GetRtkItemBounds(ItemByID(kSearchCluster)).top -
                          GetRtkItemBounds(ItemByID(kOptions)).top;
        for (int32_t id : {kSearchCluster, kResultCluster, kOK, kCancel, kHelp}) {
            TarvRtkItem item = ItemByID(id);
            // An item that the layout does not have is skipped.
            if (!item) continue;
            TarvRtkRect r = GetRtkItemBounds(item);
            r.top -= d;
            r.bottom -= d;
            SetRtkItemBounds(item, r);
        }
        CRtkDialogRef dialog(Dialog());
        TarvRtkRect r = dialog.GetBounds();
        // Only the bottom edge moves, so the dialog keeps its place on the screen and loses
        // height.
        r.bottom -= d;
        dialog.SetBounds(r);
    }

    CHxText ItemText(int32_t id) const {
        // The item hands out a new text, which Adopt takes over so that it is freed with t.
        CHxText t = CHxText::Adopt(NewTextFromRtkItem(ItemByID(id)));
        return t;
    }
    // A null text and an empty one both count as nothing typed.
    bool HasText(int32_t id) const {
        CHxText t = ItemText(id);
        return t.Text() && !t.IsEmpty();
    }

    // One of the two fields is enough. While something is typed Search is the default button, so
    // Enter searches; with both fields empty the default is left as it was.
    void UpdateSearchButton() {
        try {
            const bool typed = HasText(kName) || HasText(kEMail);
            EnableRtkItem(ItemByID(kSearch), typed);
            if (typed) CRtkDialogRef(Dialog()).SetDefaultItem(kSearch);
        } catch (...) {
            Report(__LINE__);
        }
    }
    void UpdateOKButton() {
        try {
            // The null test covers calls made while there is no rows object, before CreateItems
            // has built it or after DestroyItems.
            EnableRtkItem(ItemByID(kOK), results_ && results_->SelectedCount() > 0);
        } catch (...) {
            Report(__LINE__);
        }
    }

    // Clearing the rows takes the selection with it, so OK is brought up to date in the same step.
    void ClearResults() {
        if (results_) results_->Clear();
        UpdateOKButton();
    }

    // Reads back the record pointer that FillDirectories hung on the row. Null when nothing is
    // selected, as when the list was cleared for the search in all directories.
    const DirectoryRecord* SelectedDirectory() const {
        TarvRtkEntry entry = GetSelectedRtkEntry(ItemByID(kDirectories));
        return entry ? static_cast<const DirectoryRecord*>(CRtkEntryRef(entry).GetUserData())
                     : nullptr;
    }
    // The selected group; none for IDS_GROUPS_ALL or no selection.
    CHxText SelectedGroup() const {
        TarvRtkEntry entry = GetSelectedRtkEntry(ItemByID(kGroups));
        if (!entry) return NoText();
        CHxText group = CHxText::Adopt(NewTextFromRtkEntry(entry));
        // The row for all groups is recognised by its text, compared unit by unit with the string
        // it was made from. It yields a null text, which the directory calls receive in place of a
        // group name.
        if (!group.Text() ||
            GetRtkEntryUnits(entry) == UnitsOfString(StringTableNumber("IDS_GROUPS_ALL")))
            return NoText();
        return group;
    }

    // Ticked, the directory and group lists are emptied and disabled and the name and e-mail
    // fields are on. Unticked, the lists are filled and the first directory is treated as if the
    // user had chosen it.
    void OnAllDirectories() {
        try {
            if (CRtkItemRef(ItemByID(kAll)).GetBool()) {
                for (int32_t id : {kDirectories, kGroups}) {
                    // An emptied list has no selection, so SelectedGroup answers none and a search
                    // of all directories is not limited to a group chosen earlier.
                    ClearRtkListItem(ItemByID(id));
                    EnableRtkItem(ItemByID(id), false);
                }
                ShowRtkItem(ItemByID(kCustom), false);
                for (int32_t id : {kName, kEMail})
                    EnableRtkItem(ItemByID(id), true);
                EnableRtkItem(ItemByID(kSearch), true);
                // Decides by the typed text: the button enabled just above goes off again when
                // both fields are empty.
                UpdateSearchButton();
                return;
            }
            EnableRtkItem(ItemByID(kDirectories), true);
            FillDirectories();
            // Called directly, since this handler has to run for the row that FillDirectories
            // selects in code.
            OnDirectoryChosen();
        } catch (...) {
            Report(__LINE__);
        }
    }

    // The default directory first, the others behind in the range's order; the first selected.
    void FillDirectories() {
        const TarvAtom preferred = CRizOrePrefs().GetAtom(kDefaultDirectory, kTarvNullAtom);
        std::vector<const DirectoryRecord*> ordered;
        for (const DirectoryRecord* d : directories_)
            if (preferred != kTarvNullAtom && d->id == preferred) ordered.push_back(d);
        for (const DirectoryRecord* d : directories_)
            if (preferred == kTarvNullAtom || d->id != preferred) ordered.push_back(d);
        TarvRtkItem list = ItemByID(kDirectories);
        ClearRtkListItem(list);
        for (const DirectoryRecord* d : ordered) {
            TarvRtkEntry entry = AppendRtkListEntry(list, d->name.Text(), false, 0);
            // User data is not const, so the const is cast away here; SelectedDirectory puts it
            // back.
            if (entry) CRtkEntryRef(entry).SetUserData(const_cast<DirectoryRecord*>(d));
        }
        SelectRtkListEntryByIndex(list, 0);
    }

    // Starts by clearing the rows and turning off what depends on the directory, then turns on
    // what its connection offers. If the connection fails, the early return leaves those items
    // off.
    void OnDirectoryChosen() {
        try {
            ClearResults();
            ClearRtkListItem(ItemByID(kGroups));
            EnableRtkItem(ItemByID(kGroups), false);
            for (int32_t id : {kSearch, kName, kEMail})
                EnableRtkItem(ItemByID(id), false);
            ShowRtkItem(ItemByID(kCustom), false);
            const DirectoryRecord* dir = SelectedDirectory();
            // Thrown to reach the catch below, which reports it.
            if (!dir) throw HxUtil::CErr(kSource, __LINE__);
            CHxText error;
            const CRizOreDirConnection c = connections_.Get(*dir, error);
            if (c.IsEmpty()) return Alert(error);
            if (c.Record()->customUISearch) ShowRtkItem(ItemByID(kCustom), true);
            // A connection without the standard search leaves the button and both fields disabled.
            if (c.Record()->search)
                for (int32_t id : {kSearch, kName, kEMail})
                    EnableRtkItem(ItemByID(id), true);
            if (c.Record()->groups) {
                TarvRtkItem groups = ItemByID(kGroups);
                // The row for all groups comes first and is there even when the names below cannot
                // be read.
                AppendRtkListEntryFromResource(groups, StringTableNumber("IDS_GROUPS_ALL"), true,
                                               0);
                EnableRtkItem(groups, true);
                CHxCab names;
                // The callback fills a cab it is given, so an empty one has to exist before the
                // call.
                names.EnsureCab();
                // The names are read on the result 1 and no other, from key 0 up to the first
                // missing number.
                if (TarvCallbackProc<DirConnCabProc>(c.Record()->groups)(c.Record(), names.Cab()) ==
                    1)
                    for (int32_t i = 0; names.HasKey(i); ++i)
                        AppendRtkListEntry(groups, names.GetTextRef(i), false, 0);
            }
            // Lists straight away, for the group selected at this moment or with a null group when
            // there is none.
            if (c.Record()->list) ListGroup(*dir, c);
            // Search stays off for a directory without the standard search, typed text or not.
            if (c.Record()->search) UpdateSearchButton();
        } catch (...) {
            Report(__LINE__);
        }
    }

    void OnGroupChosen() {
        try {
            const DirectoryRecord* dir = SelectedDirectory();
            if (!dir) throw HxUtil::CErr(kSource, __LINE__);
            CHxText error;
            const CRizOreDirConnection c = connections_.Get(*dir, error);
            if (c.IsEmpty()) return Alert(error);
            // Without a listing callback a new group changes nothing on the screen; it takes
            // effect with the next search, which passes the group along. The old rows stay, so
            // this comes before the clearing.
            if (!c.Record()->list) return;
            // ShowResults appends, so the rows of the former group have to go first.
            ClearResults();
            ListGroup(*dir, c);
        } catch (...) {
            Report(__LINE__);
        }
    }

    // Relies on its callers to have cleared the rows. On a result other than 1 the list stays
    // empty, and the alert names the directory and the connection's last error.
    void ListGroup(const DirectoryRecord& dir, const CRizOreDirConnection& c) {
        CHxCab results;
        results.EnsureCab();
        CHxText group = SelectedGroup();
        if (TarvCallbackProc<DirConnListProc>(c.Record()->list)(c.Record(), group.Text(),
                                                                results.Cab()) != 1)
            return Alert(Failure("IDS_LIST_FAILED", dir.name, LastError(c)));
        ShowResults(results);
    }

    // Lets the directory run its own search window and shows what it puts into the cab. The
    // selected group is passed along, but the name and e-mail fields are not read.
    void OnCustomSearch() {
        try {
            ClearResults();
            const DirectoryRecord* dir = SelectedDirectory();
            if (!dir) throw HxUtil::CErr(kSource, __LINE__);
            CHxText error;
            const CRizOreDirConnection c = connections_.Get(*dir, error);
            if (c.IsEmpty()) return Alert(error);
            if (!c.Record()->customUISearch) return;
            CHxCab results;
            results.EnsureCab();
            CHxText group = SelectedGroup();
            if (TarvCallbackProc<DirConnListProc>(c.Record()->customUISearch)(
                    c.Record(), group.Text(), results.Cab()) != 1)
                return Alert(Failure("IDS_SEARCH_FAILED", dir->name, LastError(c)));
            ShowResults(results);
        } catch (...) {
            Report(__LINE__);
        }
    }

    // The texts and the group are read before the directories are asked. Search is disabled for
    // that time and enabled again at the end.
    void OnSearch() {
        try {
            CWyCursor busy;
            // After the search Enter is meant for the results, so OK becomes the default; typing
            // again gives it back to Search in UpdateSearchButton.
            CRtkDialogRef(Dialog()).SetDefaultItem(kOK);
            EnableRtkItem(ItemByID(kSearch), false);
            const CHxText name = ItemText(kName), email = ItemText(kEMail);
            const CHxText group = SelectedGroup();
            ClearResults();
            CHxText errors;
            CHxCab combined;
            combined.EnsureCab();
            bool ok = true;
            // With the options hidden the check box is not asked, and the search covers the whole
            // range.
            if (!showDirectoryOptions_ || CRtkItemRef(ItemByID(kAll)).GetBool()) {
                for (const DirectoryRecord* d : directories_)
                    ok = SearchOneDirectory(*d, name, email, group, combined, errors) && ok;
            } else if (const DirectoryRecord* d = SelectedDirectory()) {
                ok = SearchOneDirectory(*d, name, email, group, combined, errors);
            }
            // Failures are collected and told in one alert, and what the other directories found
            // is shown all the same.
            if (!ok) Alert(errors);
            ShowResults(combined);
            UpdateOKButton();
            EnableRtkItem(ItemByID(kSearch), true);
        } catch (...) {
            Report(__LINE__);
        }
    }

    // Adds what one directory finds to the combined cab. False means that a line was added to
    // errors, either because the connection is missing or because the search failed.
    bool SearchOneDirectory(const DirectoryRecord& dir, const CHxText& name, const CHxText& email,
                            const CHxText& group, CHxCab& combined, CHxText& errors) {
        CHxText error;
        const CRizOreDirConnection c = connections_.Get(dir, error);
        if (!c.IsEmpty()) {
            CHxCab found;
            found.EnsureCab();
            if (SearchDirectory(dir, c, name, email, group, found, error)) {
                for (int32_t i = 0; found.HasKey(i); ++i) {
                    // A value that is not a cab is passed over, but the count goes on to the next
                    // key.
                    if (found.GetType(i) != kTarvCabCab) continue;
                    CHxCab entry = found.GetCab(i);
                    CHxCab copy(entry.Cab());
                    // combined holds nothing but these entries, so its key count is the next free
                    // number: after three entries from one directory the next directory starts at
                    // key 3.
                    combined.PutCab(combined.NumKeys(), copy.Handover());
                }
                return true;
            }
        }
        if (error.Text()) errors.Append(error.Text());
        // The break is added even when there is no text, so each failed directory takes at least
        // one line in the alert.
        errors.Append("\r");
        return false;
    }

    // Asks the connection for the fields; false with the error text when one is refused.
    bool SetFields(TarvCallback proc, const CRizOreDirConnection& c, const CHxCab& fields,
                   const DirectoryRecord& dir, CHxText& error) {
        CHxCab refused;
        refused.EnsureCab();
        // The callback's result is not used: one entry in refused is enough to count as a failure.
        TarvCallbackProc<DirConnFieldsProc>(proc)(c.Record(), fields.Cab(), refused.Cab());
        if (refused.NumKeys() == 0) return true;
        error = Failure("IDS_SEARCH_FAILED", dir.name, Resource("IDS_SEARCH_FIELDS_REFUSED"));
        return false;
    }

    // Sets the fields on the connection before it searches, since they say what the entries will
    // hold. False always comes with an error text, true may come with nothing found.
    bool SearchDirectory(const DirectoryRecord& dir, const CRizOreDirConnection& c,
                         const CHxText& name, const CHxText& email, const CHxText& group,
                         CHxCab& found, CHxText& error) {
        // Not an error: in a search of all directories, one without the standard search just adds
        // nothing.
        if (!c.Record()->search) return true;
        // Needs both the callback and the caller's custom fields; with either missing the step is
        // left out.
        if (c.Record()->setCustomOutputFields && customOutputFields_ &&
            !SetFields(c.Record()->setCustomOutputFields, c, *customOutputFields_, dir, error))
            return false;
        if (c.Record()->setOutputFields) {
            CHxCab fields(outputFields_);
            fields.EnsureCab();
            // Name and address are added under the next free numbers. With the three texts of
            // SearchContactDirectories under 0 to 2 they become 3 and 4.
            fields.PutText(fields.NumKeys(), CHxText("fullName", TextEncoding::Viewer8Bit).Text());
            fields.PutText(fields.NumKeys(), CHxText("email", TextEncoding::Viewer8Bit).Text());
            if (!SetFields(c.Record()->setOutputFields, c, fields, dir, error)) return false;
        }
        CHxCab criteria;
        criteria.EnsureCab();
        const bool hasName = name.Text() && !name.IsEmpty();
        const bool hasEMail = email.Text() && !email.IsEmpty();
        // A star is added to the typed text: "Ann" goes out as "Ann*". An empty field puts no key
        // in, so it does not narrow the search.
        if (hasName)
            criteria.PutText("fullName",
                             CHxText(name, CHxText("*", TextEncoding::Viewer8Bit).Text()).Text());
        if (hasEMail)
            criteria.PutText("email",
                             CHxText(email, CHxText("*", TextEncoding::Viewer8Bit).Text()).Text());
        // The fixed criteria alone do not start a search; with nothing typed the answer is true
        // and no entries.
        if (!hasName && !hasEMail) return true;
        // Comes after the typed criteria, because keys already present are not overwritten.
        CopyExtraCriteria(criteria);
        if (TarvCallbackProc<DirConnSearchProc>(c.Record()->search)(
                c.Record(), criteria.Cab(), group.Text(), found.Cab()) != 1) {
            error = Failure("IDS_SEARCH_FAILED", dir.name, LastError(c));
            return false;
        }
        return true;
    }

    // The fixed criteria under keys not yet taken, of the kinds a directory reads.
    void CopyExtraCriteria(CHxCab& criteria) const {
        const int32_t n = extraCriteria_.NumKeys();
        for (int32_t i = 0; i < n; ++i) {
            int16_t type = -1;
            // One call gives both the key and its type, and the type decides which pair of calls
            // below moves the value.
            const char* key = extraCriteria_.GetKeyAt(i, &type);
            if (!key || criteria.HasKey(key)) continue;
            switch (type) {
            case kTarvCabInt:
                criteria.PutInt(key, extraCriteria_.GetInt(key, 0));
                break;
            case kTarvCabString:
                criteria.PutString(key, extraCriteria_.GetString(key));
                break;
            case kTarvCabText:
                criteria.PutText(key, extraCriteria_.GetTextRef(key));
                break;
            case kTarvCabBinary:
                criteria.PutBinary(key, extraCriteria_.GetBinary(key));
                break;
            case kTarvCabCab: {
                CHxCab sub = extraCriteria_.GetCab(key);
                CHxCab copy(sub.Cab());
                criteria.PutCab(key, copy.Handover());
                break;
            }
            // Other kinds, such as kTarvCabBool, are left out of the criteria.
            default:
                break;
            }
        }
    }

    // The entries that meet the requirements as rows; the notice when none does.
    void ShowResults(const CHxCab& results) {
        TarvRtkItem list = ItemByID(kResults);
        ShowRtkItem(list, false);
        size_t added = 0;
        for (int32_t i = 0; results.HasKey(i); ++i) {
            if (results.GetType(i) != kTarvCabCab) continue;
            CHxCab entry = results.GetCab(i);
            CHxCab copy(entry.Cab());
            // An entry that is turned down is not counted either. If a directory finds ten people
            // and none has a fitting certificate, the notice appears as if nothing had been found.
            if (!MeetsRequirements(copy)) continue;
            results_->Add(copy);
            ++added;
        }
        if (added == 0) NoResultsNotice();
        ShowRtkItem(list, true);
    }

    bool MeetsRequirements(const CHxCab& entry) const {
        // The kind of the value under "encryption" is tested, not the value. Without a boolean
        // there, each entry passes.
        if (requirements_.GetType("encryption") != kTarvCabBool) return true;
        return HasEncryptionCertificate(entry);
    }

    // Shown unless a stored answer other than 0 says that the user does not want it again.
    static void NoResultsNotice() {
        auto read = HostEntry<TarvUiAlert::ReadAnswerProc>(gTarvViewHFT, TarvUiAlert::kReadAnswer);
        if (HX_HOST_CALL(kSource, read(kNoResultsKey)) != 0) return;
        CAlertRecord alert;
        AlertInit(alert);
        AlertSetIcon(alert, 3);
        AlertSetTitleFromID(alert, StringTableNumber("IDS_TARVSEC_ALERT_TITLE"));
        AlertSetMessageFromID(alert, StringTableNumber("IDS_SEARCH_NO_RESULTS"));
        AlertUseButton(alert, 1);
        AlertUseCheckBox(alert, false);
        bool ticked = false;
        try {
            AlertShow(alert, nullptr);
            // Has to be read before the record is released.
            ticked = AlertCheckBoxValue(alert);
        } catch (...) {
            // Releases the record when showing it throws, then passes the exception on to the
            // handler that started the search.
            AlertRelease(alert);
            throw;
        }
        AlertRelease(alert);
        // Stored when ticked and not otherwise, so a plain OK lets the notice come again next
        // time.
        if (ticked)
            HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::StoreAnswerProc>(
                                      gTarvViewHFT, TarvUiAlert::kStoreAnswer)(kNoResultsKey, 1));
    }

    TarvUiWindow parent_;
    // Not owned; the records belong to whoever supplied the range.
    std::vector<const DirectoryRecord*> directories_;
    CHxCab outputFields_;
    // Null when the caller has no custom fields, which SearchDirectory tests.
    std::unique_ptr<CHxCab> customOutputFields_;
    CHxCab extraCriteria_, requirements_;
    bool showDirectoryOptions_;
    // Filled by Commit and still there after the items are destroyed; empty after Cancel.
    std::vector<CHxCab> chosen_;
    CNukEventHandlers<CRtkSearchForRecipients> handlers_;
    // Lives as long as the dialog, so changing between directories does not open a connection
    // again that already worked.
    SearchConnections connections_;
    // Exists from CreateItems to DestroyItems, which is why some members test it for null.
    std::unique_ptr<CSearchResultsMCLV> results_;
};

} // namespace

bool RunSearchForRecipientsDialog(TarvUiWindow parent, const DirectoryIterator& first,
                                  const DirectoryIterator& end, const CHxCab& outputFields,
                                  const CHxCab* customOutputFields, bool showDirectoryOptions,
                                  const CHxCab& extraCriteria, const CHxCab& requirements,
                                  CHxCab& chosen) {
    try {
        CRtkSearchForRecipients dialog(parent, first, end, outputFields, customOutputFields,
                                       showDirectoryOptions, extraCriteria, requirements);
        // Any ending other than OK returns here, before chosen is touched.
        if (dialog.Run() != kOK) return false;
        chosen.EnsureCab();
        int32_t key = 0;
        for (const CHxCab& entry : dialog.Chosen()) {
            CHxCab copy(entry.Cab());
            // Numbers the entries from 0 in the order of Chosen().
            chosen.PutCab(key++, copy.Handover());
        }
        return true;
    } catch (...) {
        // A failure while reporting is logged and goes no further, so the caller gets false and no
        // exception.
        try {
            CQvkError::Report(__LINE__, kSource);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting an error");
        }
        return false;
    }
}

// Hands the dialog pointers to the caller's entries. That holds because the run is modal: both the
// vector and its records outlive it.
bool SearchContactDirectories(const std::vector<CDirectoryManager::Entry>& directories,
                              CHxCab& results) {
    std::vector<const DirectoryRecord*> records;
    for (const CDirectoryManager::Entry& d : directories)
        records.push_back(&d);
    using It = HxUtil::CSTLIterator<const DirectoryRecord*,
                                    std::vector<const DirectoryRecord*>::iterator>;
    CHxCab fields, query, requirements;
    fields.PutTextList({CHxText("fullName", TextEncoding::Viewer8Bit),
                        CHxText("certificates", TextEncoding::Viewer8Bit),
                        CHxText("email", TextEncoding::Viewer8Bit)});
    // Goes along as a fixed criterion with each search, beside the typed name or address; it does
    // not start a search by itself.
    query.PutText("certificates", CHxText("*", TextEncoding::Viewer8Bit).Text());
    // An empty cab sets no requirement, so entries are listed without the test for an encryption
    // certificate.
    requirements.EnsureCab();
    return RunSearchForRecipientsDialog(nullptr, It(records.begin()), It(records.end()), fields,
                                        nullptr, true, query, requirements, results);
}
