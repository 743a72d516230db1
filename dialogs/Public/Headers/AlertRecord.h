// The host's alert record paired with ownership flags for the texts it holds, and the quick
// alerts whose "do not show again" box is bound to a key of the host's stored answers.
#pragma once
#include <TarvUiAlert.h>

#include <cstdint>

struct CAlertRecord {
    TarvAlertRecord rec;
    // 1: the record owns the text and destroys it when it is replaced or released.
    uint32_t ownsMessage, ownsTitle, ownsButton[3], ownsCheckLabel;
};

void AlertInit(CAlertRecord& a);
void AlertSetIcon(CAlertRecord& a, int32_t kind);
void AlertSetOption(CAlertRecord& a, uint16_t option);
void AlertSetTitle(CAlertRecord& a, TarvText text, bool owned);
void AlertSetMessage(CAlertRecord& a, TarvText text, bool owned);
void AlertSetTitleFromID(CAlertRecord& a, int32_t stringID);
void AlertSetMessageFromID(CAlertRecord& a, int32_t stringID);
// Index 2 and 3 name buttons 2 and 3; every other index button 1.
TarvAlertButton& AlertUseButton(CAlertRecord& a, int32_t index);
void AlertSetButtonLabel(CAlertRecord& a, int32_t index, TarvText text, bool owned);
void AlertSetButtonLabelFromID(CAlertRecord& a, int32_t index, int32_t stringID);
void AlertUseCheckBox(CAlertRecord& a, bool initial);
void AlertSetCheckBox(CAlertRecord& a, TarvText label, bool initial, bool owned);
void AlertSetCheckBoxLabel(CAlertRecord& a, TarvText label, bool owned);
bool AlertCheckBoxValue(const CAlertRecord& a);
// Shows the alert and answers the button pressed (1 to 3); host errors raise.
int32_t AlertShow(CAlertRecord& a, TarvUiWindow parent);
int32_t AlertShowForDocument(CAlertRecord& a, void* viewerDocument);
// Destroys every owned text and zeroes the record (AlertInit is needed before reuse).
void AlertRelease(CAlertRecord& a);
// Shows the alert, then releases it whether or not the showing raised; the button pressed.
int32_t AlertShowAndRelease(CAlertRecord& a, TarvUiWindow parent);

// Initialises a record and releases it when the scope ends, however it ends.
class CAlertScope {
public:
    explicit CAlertScope(CAlertRecord& a) : a_(a) { AlertInit(a_); }
    ~CAlertScope() { AlertRelease(a_); }
    CAlertScope(const CAlertScope&) = delete;
    CAlertScope& operator=(const CAlertScope&) = delete;

private:
    CAlertRecord& a_;
};

// Stored answers under a key: 1 for OK or Yes, 2 for No; 0 when none is stored.
constexpr int32_t kStoredYes = 1;
constexpr int32_t kStoredNo = 2;

// The host's answer stored under a key (0 when none), and storing one.
int32_t ReadStoredAlertAnswer(const char* key);
void StoreAlertAnswer(const char* key, int32_t answer);

// One button.  With a key, an answer stored under it returns 1 at once; otherwise the alert
// offers the box, and a ticked box stores the answer.
int32_t QuickOKAlert(TarvUiWindow parent, TarvText message, const char* key, int32_t icon,
                     uint16_t option, bool messageOwned);
int32_t QuickOKAlertFromID(TarvUiWindow parent, int32_t stringID, const char* key, int32_t icon,
                           uint16_t option);
// Yes and No: true for Yes.  A ticked box stores the answer given, which answers the next
// call without showing.
bool QuickYesNoAlert(TarvUiWindow parent, TarvText message, const char* key, int32_t icon,
                     uint16_t option, bool messageOwned);
bool QuickYesNoAlertFromID(TarvUiWindow parent, int32_t stringID, const char* key, int32_t icon,
                           uint16_t option);
