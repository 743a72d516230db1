// System services of the "Macintosh" table beside its Resource Manager: the system's answers by
// selector, the user's folders by kind, a bundle's resource files by name, and URL shortcuts
// made from a template.
//
// URL shortcuts.  A shortcut is an Internet shortcut file: an INI text whose section
// "[InternetShortcut]" holds the key "URL" with the web address.  kWriteURLShortcut copies a
// template shortcut into a folder under a new name, with the value of that section's first
// "URL" key replaced by an address; every other line is kept as it is.  The copy is written
// to a temporary sibling and renamed over a file of that name, so a failed step leaves an
// earlier file as it was and no temporary file behind.
#pragma once
#include "TarvBase.h"
#include "TarvCF.h"
#include "TarvResourceHFT.h"

constexpr int16_t kTarvSysNoErr = 0;
constexpr int16_t kTarvSysParamErr = -50;              // a null, malformed or unsafe argument
constexpr int16_t kTarvSysFileNotFound = -43;          // no such file or folder
constexpr int16_t kTarvSysIOErr = -36;                 // the file could not be read or written
constexpr int16_t kTarvSysGestaltUndefSelector = -5551; // a selector the system does not know

// The system version: 0xMMmb (0x1040 for 10.4.0).
constexpr uint32_t kTarvGestaltSystemVersion = TarvResType("sysv");

constexpr int16_t kTarvUserDomain = -32763;
constexpr uint32_t kTarvDesktopFolderType = TarvResType("desk");

namespace TarvMacSystem {
enum Entry : unsigned {
    kGestalt = 20,
    kFindFolder = 21,
    kBundleCopyResourcePath = 22,
    kWriteURLShortcut = 23,
};
// (selector, out response) -> 0, or kTarvSysGestaltUndefSelector with the response left as it
// was.  The stand-in system answers "sysv" with 0x1040 unless its host is told otherwise.
using GestaltProc = int16_t (*)(uint32_t selector, int32_t* response);
// (domain, folder type, create, out path) -> 0 with the folder's path (a new 8-bit string in
// host memory, UTF-8), or kTarvSysFileNotFound with null.  The user's domain has the desktop
// ("<profile root>/Desktop"); the desktop always exists, so it is made when first asked,
// whatever create says.
using FindFolderProc = int16_t (*)(int16_t domain, uint32_t folderType, TarvBool32 create,
                                   char** path);
// (bundle, name, extension, sub-folder) -> the path of "<bundle>/Resources/<sub-folder>/
// <name>.<extension>" as a new string in host memory, or null when there is no such file or an
// argument is not one name.  A null sub-folder looks in "Resources" itself.
using BundleCopyResourcePathProc = char* (*)(CFTypeRef bundle, const char* name,
                                             const char* extension, const char* subFolder);
// (template path, folder, file name, address, address length) -> 0, kTarvSysParamErr (a null
// argument, a file name that is not one name, an address holding control characters),
// kTarvSysFileNotFound (no template or folder), kTarvResNotFound (a template without a "URL"
// key in its "[InternetShortcut]" section) or kTarvSysIOErr.
using WriteURLShortcutProc = int16_t (*)(const char* templatePath, const char* folder,
                                         const char* fileName, const char* address,
                                         int32_t length);
} // namespace TarvMacSystem
