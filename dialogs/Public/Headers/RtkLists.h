// The three kinds of dialog-manager lists (popups, list boxes, text-edit popups): filling,
// selecting and reading them.  Every function does nothing for a null handle.
#pragma once
#include "ToolkitSuites.h"

#include <TarvDialogRtk.h>
#include <TarvTextHFT.h>

#include <string>

enum RtkListKind : int32_t { kRtkPopup = 1, kRtkListBox = 2, kRtkTextEditPopup = 3 };

// By the item's type name; a name not known counts as a popup.
RtkListKind GetRtkListKind(TarvRtkItem item);
// Appends an entry with a text (empty for null) and an ID; null when the item has no list.
TarvRtkEntry AppendRtkListEntry(TarvRtkItem item, TarvText text, bool select, int32_t entryID);
TarvRtkEntry AppendRtkListEntryFromResource(TarvRtkItem item, int32_t stringID, bool select,
                                            int32_t entryID);
// Selecting in a list whose item lacks style bit 0x1 deselects the others first.
void SelectRtkListEntry(TarvRtkEntry entry, bool select);
void SelectRtkListEntryByIndex(TarvRtkItem item, int32_t index);
// The first entry whose text equals text; nothing changes when none does.
void SelectRtkListEntryByText(TarvRtkItem item, const std::u16string& text);
TarvRtkEntry GetSelectedRtkEntry(TarvRtkItem item);
// -1 when nothing is selected.
int32_t GetSelectedRtkEntryIndex(TarvRtkItem item);
std::u16string GetRtkEntryUnits(TarvRtkEntry entry);
// Removes every entry of the item's list and of its hierarchical list.
void ClearRtkListItem(TarvRtkItem item);
