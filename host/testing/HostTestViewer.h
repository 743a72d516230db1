// The viewer around the plug-in as plug-in tests drive and read it: named notifications, menu
// items and documents (view/), the signature plug-in (sig/: its handler registries, its save
// for signing, the modification comparator, the host services it answers and its sibling
// signature handler), the scripting layer (script/Scripting.h), the frameworks
// (view/Frameworks.h), the resource manager, the access suite, the viewer's preferences, the
// system version and the desktop (os/), the documents' permission refusals
// (pdf/Permissions.h), the preference store, and the web link (view/WebLink.h).
#pragma once
#include "../os/AccessSuite.h"
#include "../os/ResourceManager.h"
#include "../os/SystemServices.h"
#include "../os/ViewerPrefs.h"
#include "../pdf/entries/AttachedFiles.h"
#include "../pdf/security/Permissions.h"
#include "../prefs/Notifications.h"
#include "../script/Scripting.h"
#include "../sig/revisions/Comparator.h"
#include "../sig/HostServices.h"
#include "../sig/SiblingHandler.h"
#include "../sig/Sig.h"
#include "../sig/SigningSave.h"
#include "../sig/TelvorSigning.h"
#include "../view/Frameworks.h"
#include "../view/Language.h"
#include "../view/View.h"
#include "../view/MainBundle.h"
#include "../view/WebLink.h"
#include "../view/ViewerDocs.h"
#include "../view/UiMenus.h"

#include <string>

namespace tarv::host::testing {

// The preference store's file of a section.
std::string PrefsFileOf(const std::string& section);
// The store reads its files again, as the next run of the viewer finds them.
void ReloadPrefs();

} // namespace tarv::host::testing
