// Where a dialog speaks to the user: the window that parents its alerts and dialogs, the
// alert title and the extension's name.
#pragma once
#include "CHxText.h"

#include <TarvUiViewer.h>

#include <string>

struct CUIContext {
    TarvUiWindow parent = nullptr;
    CHxText title;
    std::string name = "qvkline";
};

// Shows a note alert with the message of the string over the context's window, with the
// context's title when it has one.
void ShowNoteAlert(const CUIContext& context, const char* messageKey);
// The same with a message text of the caller's.
void ShowNoteAlertText(const CUIContext& context, const std::string& message);
