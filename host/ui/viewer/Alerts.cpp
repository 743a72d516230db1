// The viewer's alert (TarvView entry 370) and the do-not-show-again answers (371, 372).
#include "ui/Install.h"
#include "ui/script/ScriptedUser.h"
#include "ui/layout/TextMetrics.h"
#include "cab/Cabinets.h"
#include "prefs/PrefsStore.h"
#include "text/HostTexts.h"

#include <TarvUiAlert.h>
#include <TarvViewAfterAlertHFT.h>

#include <cstddef>
#include <memory>

namespace tarv::host::ui {
namespace {

std::string TextOf(TarvText t) {
    // A null text counts as empty, but a pointer that is not a host text raises.
    if (!t) return {};
    if (!text::IsText(t)) Fail(kTarvUiErrParameter);
    return ToUtf8(text::Units(t));
}

// The record's size field tells how much of it the caller provides. A field may be read only when
// the offset just past it lies within that size, which lets shorter records through.
bool Within(const TarvAlertRecord& r, size_t end) {
    return r.size >= end;
}

// The buttons the alert shows, three slots; an empty label is an absent button.
std::vector<std::string> Buttons(const TarvAlertRecord& r) {
    std::vector<std::string> labels(3);
    // A record too short for buttonSet is treated as set 0, where the present flags of the three
    // slots decide.
    uint16_t set = Within(r, kTarvAlertButtonSetEnd) ? r.buttonSet : 0;
    const TarvAlertButton* b = r.buttons;
    switch (set) {
    case 1:
        labels = {"OK", "", ""};
        break;
    case 2:
        labels = {"OK", "Cancel", ""};
        break;
    case 3:
        labels = {"Yes", "No", ""};
        break;
    case 4:
        labels = {"Yes", "No", "Cancel"};
        break;
    default: {
        // A single button in the first slot reads "OK"; otherwise each present slot takes its own
        // default. Slots 0 and 1 give "Yes", "No" and an empty label, slot 1 alone gives just
        // "No", and no slot at all gives "OK".
        bool any = false, onlyFirst = b[0].present && !b[1].present && !b[2].present;
        const char* defaults[] = {"Yes", "No", "Cancel"};
        for (int i = 0; i < 3; ++i)
            if (b[i].present) {
                labels[i] = onlyFirst ? "OK" : defaults[i];
                any = true;
            }
        if (!any) labels[0] = "OK";
    }
    }
    // A custom label replaces the text of a button that is shown; it does not add a button the
    // chosen set lacks.
    for (int i = 0; i < 3; ++i)
        if (!labels[i].empty() && b[i].label) labels[i] = TextOf(b[i].label);
    return labels;
}

int32_t ShowAlertNow(TarvAlertRecord* r) {
    // The fields before option are required, since they are read below without a further size
    // check.
    if (!r || !Within(*r, offsetof(TarvAlertRecord, option))) Fail(kTarvUiErrParameter);
    AlertShown a;
    a.title = TextOf(r->title);
    a.icon = r->icon;
    a.message = TextOf(r->message);
    // A record that ends before checkPresent gets a lone OK button, and its button fields are not
    // read.
    std::vector<std::string> slots = Within(*r, offsetof(TarvAlertRecord, checkPresent))
                                         ? Buttons(*r)
                                         : std::vector<std::string>{"OK", "", ""};
    a.buttons = slots;
    a.hasCheckBox = Within(*r, kTarvAlertCheckValueEnd) && r->checkPresent;
    if (a.hasCheckBox) {
        a.checkLabel = r->checkLabel ? TextOf(r->checkLabel) : "Do not show this message again";
        a.checked = r->checkValue != 0;
    }
    Ui& ui = Ui::Get();
    const AlertAnswer* answer = detail::TakeAlertAnswer(a);
    // With no scripted answer the alert is still recorded before the failure is reported, and 0
    // tells the caller that no button was pressed.
    if (!answer) {
        ui.alerts.push_back(a);
        ReportFailure("unexpected alert \"" + a.message + "\"");
        return 0;
    }
    // Buttons count from 1, and 0 means that nothing matched. An answer gives either a label or,
    // when its label is empty, a number.
    int pressed = 0;
    if (!answer->label.empty()) {
        for (int i = 0; i < 3; ++i)
            if (slots[i] == answer->label) pressed = i + 1;
    } else if (answer->button >= 1 && answer->button <= 3 && !slots[answer->button - 1].empty()) {
        // The number must name a button that is shown: with "Yes", "No" and an empty third slot,
        // answer 3 leaves pressed at 0 and fails below.
        pressed = answer->button;
    }
    // This is checked before the caller's record is touched, so a failed answer leaves checkValue
    // as it was.
    if ((answer->tick || answer->untick) && !a.hasCheckBox) {
        ui.alerts.push_back(a);
        ReportFailure("alert \"" + a.message + "\" has no check box to " +
                      (answer->tick ? "tick" : "untick"));
        return 0;
    }
    if (!pressed) {
        ui.alerts.push_back(a);
        std::string which =
            answer->label.empty() ? std::to_string(answer->button) : "\"" + answer->label + "\"";
        ReportFailure("alert \"" + a.message + "\" has no button " + which);
        return 0;
    }
    // The new state goes back into the caller's record, where the plug-in reads it. An answer that
    // neither ticks nor clears leaves the value alone.
    if (answer->tick || answer->untick) {
        a.checked = answer->tick;
        r->checkValue = answer->tick ? 1 : 0;
    }
    a.pressed = pressed;
    ui.alerts.push_back(a);
    LogEvent("alert \"" + a.message + "\" answered with \"" + slots[pressed - 1] + "\"" +
             (answer->tick ? " (box ticked)" : answer->untick ? " (box cleared)" : ""));
    return pressed;
}

// What was left for after the alert runs now, once.
void RunAfterAlert() {
    std::vector<std::pair<TarvCallback, void*>> due;
    // The list is emptied before the first callback runs. A callback that registers another one
    // then does not disturb the loop, and one that shows an alert itself does not run the same
    // callbacks twice.
    due.swap(Ui::Get().afterAlert);
    for (auto [callback, data] : due)
        TarvCallbackProc<TarvViewAfterAlert::AfterAlertProc>(callback)(data);
}

// An alert the host could not take leaves the callbacks for the next one.
int32_t ShowAlert(TarvAlertRecord* r) {
    // A raise in here skips the callbacks, but a plain return of 0 for an unexpected alert still
    // runs them.
    const int32_t pressed = ShowAlertNow(r);
    RunAfterAlert();
    return pressed;
}

void RunAfterAlertEntry(TarvCallback callback, void* data) {
    if (!callback) Fail(kTarvUiErrParameter);
    Ui::Get().afterAlert.emplace_back(callback, data);
}

// The host's simple alert: a message and an OK button.
int32_t SimpleAlert(const char* message) {
    if (!message) Fail(kTarvUiErrParameter);
    // The zeroed record has no check box and no custom labels. Giving the full size lets every
    // size test pass, so buttonSet 1 is honoured and yields one OK button.
    TarvAlertRecord r{};
    r.size = sizeof r;
    r.buttonSet = 1;
    // The record only borrows this text, so the owner must stay in scope until ShowAlert has
    // returned.
    std::unique_ptr<TarvTextRec, void (*)(TarvText)> text(text::NewText(FromUtf8(message)),
                                                          &text::DestroyText);
    r.message = text.get();
    return ShowAlert(&r);
}

void StoreAnswerEntry(const char* key, int32_t answer) {
    if (!key) Fail(kTarvUiErrParameter);
    StoreAnswer(key, answer);
}

int32_t ReadAnswerEntry(const char* key) {
    if (!key) Fail(kTarvUiErrParameter);
    return StoredAnswer(key);
}

} // namespace

// Do-not-show answers are the user's: they live in the preference store (section "Viewer",
// cabinet "DoNotShow"), so they hold across runs of the host.
namespace {
constexpr const char* kAnswerSection = "Viewer";
constexpr const char* kAnswerCab = "DoNotShow";
} // namespace

int32_t StoredAnswer(const std::string& key) {
    auto& answers = Ui::Get().answers;
    // The answers in memory come first. A key missing from the store is remembered as 0, so the
    // store is read at most once for it.
    if (auto it = answers.find(key); it != answers.end()) return it->second;
    int32_t answer = 0;
    if (TarvCab stored = prefs::Store::Get().Read(kAnswerSection, kAnswerCab)) {
        cab::Cab& c = cab::Resolve(stored);
        // A stored entry of another type counts as no answer and gives 0.
        if (const cab::Entry* e = cab::Find(c, key); e && e->value.type == kTarvCabInt)
            answer = e->value.i;
        // The value has been copied out by now, so the cabinet can be destroyed.
        cab::DestroyCab(&c);
    }
    answers[key] = answer;
    return answer;
}

void StoreAnswer(const std::string& key, int32_t answer) {
    Ui::Get().answers[key] = answer;
    // The existing cabinet is read and extended, because writing a new one with only this key
    // would drop the other stored answers.
    TarvCab stored = prefs::Store::Get().Read(kAnswerSection, kAnswerCab);
    cab::Cab* c = stored ? &cab::Resolve(stored) : cab::NewCab();
    cab::Value v;
    v.type = kTarvCabInt;
    v.i = answer;
    cab::Put(*c, key.c_str(), v);
    prefs::Store::Get().Write(kAnswerSection, kAnswerCab, cab::Handle(c));
    prefs::Store::Get().Commit(kAnswerSection);
}

void detail::InstallAlertEntries(Host& h) {
    using namespace TarvUiAlert;
    DefineIfFree<&SimpleAlert>(h, "TarvView", kSimpleAlert);
    h.Define<&ShowAlert>("TarvView", kShowAlert);
    h.Define<&RunAfterAlertEntry>("TarvView", TarvViewAfterAlert::kRunAfterAlert);
    h.Define<&StoreAnswerEntry>("TarvView", kStoreAnswer);
    h.Define<&ReadAnswerEntry>("TarvView", kReadAnswer);
}

} // namespace tarv::host::ui
