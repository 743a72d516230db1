// The security console: a window with a tree of the categories that the registered providers
// give (SettingsCategories), the selected category's panes beside it and a Close button.  It
// remembers its bars, the selected category and the expanded categories in the preferences
// "SecurityConsole:SVS", "SHS", "Category" and "OpenCategories" of the "Security" section.
#pragma once
#include <HxUtil/MemBlob.h>
#include <Consoles/OpenSecurityConsole.h> // SecurityConsole_AddChildNode, SecurityConsole_RemoveNode

// Opens the console and runs it until the user closes it.  The window, its procedures and the
// current console are gone on every way out; an exception goes on to the caller.
void RunSecurityConsole();

// While it runs the console is the open console (OpenSecurityConsole): a category that appears
// is added under its parent's node with its own children (an expanded parent is collapsed and
// expanded again to show it); one that goes takes its node's subtree along.

// The key the preferences keep for a category's identifier: the identifier when it is at most
// 20 bytes long, else its SHA-1 digest.
HxUtil::CMemBlob MakeCategoryKey(const HxUtil::IConstMem& identifier);

// Makes the default handler's settings menu open the console.
void InstallSecurityConsole();
