// The viewer's parameterised alert ("TarvView" entry 370) and the do-not-show-again answers
// stored under a caller's key (entries 371 and 372).
#pragma once
#include "TarvBase.h"
#include "TarvTextHFT.h"
#include "TarvUiViewer.h"

#include <cstddef>

extern "C" {

struct TarvAlertButton {
    uint16_t present; // 1: the button is shown
    uint16_t reserved;
    TarvText label; // null: the host's default label
};

// The alert record.  `size` holds sizeof(TarvAlertRecord); the host reads only the fields that
// lie within `size` bytes.  Texts stay the caller's.
struct TarvAlertRecord {
    uint32_t size;
    TarvUiWindow parent;
    TarvText title; // null: the host's title
    int32_t icon;   // icon kind
    TarvText message;
    uint16_t option;
    uint16_t reserved1;
    TarvAlertButton buttons[3];
    uint16_t checkPresent;
    uint16_t reserved2;
    TarvText checkLabel; // null: the host's label
    uint16_t checkValue; // initial value; the host writes the final one back
    uint16_t reserved3;
    uint16_t buttonSet; // 1 to 4 (below); 0: the buttons marked present
    uint16_t reserved4[3];
};

} // extern "C"

// Buttons shown, by button set: 1 one button ("OK"); 2 two ("OK", "Cancel"); 3 two ("Yes",
// "No"); 4 three ("Yes", "No", "Cancel").  With button set 0 the present buttons are shown: a
// lone button 1 reads "OK", otherwise buttons 1, 2 and 3 read "Yes", "No" and "Cancel".
// Labels given in the record replace the defaults.  The entry answers the pressed button
// (1, 2 or 3), or 0 when the host could not show the alert.

namespace TarvUiAlert {
enum Entry : unsigned {
    kSimpleAlert = 5, // (8-bit message) -> 1 once the user pressed its OK button, 0 when not shown
    kShowAlert = 370, // (record) -> pressed button
    kStoreAnswer = 371, // (key, answer)
    kReadAnswer = 372,  // (key) -> the stored answer, 0 when none
};
using SimpleAlertProc = int32_t (*)(const char* message);
using ShowAlertProc = int32_t (*)(TarvAlertRecord* record);
using StoreAnswerProc = void (*)(const char* key, int32_t answer);
using ReadAnswerProc = int32_t (*)(const char* key);
} // namespace TarvUiAlert

constexpr size_t kTarvAlertButtonSetEnd = offsetof(TarvAlertRecord, buttonSet) + sizeof(uint16_t);
constexpr size_t kTarvAlertCheckValueEnd = offsetof(TarvAlertRecord, checkValue) + sizeof(uint16_t);
