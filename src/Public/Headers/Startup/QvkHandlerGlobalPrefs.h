// The handler global's answers from the handler preferences: the default validation settings
// written once per profile, the provider order of a PKI context and the recent signing-server
// addresses.
#pragma once
#include "CSubPluginPrefs.h"

#include <TarvCabHFT.h>

#include <string>
#include <vector>

// The key of a certificate policy under "HxPKI:CustomCertPrefs": the upper-case hexadecimal
// form of the dotted text's bytes, then "0000".
std::string QvkHandler_PolicyKey(const char* dotted);
// Unless "QvkHandler:CustomPrefsCreated" is true: adds the default validation settings to
// "HxPKI:CustomCertPrefs" (a tree that is not a cabinet is replaced) and sets the flag.
void QvkHandler_WriteDefaultValidationPrefs(CQvkHandlerPrefs& prefs);
// A new cabinet (the caller's) of provider identifiers per provider kind from "HxPKI:SPIs";
// revocation checkers default to OCSP, then CRL.
TarvCab QvkHandler_GetSPIPrefs(const CQvkHandlerPrefs& prefs);
// The URL first in "QvkHandler:RCV2" / "RecentServerURLs", never twice; errors are swallowed.
void QvkHandler_AddRecentServerURL(CQvkHandlerPrefs& prefs, const std::string& url);
std::vector<std::string> QvkHandler_GetRecentServerURLs(const CQvkHandlerPrefs& prefs);
