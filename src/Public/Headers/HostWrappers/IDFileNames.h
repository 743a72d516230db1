// Digital-ID files recognised by the extension of their name.
#pragma once
#include "CHxPathName.h"

#include <string>

// A base name and an extension, compared without case.
bool IsPKCS12FileName(const CHxPathName& path);  // "pfx", "p12"
bool IsProfileFileName(const CHxPathName& path); // "tpf"
bool IsOtherIDFileName(const CHxPathName& path); // any other extension
// The comparison itself: an extension in UTF-16BE (FE FF first) or 8-bit form against an
// ASCII extension.
bool ExtensionMatches(const std::string& extension, const char* wanted);
