// Texts of the signature dialogs: a string of the plug-in's table by name, and a host text
// as UTF-8.
#pragma once
#include "CHxText.h"

#include <string>

// The string of that name ("IDS_..."); an empty text when the table has none.
CHxText SigDialogString(const char* name);
std::string SigDialogUtf8(const CHxText& text);
