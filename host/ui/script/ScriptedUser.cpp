/*
 * Plays the user's part for dialogs, alerts, file choosers and windows, from answers held in a
 * script. SetScript stores the script with flags for what was used; DriveDialog takes the first
 * unspent dialog answer that fits and runs its actions through Perform, which finds the item,
 * changes its state and then raises the matching event. An action that cannot be done throws
 * ActionFailed, which DriveDialog turns into a reported failure before ending the dialog. The Take
 * functions hand out alert, file and window answers under the same rule: once, unless marked
 * always. Leftovers reads the flags, so ask it before ResetScriptState clears them.
 */
#include "ScriptedUser.h"

#include "ui/layout/Dump.h"
#include "ui/views/Windows.h"
#include "ui/layout/DumpItem.h"
#include "ui/layout/LayoutCheck.h"
#include "Runner.h"
#include "ui/layout/Svg.h"
#include "ui/layout/TextMetrics.h"
#include "view/Commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace tarv::host::ui {
namespace {

// The loaded script and its progress. Each flag vector runs parallel to one list of the script:
// dialogUsed[i] belongs to script.dialogs[i], stepRan[i] to script.steps[i]. Replace script and
// flags together, as SetScript does, because the loops index the flags without a bounds check.
struct State {
    Script script;
    std::vector<bool> dialogUsed, alertUsed, fileUsed, stepRan, windowUsed;
};

// The function-local static is built on first use, so callers do not depend on the initialization
// order of other files.
State& S() {
    static State s;
    return s;
}

// What the user types, cut as a text field with a maximum length cuts it.
void SetTypedText(Item& item, const std::string& typed) {
    // The limit counts units of the converted text, not bytes of the UTF-8 input, so the cut has
    // to come after the conversion. With maxLength 3, "abcd" is stored as "abc"; a maxLength of 0
    // or less means no limit.
    item.text = FromUtf8(typed);
    if (item.maxLength > 0 && item.text.size() > static_cast<size_t>(item.maxLength))
        item.text.resize(static_cast<size_t>(item.maxLength));
}

std::string& SnapFolder() {
    static std::string folder;
    return folder;
}

// An answer may name a dialog by its exact title, by its name, or by resource number: "#128" fits
// the dialog whose resourceId is 128. The name counts only when it is not empty, so an answer with
// an empty key cannot match by a missing name.
bool Matches(const DialogAnswer& a, const Dialog& d) {
    return a.dialog == ToUtf8(d.title) || (!d.name.empty() && a.dialog == d.name) ||
           a.dialog == "#" + std::to_string(d.resourceId);
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

std::string Describe(const Dialog& d) {
    std::string s = "dialog " + Quoted(d.Label());
    if (!d.name.empty() && d.name != d.Label()) s += " (name " + Quoted(d.name) + ")";
    return s;
}

// What the dialog says: the texts of its shown static items, joined; "" when none.
std::string Says(Dialog& d) {
    std::string out;
    for (Item* i : RtkItems(d)) {
        if ((i->kind != Kind::StaticText && i->kind != Kind::LinkText) || !IsShown(*i) ||
            i->text.empty())
            continue;
        out += (out.empty() ? "" : " ") + ToUtf8(i->text);
    }
    return out;
}

std::string Where(const UserAction& a) {
    return a.line ? " (script line " + std::to_string(a.line) + ")" : "";
}

// The layout check over the dialog as it shows now.
void CheckShown(Dialog& d, const std::string& when) {
    // Faults are reported one by one without throwing, so a bad layout does not stop the actions
    // that follow.
    if (!LayoutCheckOn()) return;
    for (const std::string& fault : CheckDialogLayout(d))
        ReportFailure("layout of " + Describe(d) + " (" + when + "): " + fault);
}

// The failures of one action: the dialog is cancelled after the first.
class ActionFailed {
public:
    // Not derived from std::exception, so a handler for that type would let it pass; the catch in
    // DriveDialog names this class.
    explicit ActionFailed(std::string what) : what_(std::move(what)) {}
    const std::string& What() const { return what_; }

private:
    std::string what_;
};

// Hidden items are passed over, so a label shared by a hidden and a shown item finds the shown
// one. Disabled items are still found, which lets Target say "disabled" instead of "has no item".
// Among equal labels the first in RtkItems order wins.
Item* FindByLabel(Dialog& d, const std::string& label) {
    for (Item* i : RtkItems(d))
        if (IsShown(*i) && ToUtf8(i->text) == label) return i;
    return nullptr;
}

// Resolves the script's reference to an item the user could really operate, or throws. The
// returned reference is never to a hidden or disabled item at the time of the call; a handler run
// later may change that.
Item& Target(Dialog& d, const UserAction& a) {
    Item* item = nullptr;
    switch (a.item.by) {
    case ItemRef::By::Id:
        item = FindItem(d, a.item.id);
        break;
    case ItemRef::By::Label:
        item = FindByLabel(d, a.item.label);
        break;
    case ItemRef::By::Default:
        item = FindItem(d, d.defaultItem);
        break;
    case ItemRef::By::Cancel:
        item = FindItem(d, d.cancelItem);
        break;
    }
    if (!item) throw ActionFailed(Describe(d) + " has no item " + a.item.Text() + Where(a));
    if (!IsUsable(*item))
        throw ActionFailed("item " + a.item.Text() + " of " + Describe(d) + " is " +
                           (IsShown(*item) ? "disabled" : "hidden") + Where(a));
    return *item;
}

// What the user changed reaches the second toolkit's handlers, then the item.
void Changed(Item& item, int32_t kind) {
    // In a converted dialog the event goes first, and its handler can return false to keep the
    // notifier from running. In other dialogs no event is fired and the notifier is called
    // directly.
    bool goOn = item.dialog && item.dialog->converted ? FireEvent(item, kind) : true;
    // The handler may have destroyed the item, so it is checked for life before it is touched
    // again. Callers that use the item after Changed need the same care.
    if (goOn && IsLive(&item, ObjKind::Item)) NotifyItem(item, TarvNotifierType::kUserChanged);
}

// Changes the list state only; the caller, Select, raises the change event afterwards, also when
// the text ended up being typed.
void SelectInList(Dialog& d, Item& item, const UserAction& a) {
    EntryList& l = *item.list;
    ListItemEntry* found = nullptr;
    // An index of 0 or more chooses by position and the text is ignored; a negative index chooses
    // by exact text, and the first of several equal entries wins.
    for (size_t i = 0; i < l.entries.size(); ++i)
        if (a.index >= 0 ? static_cast<int>(i) == a.index : ToUtf8(l.entries[i]->text) == a.text) {
            found = l.entries[i].get();
            break;
        }
    // A text-edit pop-up accepts words that are not in its list, so an unknown text is typed
    // instead of failing. An index out of range is still an error, since there is no text to type.
    if (!found && a.index < 0 && item.IsTextEdit()) {
        SetTypedText(item, a.text);
        l.active = nullptr;
        for (auto& e : l.entries)
            e->selected = false;
        LogEvent("typed into " + ItemIdText(item.id) + " (" + std::to_string(item.text.size()) +
                 " characters)");
        return;
    }
    if (!found)
        throw ActionFailed(Describe(d) + ": list " + a.item.Text() + " has no entry " +
                           Quoted(a.text) + Where(a));
    // Without the multiple style, "select more" acts as a plain selection and the earlier choice
    // is cleared.
    bool more = a.kind == UserAction::Kind::SelectMore && (item.style & kTarvListStyleMultiple);
    if (!more)
        for (auto& e : l.entries)
            e->selected = false;
    found->selected = true;
    l.active = found;
    // A text-edit pop-up shows the entry chosen as its text.
    if (item.IsTextEdit()) item.text = found->text;
    LogEvent("selected " + Quoted(ToUtf8(found->text)) + " in " + ItemIdText(item.id));
}

// Searches depth first and numbers entries in that order, parent before children. With A holding
// A1 and A2, followed by B, the indexes are A 0, A1 1, A2 2, B 3. The index is passed by reference
// so the count carries on through the child levels; start it at 0 for the top level.
HierEntry* FindHier(HierLevel& level, const UserAction& a, int& index) {
    for (auto& e : level.entries) {
        if (a.index >= 0 ? index == a.index : ToUtf8(e->text) == a.text) return e.get();
        ++index;
        if (e->child)
            if (HierEntry* f = FindHier(*e->child, a, index)) return f;
    }
    return nullptr;
}

void ClearHier(HierLevel& level) {
    for (auto& e : level.entries) {
        e->selected = false;
        if (e->child) ClearHier(*e->child);
    }
}

// Handles the three kinds of list an item can hold. The list and hier branches fall through to the
// shared change event at the end, while the rows branch raises its own events and returns.
void Select(Dialog& d, Item& item, const UserAction& a) {
    if (item.list) {
        SelectInList(d, item, a);
    } else if (item.hier) {
        int index = 0;
        HierEntry* e = FindHier(*item.hier, a, index);
        if (!e)
            throw ActionFailed(Describe(d) + ": list " + a.item.Text() + " has no entry " +
                               Quoted(a.text) + Where(a));
        // Clearing waits until the entry is found, so a failed search leaves the old selection as
        // it was.
        ClearHier(*item.hier);
        e->selected = true;
        LogEvent("selected " + Quoted(ToUtf8(e->text)) + " in " + ItemIdText(item.id));
    } else if (item.rows) {
        ListViewData& l = *item.rows;
        const ListRow* row = nullptr;
        for (size_t i = 0; i < l.rows.size() && !row; ++i) {
            if (a.index >= 0 ? static_cast<int>(i) == a.index : false) row = &l.rows[i];
            for (auto& [col, text] : l.rows[i].cells)
                if (a.index < 0 && text == a.text) row = &l.rows[i];
        }
        if (!row)
            throw ActionFailed(Describe(d) + ": list " + a.item.Text() + " has no row " +
                               Quoted(a.text) + Where(a));
        // The id is copied because row points into l.rows, and the event handlers called below
        // could change that vector.
        const uint32_t id = row->id;
        if (a.kind == UserAction::Kind::Deselect) {
            // A click with the modifier on a selected row takes it out of the selection.
            if (!l.IsSelected(id)) return;
            std::vector<uint32_t> chosen = l.selection;
            chosen.erase(std::remove(chosen.begin(), chosen.end(), id), chosen.end());
            l.Select(std::move(chosen));
            LogEvent("deselected row " + std::to_string(id) + " in " + ItemIdText(item.id));
            Changed(item, kTarvNukEventRowsSelected);
            return;
        }
        // A click selects the row alone; with the multiple style, also-select adds it.
        std::vector<uint32_t> chosen;
        if (a.kind == UserAction::Kind::SelectMore && l.multiple) chosen = l.selection;
        if (!l.IsSelected(row->id)) chosen.push_back(row->id);
        l.Select(std::move(chosen));
        LogEvent(std::string(a.kind == UserAction::Kind::DoubleClick ? "double-clicked" : "selected") +
                 " row " + std::to_string(id) + " in " + ItemIdText(item.id));
        Changed(item, kTarvNukEventRowsSelected);
        // The selection event comes before the double-click event, as the row is selected by then.
        // The life check must stay first in the condition: the first handler may have destroyed
        // the item, and item.dialog could not be read then.
        if (a.kind == UserAction::Kind::DoubleClick && IsLive(&item, ObjKind::Item) &&
            item.dialog && item.dialog->converted)
            FireEvent(item, kTarvNukEventDoubleClick);
        return;
    } else {
        throw ActionFailed("item " + a.item.Text() + " of " + Describe(d) + " is not a list" +
                           Where(a));
    }
    Changed(item, kTarvNukEventChanged);
}

void Tab(Dialog& d, Item& group, const UserAction& a) {
    if (group.kind != Kind::TabGroup)
        throw ActionFailed("item " + a.item.Text() + " of " + Describe(d) + " is not a tab group" +
                           Where(a));
    Item* tab = nullptr;
    int index = 0;
    for (auto& c : group.children) {
        // Hidden tabs are skipped before counting, so an index refers to the tabs on view: if the
        // first of three tabs is hidden, index 0 is the second.
        if (c->kind != Kind::Tab || !c->visible) continue;
        if (a.index >= 0 ? index == a.index : ToUtf8(c->text) == a.text) tab = c.get();
        if (tab) break;
        ++index;
    }
    if (!tab)
        throw ActionFailed(Describe(d) + ": tab group " + a.item.Text() + " has no tab " +
                           Quoted(a.text) + Where(a));
    LogEvent("chose tab " + Quoted(ToUtf8(tab->text)));
    // Choosing the tab already in front is logged but raises no event.
    if (group.selectedTab == tab) return;
    group.selectedTab = tab;
    // The new tab is stored before the event, so a handler that reads selectedTab sees it. Only
    // converted dialogs are told, and the notifier is not called here, unlike in Changed.
    if (d.converted) FireEvent(group, kTarvNukEventTabChanged);
}

// A three-state box: a click turns it on from off or mixed, off from on; "mix" sets it mixed.
void TickThreeState(Item& item, const UserAction& a) {
    if (a.kind == UserAction::Kind::Mix) {
        LogEvent("mixed " + ItemIdText(item.id));
        if (item.value == 2) return;
        item.value = 2;
        Changed(item, kTarvNukEventClick);
        return;
    }
    const int32_t want = a.kind == UserAction::Kind::Tick ? 1 : 0;
    LogEvent(std::string(want ? "ticked " : "unticked ") + ItemIdText(item.id));
    // Goes through the states click by click, with one event each. Unticking a mixed box takes two
    // clicks, 2 to 1 and 1 to 0; ticking it takes one, 2 to 1. A box already in the wanted state
    // gets none. The value is read again after each event, so a handler that changes it affects
    // how many clicks follow.
    while (item.value != want) {
        item.value = item.value == 1 ? 0 : 1;
        Changed(item, kTarvNukEventClick);
    }
}

void Tick(Dialog& d, Item& item, const UserAction& a) {
    bool on = a.kind == UserAction::Kind::Tick;
    if (item.kind != Kind::CheckBox && item.kind != Kind::Radio)
        throw ActionFailed("item " + a.item.Text() + " of " + Describe(d) + " is not a check box" +
                           Where(a));
    // Three-state boxes leave here, so below this point value is treated as plain on or off and
    // "mix" is an error.
    if (item.kind == Kind::CheckBox && item.triState) {
        TickThreeState(item, a);
        return;
    }
    if (a.kind == UserAction::Kind::Mix)
        throw ActionFailed("check box " + a.item.Text() + " of " + Describe(d) +
                           " has no mixed state" + Where(a));
    if (item.kind == Kind::Radio && !on)
        throw ActionFailed("radio button " + a.item.Text() + " of " + Describe(d) +
                           " cannot be unticked" + Where(a));
    LogEvent(std::string(on ? "ticked " : "unticked ") + ItemIdText(item.id));
    // A box or button already in the wanted state gets no event, though the action is still
    // logged.
    if ((item.value != 0) == on) return;
    item.value = on;
    // The other radio buttons are cleared before the event, so the handler finds one choice in the
    // set. A button with a group clears those of the same group anywhere in the dialog; one
    // without a group clears only ungrouped buttons under the same parent. The cleared buttons
    // raise no events of their own.
    if (item.kind == Kind::Radio)
        PreOrder(*d.root, [&](Item& other) {
            if (&other == &item || other.kind != Kind::Radio) return;
            if (item.group ? other.group == item.group
                           : other.parent == item.parent && !other.group)
                other.value = 0;
        });
    Changed(item, kTarvNukEventClick);
}

// Works in two stages. The first switch serves actions that concern the whole dialog, or that look
// up their item in their own way; the second runs after Target has proved the item usable. A new
// action that needs no usable item belongs in the first switch, or Target may reject it.
void Perform(Dialog& d, const UserAction& a) {
    switch (a.kind) {
    case UserAction::Kind::Help:
        LogEvent("pressed the help key");
        TrackDialog(d, kTarvTrackKeyDown, kTarvVirtualKeyHelp);
        return;
    case UserAction::Kind::DumpDialog:
        if (!DumpDialog(d, a.text))
            throw ActionFailed("cannot write the dump of " + Describe(d) + " to " + a.text +
                               Where(a));
        return;
    case UserAction::Kind::URLCommand: {
        const int32_t status = view::FireURLCommand(a.text, a.params);
        // A negative status is logged as a refusal but is not a failure, so the script goes on.
        LogEvent("URL command " + Quoted(a.text) +
                 (status < 0 ? std::string(" refused") : " answered " + std::to_string(status)));
        return;
    }
    case UserAction::Kind::Snapshot: {
        // The picture is kept in memory in any case; the file written by the next call depends on
        // a snapshot folder being set.
        Ui::Get().snapshots.push_back({d.Label(), RenderSvg(d)});
        detail::SnapshotDialog(d, "snapshot");
        return;
    }
    case UserAction::Kind::Dump: {
        // A disabled item shows its content all the same.
        Item* item = a.item.by == ItemRef::By::Id ? FindItem(d, a.item.id) : &Target(d, a);
        if (!item || !IsShown(*item))
            throw ActionFailed(Describe(d) + " shows no item " + a.item.Text() + Where(a));
        // DumpItem returns the reason it failed, and an empty string means success.
        if (std::string why = DumpItem(*item, a.text); !why.empty())
            throw ActionFailed(why + Where(a));
        LogEvent("dumped " + ItemIdText(item->id));
        return;
    }
    default:
        break;
    }
    Item& item = Target(d, a);
    switch (a.kind) {
    case UserAction::Kind::Type:
        if (!item.IsTextEdit() || item.readonly)
            throw ActionFailed("item " + a.item.Text() + " of " + Describe(d) + " takes no typing" +
                               Where(a));
        SetTypedText(item, a.text);
        // What a text-edit pop-up shows is what was typed: no entry stays chosen.
        if (item.list) {
            item.list->active = nullptr;
            for (auto& e : item.list->entries)
                e->selected = false;
        }
        LogEvent("typed into " + ItemIdText(item.id) + " (" + std::to_string(item.text.size()) +
                 " characters)");
        Changed(item, kTarvNukEventChanged);
        return;
    case UserAction::Kind::Deselect:
    case UserAction::Kind::DoubleClick:
        // Deselecting and double-clicking exist only for lists with rows. The check here is why
        // the list and hier branches of Select need not handle these two kinds.
        if (!item.rows)
            throw ActionFailed("item " + a.item.Text() + " of " + Describe(d) +
                               " is not a multi-column list" + Where(a));
        [[fallthrough]];
    case UserAction::Kind::Select:
    case UserAction::Kind::SelectMore:
        Select(d, item, a);
        return;
    case UserAction::Kind::Tab:
        Tab(d, item, a);
        return;
    case UserAction::Kind::Tick:
    case UserAction::Kind::Untick:
    case UserAction::Kind::Mix:
        Tick(d, item, a);
        return;
    case UserAction::Kind::Press:
        if (item.kind != Kind::Button && item.kind != Kind::PictureButton &&
            item.kind != Kind::LinkText)
            throw ActionFailed("item " + a.item.Text() + " of " + Describe(d) + " is not a button" +
                               Where(a));
        // The picture and the log entry come before the click, because the handler may close the
        // dialog or change what it shows.
        detail::SnapshotDialog(d, "press " + ItemIdText(item.id));
        LogEvent("pressed " + ItemIdText(item.id) +
                 (item.text.empty() ? "" : " " + Quoted(ToUtf8(item.text))));
        Changed(item, kTarvNukEventClick);
        return;
    default:
        return;
    }
}

// Makes a label fit for a file name: every byte that is not a letter or digit becomes an
// underscore, so "Save as: PDF" gives "Save_as__PDF", and the result is cut at 60 characters. The
// cast to unsigned char is needed because isalnum is undefined for negative values, which bytes of
// UTF-8 text can have.
std::string FileLabel(const std::string& label) {
    std::string s;
    for (char c : label)
        s.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return s.substr(0, 60);
}

} // namespace

// Loading a script forgets all progress of the one before. The flags are sized from s.script, as
// the parameter has been moved from. Pointers handed out earlier by the Take functions must not be
// used after this call.
void SetScript(Script script) {
    State& s = S();
    s.script = std::move(script);
    s.dialogUsed.assign(s.script.dialogs.size(), false);
    s.alertUsed.assign(s.script.alerts.size(), false);
    s.fileUsed.assign(s.script.files.size(), false);
    s.stepRan.assign(s.script.steps.size(), false);
    s.windowUsed.assign(s.script.windows.size(), false);
}

// Returns an empty string on success, otherwise the error text. If LoadScript throws, SetScript is
// not reached and the earlier script stays in force with its flags. Exceptions other than
// ScriptError pass to the caller.
std::string UseScriptFile(const std::string& path) {
    try {
        SetScript(LoadScript(path));
        return {};
    } catch (const ScriptError& e) {
        return e.what();
    }
}

std::string Transcript() {
    std::string out;
    for (auto& e : Events())
        out += e + "\n";
    return out;
}

// Lists what the script provided and the run did not use: dialogs, alerts, files and windows
// first, then steps, each in script order. Answers marked always are left out even if they never
// matched.
std::vector<Leftover> Leftovers() {
    State& s = S();
    std::vector<Leftover> out;
    // One generic lambda serves the four answer lists; name picks the field that identifies an
    // answer, since the lists have different types.
    auto answers = [&](const auto& list, const std::vector<bool>& used, const char* kind,
                       auto name) {
        for (size_t i = 0; i < list.size(); ++i)
            if (!used[i] && !list[i].always)
                out.push_back({std::string(kind) + " " + Quoted(name(list[i])), list[i].line});
    };
    answers(s.script.dialogs, s.dialogUsed, "dialog", [](auto& a) { return a.dialog; });
    answers(s.script.alerts, s.alertUsed, "alert", [](auto& a) { return a.match; });
    answers(s.script.files, s.fileUsed, "file", [](auto& a) { return a.match; });
    answers(s.script.windows, s.windowUsed, "window", [](auto& a) { return a.window; });
    for (size_t i = 0; i < s.script.steps.size(); ++i)
        if (!s.stepRan[i]) out.push_back({s.script.steps[i].Text(), s.script.steps[i].line, true});
    return out;
}

std::vector<std::string> UnusedAnswers() {
    std::vector<std::string> out;
    for (const Leftover& l : Leftovers())
        if (!l.step) out.push_back(l.what);
    return out;
}

const std::vector<ViewerStep>& ViewerSteps() {
    return S().script.steps;
}

// The position is an index into ViewerSteps. One past the end is ignored, for example when a
// shorter script has been set meanwhile.
void StepRan(size_t position) {
    State& s = S();
    if (position < s.stepRan.size()) s.stepRan[position] = true;
}

// Returns a reference so that callers can install a handler by assigning to the result. It lives
// outside State, so ResetScriptState leaves it in place.
std::function<void(const std::string&)>& FailureHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

void SetSnapshotFolder(std::string folder) {
    SnapFolder() = std::move(folder);
}

// This and the similar getters return references to the live lists in Ui, so the contents grow as
// the run goes on; copy them to compare two moments.
const std::vector<std::string>& Failures() {
    return Ui::Get().failures;
}
const std::vector<std::string>& Events() {
    return Ui::Get().events;
}
const std::vector<AlertShown>& Alerts() {
    return Ui::Get().alerts;
}
const std::vector<Snapshot>& Snapshots() {
    return Ui::Get().snapshots;
}
const std::vector<TextDrawing>& TextDrawings() {
    return Ui::Get().texts;
}
const std::vector<Erasure>& Erasures() {
    return Ui::Get().erasures;
}
void SetStopRequested(bool stop) {
    Ui::Get().stopRequested = stop;
}
void SetRightToLeft(bool rtl) {
    Ui::Get().rightToLeft = rtl;
}

void SetViewerModal(bool open) {
    Ui::Get().viewerModal = open;
}

// Drops the script and all flags. The snapshot folder and the failure handler are kept, as they
// are not part of State.
void detail::ResetScriptState() {
    S() = State{};
}

// Runs one dialog from opening to end. Every path that finds the dialog still open reports a
// failure and calls EndModal, so a script that forgets to close it cannot leave it waiting.
void detail::DriveDialog(Dialog& d) {
    State& s = S();
    DialogAnswer answer;
    bool found = false;
    for (size_t i = 0; i < s.script.dialogs.size() && !found; ++i) {
        if ((s.dialogUsed[i] && !s.script.dialogs[i].always) || !Matches(s.script.dialogs[i], d))
            continue;
        // Marked before the actions run: if one of them opens another dialog and this function is
        // entered again, that dialog cannot take the same answer unless it is marked always.
        s.dialogUsed[i] = true;
        // A copy, so the loop over the actions stays valid even if a handler replaces or resets
        // the script meanwhile.
        answer = s.script.dialogs[i];
        found = true;
    }
    // Taken before the check for an answer, so an unexpected dialog gets its picture too.
    SnapshotDialog(d, "open");
    if (!found) {
        // A run without a user still tells what the dialog would have said.
        const std::string says = Says(d);
        ReportFailure("unexpected " + Describe(d) + ", resource " + std::to_string(d.resourceId) +
                      (says.empty() ? "" : ": " + says));
        EndModal(d, 2);
        return;
    }
    CheckShown(d, "open");
    for (auto& action : answer.actions) {
        // An earlier action may have ended the dialog. Actions left over are then reported as a
        // failure rather than dropped silently, and the line given is that of the first one not
        // run.
        if (d.ended) {
            ReportFailure(Describe(d) + " closed before the script was done" + Where(action));
            return;
        }
        try {
            Perform(d, action);
            if (!d.ended) CheckShown(d, "after script line " + std::to_string(action.line));
        } catch (const ActionFailed& f) {
            ReportFailure(f.What());
            EndModal(d, 2);
            return;
        }
    }
    if (!d.ended) {
        ReportFailure(Describe(d) + " is still open after its script");
        EndModal(d, 2);
    }
}

// Returns a pointer into the stored script, or null when no answer fits; it holds until the script
// is set again or reset. The first fitting answer in script order is taken, so put narrow matches
// before broad ones.
const AlertAnswer* detail::TakeAlertAnswer(const AlertShown& alert) {
    State& s = S();
    for (size_t i = 0; i < s.script.alerts.size(); ++i) {
        const AlertAnswer& a = s.script.alerts[i];
        if (s.alertUsed[i] && !a.always) continue;
        // Part of the message is enough, but the title must be equal: "delete" fits the message
        // "Cannot delete page", not the title "Delete pages". An empty match fits no alert.
        bool match = (!a.match.empty() && alert.message.find(a.match) != std::string::npos) ||
                     (!alert.title.empty() && a.match == alert.title);
        if (!match) continue;
        s.alertUsed[i] = true;
        return &a;
    }
    return nullptr;
}

const FileAnswer* detail::TakeFileAnswer(const FileDialogShown& dialog) {
    static const char* const kModes[] = {"open", "save", "folder"};
    State& s = S();
    for (size_t i = 0; i < s.script.files.size(); ++i) {
        const FileAnswer& a = s.script.files[i];
        if (s.fileUsed[i] && !a.always) continue;
        // The range is tested before kModes is indexed, so an unknown mode can match by title
        // alone. A dialog of mode 1 takes an answer for "save", whatever its title.
        bool byMode = dialog.mode >= 0 && dialog.mode < 3 && a.match == kModes[dialog.mode];
        if (a.match != dialog.title && !byMode) continue;
        s.fileUsed[i] = true;
        return &a;
    }
    return nullptr;
}

const WindowAnswer* detail::TakeWindowAnswer(const HostWindow& w) {
    State& s = S();
    for (size_t i = 0; i < s.script.windows.size(); ++i) {
        const WindowAnswer& a = s.script.windows[i];
        if (s.windowUsed[i] && !a.always) continue;
        // The window's name is compared as it stands, while an empty title is never taken as a
        // match.
        if (a.window != w.name && (w.title.empty() || a.window != w.title)) continue;
        s.windowUsed[i] = true;
        return &a;
    }
    return nullptr;
}

// Each call with a folder set uses up a number, so call it once per picture. With folder "out" and
// label "Page setup", the first number gives "out/001-Page_setup.svg"; from 1000 on the number
// simply gets wider. Without a folder the result is empty and the counter does not move.
std::string detail::SnapshotPath(const std::string& label) {
    const std::string& folder = SnapFolder();
    if (folder.empty()) return {};
    char number[16];
    std::snprintf(number, sizeof number, "%03d", ++Ui::Get().snapshotCount);
    return folder + "/" + number + "-" + FileLabel(label) + ".svg";
}

const std::vector<FileDialogShown>& FileDialogs() {
    return Ui::Get().fileDialogs;
}
const std::vector<FDFImportShown>& FDFImports() {
    return Ui::Get().fdfImports;
}

void detail::SnapshotDialog(Dialog& d, const std::string& when) {
    const std::string path = SnapshotPath(d.Label());
    if (path.empty()) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << RenderSvg(d);
    // Tested after writing, which also catches a file that could not be opened, since a failed
    // stream ignores output and stays failed. The problem goes to the event log only and does not
    // fail the run.
    if (!out) {
        LogEvent("could not write the picture " + path);
        return;
    }
    LogEvent("picture of dialog " + Quoted(d.Label()) + " (" + when + "): " + path);
}

} // namespace tarv::host::ui
