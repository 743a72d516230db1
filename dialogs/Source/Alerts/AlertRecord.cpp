/*
 * Builds the host's alert record, shows it and frees the texts it owns. Each text slot has an
 * ownership flag beside it, and the setters, AlertUseButton and AlertRelease rely on that pair to
 * destroy an owned text once. A record goes through AlertInit, the setters, AlertShow and
 * AlertRelease, in that order. The quick alerts run this whole sequence themselves and, when given
 * a key, first look for a stored answer that makes showing the box unnecessary.
 */
#include "AlertRecord.h"

#include "CHxText.h"
#include "DefaultAlertTitle.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvTextHFT.h>

#include <cstring>

namespace {

constexpr const char* kSource = "AlertRecord";

void DestroyText(TarvText t) {
    if (t) HostEntry<TarvHxText::DestroyProc>(gHxExtraHFT, TarvHxText::kDestroy)(t);
}

// Puts text in the slot and frees the previous text only if the slot owned it. Setting the same
// text again does not destroy it; only the ownership flag changes.
void Replace(TarvText& slot, uint32_t& owns, TarvText text, bool owned) {
    if (owns && slot && slot != text) DestroyText(slot);
    slot = text;
    owns = owned ? 1 : 0;
}

// Null for an ID of 0 or less. The callers here store the result as owned, so the record or the
// quick alert frees it.
TarvText TextOfID(int32_t stringID) {
    if (stringID <= 0) return nullptr;
    CHxText t(static_cast<uint16_t>(stringID));
    TarvText raw = t.Handover();
    return raw;
}

// Turns button numbers 1 to 3 into array positions: 2 gives 1 and 3 gives 2. Any other number,
// such as 0 or 7, falls back to the first button, so the array is never overrun.
int32_t ButtonIndex(int32_t index) {
    return index == 2 || index == 3 ? index - 1 : 0;
}

int32_t StoredAnswer(const char* key) {
    return HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ReadAnswerProc>(
                                     gTarvViewHFT, TarvUiAlert::kReadAnswer)(key));
}

void StoreAnswer(const char* key, int32_t answer) {
    HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::StoreAnswerProc>(
                              gTarvViewHFT, TarvUiAlert::kStoreAnswer)(key, answer));
}

// Releases the record on every way out.
struct ScopedAlert {
    CAlertRecord a;
    ScopedAlert() { AlertInit(a); }
    ~ScopedAlert() { AlertRelease(a); }
    ScopedAlert(const ScopedAlert&) = delete;
    ScopedAlert& operator=(const ScopedAlert&) = delete;
};

// Shows a quick alert with buttons 1 to count; answers the button pressed and whether the box
// was ticked.
int32_t ShowQuick(TarvUiWindow parent, TarvText message, bool messageOwned, const char* key,
                  int32_t icon, uint16_t option, int count, bool& ticked) {
    ScopedAlert s;
    AlertSetMessage(s.a, message, messageOwned);
    AlertSetIcon(s.a, icon);
    AlertSetOption(s.a, option);
    for (int i = 1; i <= count; ++i)
        AlertUseButton(s.a, i);
    // Without a key there is nowhere to store an answer, so no box is offered and ticked stays
    // false.
    if (key) AlertUseCheckBox(s.a, false);
    int32_t pressed = AlertShow(s.a, parent);
    // Must be read before s goes out of scope, because the release zeroes the record.
    ticked = key && AlertCheckBoxValue(s.a);
    return pressed;
}

} // namespace

// For a fresh or released record only: the old content is overwritten without freeing owned texts.
void AlertInit(CAlertRecord& a) {
    std::memset(&a, 0, sizeof a);
    a.rec.size = sizeof(TarvAlertRecord);
}

void AlertSetIcon(CAlertRecord& a, int32_t kind) {
    a.rec.icon = kind;
}
void AlertSetOption(CAlertRecord& a, uint16_t option) {
    a.rec.option = option;
}

void AlertSetTitle(CAlertRecord& a, TarvText text, bool owned) {
    Replace(a.rec.title, a.ownsTitle, text, owned);
}
void AlertSetMessage(CAlertRecord& a, TarvText text, bool owned) {
    Replace(a.rec.message, a.ownsMessage, text, owned);
}
void AlertSetTitleFromID(CAlertRecord& a, int32_t stringID) {
    AlertSetTitle(a, TextOfID(stringID), true);
}
void AlertSetMessageFromID(CAlertRecord& a, int32_t stringID) {
    AlertSetMessage(a, TextOfID(stringID), true);
}

// Also drops the button's present label, so a label has to be set after this call, as
// AlertSetButtonLabel does.
TarvAlertButton& AlertUseButton(CAlertRecord& a, int32_t index) {
    int32_t i = ButtonIndex(index);
    TarvAlertButton& b = a.rec.buttons[i];
    Replace(b.label, a.ownsButton[i], nullptr, false);
    b.present = 1;
    return b;
}

void AlertSetButtonLabel(CAlertRecord& a, int32_t index, TarvText text, bool owned) {
    TarvAlertButton& b = AlertUseButton(a, index);
    b.label = text;
    a.ownsButton[ButtonIndex(index)] = owned ? 1 : 0;
}

void AlertSetButtonLabelFromID(CAlertRecord& a, int32_t index, int32_t stringID) {
    AlertSetButtonLabel(a, index, TextOfID(stringID), true);
}

