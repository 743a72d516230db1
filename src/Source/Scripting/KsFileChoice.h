// The host's open and save dialogs as the security object's file methods show them with bUI.
#pragma once
#include "CHxPathName.h"

// The open dialog from start (when set) with the prompt (when given) and, for certificates,
// the filter of certificate files; a chosen path that is no existing file is answered with an
// alert and the dialog again.  False when the user cancelled.
bool KsChooseFileToOpen(const CHxPathName& start, const char* prompt, bool certificates,
                        CHxPathName& chosen);
// The save dialog from start with the prompt and the filter of certificate files; false when
// the user cancelled.
bool KsChooseFileToSave(const CHxPathName& start, const char* prompt, CHxPathName& chosen);
