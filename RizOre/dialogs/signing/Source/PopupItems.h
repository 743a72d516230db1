// Pop-up lists and texts of the signing dialogs' items.
#pragma once
#include <CHxText.h>
#include <TarvDialogRtk.h>

#include <cstdint>

// The index of the entry a pop-up shows (its active entry, else its first selected), or -1.
int32_t PopupIndex(TarvRtkItem popup);
int32_t PopupCount(TarvRtkItem popup);
// Makes the entry the one the pop-up shows and the only one selected.
void SelectPopupEntry(TarvRtkItem popup, int32_t index);
void ClearPopup(TarvRtkItem popup);
// Appends an entry with the text (and data) and answers its index.
int32_t AppendPopupEntry(TarvRtkItem popup, TarvText text, void* data = nullptr);
void* PopupEntryData(TarvRtkItem popup, int32_t index);
// The item's text: for a pop-up its selected entry's, for a text-edit pop-up what was typed.
CHxText ItemTextOf(TarvRtkItem item);
// The same without the blanks at either end (a blank text becomes empty).
CHxText TrimmedTextOf(TarvRtkItem item);
// Shows a help topic of the viewer; a failure is reported.
void ShowHelpTopic(const char* topic, const char* source);