void AlertUseCheckBox(CAlertRecord& a, bool initial) {
    Replace(a.rec.checkLabel, a.ownsCheckLabel, nullptr, false);
    a.rec.checkPresent = 1;
    a.rec.checkValue = initial ? 1 : 0;
}

void AlertSetCheckBox(CAlertRecord& a, TarvText label, bool initial, bool owned) {
    // This clears the label, so the new one has to follow it.
    AlertUseCheckBox(a, initial);
    AlertSetCheckBoxLabel(a, label, owned);
}

void AlertSetCheckBoxLabel(CAlertRecord& a, TarvText label, bool owned) {
    Replace(a.rec.checkLabel, a.ownsCheckLabel, label, owned);
}

// Answers the initial value until the alert has been shown, and false once the record is released.
bool AlertCheckBoxValue(const CAlertRecord& a) {
    return a.rec.checkValue != 0;
}

int32_t AlertShow(CAlertRecord& a, TarvUiWindow parent) {
    a.rec.parent = parent;
    // A title loaded here becomes the record's own: a second show reuses it and AlertRelease frees
    // it.
    if (!a.rec.title && gDefaultAlertTitle != 0) AlertSetTitleFromID(a, gDefaultAlertTitle);
    return HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ShowAlertProc>(
                                     gTarvViewHFT, TarvUiAlert::kShowAlert)(&a.rec));
}

int32_t AlertShowForDocument(CAlertRecord& a, void* viewerDocument) {
    TarvUiWindow w =
        HX_HOST_CALL(kSource, HostEntry<TarvUiView::WindowOfDocumentProc>(
                                  gTarvViewHFT, TarvUiView::kWindowOfDocument)(viewerDocument));
    return AlertShow(a, w);
}

void AlertRelease(CAlertRecord& a) {
    if (a.ownsMessage) DestroyText(a.rec.message);
    if (a.ownsTitle) DestroyText(a.rec.title);
    for (int i = 0; i < 3; ++i)
        if (a.ownsButton[i]) DestroyText(a.rec.buttons[i].label);
    if (a.ownsCheckLabel) DestroyText(a.rec.checkLabel);
    // Clears the ownership flags, so a second release frees nothing. The size field is cleared
    // too, so AlertInit must run before the record is used again.
    std::memset(&a, 0, sizeof a);
}

// The record is emptied even when showing throws, so the check box value cannot be read
// afterwards; use AlertShow and AlertRelease separately when it is needed.
int32_t AlertShowAndRelease(CAlertRecord& a, TarvUiWindow parent) {
    int32_t pressed = 0;
    try {
        pressed = AlertShow(a, parent);
    } catch (...) {
        AlertRelease(a);
        throw;
    }
    AlertRelease(a);
    return pressed;
}

int32_t QuickOKAlert(TarvUiWindow parent, TarvText message, const char* key, int32_t icon,
                     uint16_t option, bool messageOwned) {
    if (key && StoredAnswer(key) == kStoredYes) {
        // The message never reached a record, so an owned one has to be freed here.
        if (messageOwned) DestroyText(message);
        return 1;
    }
    bool ticked = false;
    int32_t pressed = ShowQuick(parent, message, messageOwned, key, icon, option, 1, ticked);
    // ticked is only true with a key, so key is not null here.
    if (ticked) StoreAnswer(key, kStoredYes);
    return pressed;
}

int32_t QuickOKAlertFromID(TarvUiWindow parent, int32_t stringID, const char* key, int32_t icon,
                           uint16_t option) {
    // Checked before the string is loaded, so a suppressed alert creates no text.
    if (key && StoredAnswer(key) == kStoredYes) return 1;
    return QuickOKAlert(parent, TextOfID(stringID), key, icon, option, true);
}

bool QuickYesNoAlert(TarvUiWindow parent, TarvText message, const char* key, int32_t icon,
                     uint16_t option, bool messageOwned) {
    if (key) {
        int32_t stored = StoredAnswer(key);
        // Any other stored value counts as no answer and the alert is shown.
        if (stored == kStoredYes || stored == kStoredNo) {
            if (messageOwned) DestroyText(message);
            return stored == kStoredYes;
        }
    }
    bool ticked = false;
    int32_t pressed = ShowQuick(parent, message, messageOwned, key, icon, option, 2, ticked);
    // Only a real answer is remembered; an alert nobody answered stores nothing.
    if (ticked && (pressed == 1 || pressed == 2))
        StoreAnswer(key, pressed == 1 ? kStoredYes : kStoredNo);
    // With the box ticked, button 2 stores kStoredNo and answers false; a result of 0 also answers
    // false but stores nothing.
    return pressed == 1;
}

bool QuickYesNoAlertFromID(TarvUiWindow parent, int32_t stringID, const char* key, int32_t icon,
                           uint16_t option) {
    if (key) {
        int32_t stored = StoredAnswer(key);
        if (stored == kStoredYes || stored == kStoredNo) return stored == kStoredYes;
    }
    return QuickYesNoAlert(parent, TextOfID(stringID), key, icon, option, true);
}

int32_t ReadStoredAlertAnswer(const char* key) {
    return StoredAnswer(key);
}

// The value is passed on unchecked. One that reads back as neither kStoredYes nor kStoredNo lets
// both kinds of quick alert appear again.
void StoreAlertAnswer(const char* key, int32_t answer) {
    StoreAnswer(key, answer);
}
