// Resources: the Resource Manager of the "Macintosh" table, the resource maps of plug-in
// bundles, the dialog manager's resource context ("TarvViewQuenbry" entries 2 to 4), string
// resources by name ("TarvViewUserInterface" entry 540), the suite-access suite
// "QB Access Suite" and the viewer's integer preferences ("TarvView" entry 363).
//
// Resource files.  The host keeps a list of open resource files, each with a 16-bit number,
// and one current file.  File 1 is the host's own and is current at start.  Opening the
// resource map of a bundle (entry 4) opens the folder "Resources" inside the bundle folder
// (the path of the bundle reference, TarvCF.h); opening the same bundle again answers the
// same number.  A resource is found by type and number or by type and name; a lookup
// searches the current file only.
//
// A bundle's map holds the bundle's string table, "Resources/strings.txt": one string per
// line, "<number><TAB><name><TAB><text>" (UTF-8; lines starting with '#' and empty lines are
// skipped; in the text \n, \r, \t, \s and \\ stand for a line feed, a carriage return, a tab,
// a blank and a backslash).  Each string is a resource of type kTarvResTypeString with that
// number and name, whose data is the UTF-8 text.  A malformed line, or one that repeats a
// number or a name, is left out.
//
// Binary resources: each folder of "Resources" named by a four-character type ("PNGI" for
// PNG images, "icns" for icon families) holds one file per resource, "<number>.<ext>" or
// "<number>-<name>.<ext>" (number 1 to 32767); the file's bytes are the resource's data.
//
// Handles.  A resource handle points at a pointer to the resource's bytes; the bytes are
// followed by a zero byte, and kGetHandleSize answers their count.  Handles belong to the
// host and stay valid while the host lives; callers neither release nor change them.
#pragma once
#include "TarvBase.h"
#include "TarvCF.h"
#include "TarvDialogSuites.h"
#include "TarvTextHFT.h"

extern "C" {
typedef char** TarvResHandle;
// A plug-in's resources as the access suite hands them out; entry 540 reads strings from it.
typedef struct TarvResMapRec* TarvResMapRef;
// The dialog manager's resource context: the resource file it reads, by address.
typedef const int16_t* TarvRtkResContext;
}

constexpr uint32_t kTarvResErrParameter = 0x00340001; // bad argument
constexpr uint32_t kTarvResErrHandle = 0x00340002;    // unknown resource map or handle

// Answers of the Resource Manager's error entry.
constexpr int16_t kTarvResNoErr = 0;
constexpr int16_t kTarvResNotFound = -192;  // no such resource
constexpr int16_t kTarvResFNotFound = -193; // no such resource file
constexpr int16_t kTarvResNoFile = -1;      // the number of no file

constexpr int16_t kTarvHostResFile = 1; // the host's own resource file

// A four-character resource type written "STR ".
constexpr uint32_t TarvResType(const char (&s)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[3]));
}
constexpr uint32_t kTarvResTypeString = TarvResType("STR ");

// The Resource Manager: entries 1 to 19 of the "Macintosh" table.
namespace TarvMacRes {
enum Entry : unsigned {
    kCurResFile = 1,            // () -> current file
    kUseResFile = 2,            // (file): makes an open file current, else sets the error
    kResError = 3,              // () -> result of the last call of these entries
    kBundleOpenResourceMap = 4, // (bundle reference) -> file, or -1
    kGet1Resource = 5,          // (type, number) -> handle or null, in the current file
    kGet1NamedResource = 6,     // (type, zero-terminated name) -> handle or null, likewise
    kGetHandleSize = 7,         // (handle) -> byte count; raises kTarvResErrHandle
};
using CurResFileProc = int16_t (*)(void);
using UseResFileProc = void (*)(int16_t file);
using ResErrorProc = int16_t (*)(void);
using BundleOpenResourceMapProc = int16_t (*)(CFTypeRef bundle);
using Get1ResourceProc = TarvResHandle (*)(uint32_t type, int16_t number);
using Get1NamedResourceProc = TarvResHandle (*)(uint32_t type, const char* name);
using GetHandleSizeProc = int32_t (*)(TarvResHandle handle);
} // namespace TarvMacRes

// The plug-in's reference and the dialog manager's resource context ("TarvViewQuenbry").
namespace TarvViewRes {
enum Entry : unsigned {
    kGetPluginRef = 2,  // () -> the plug-in's reference
    kGetResContext = 3, // (reference, out context)
    kSetResContext = 4, // (reference, context); null selects the host's own file
};
using GetPluginRefProc = TarvPluginRef (*)(void);
using GetResContextProc = void (*)(TarvPluginRef ref, TarvRtkResContext* out);
using SetResContextProc = void (*)(TarvPluginRef ref, TarvRtkResContext context);
} // namespace TarvViewRes

// The suite-access suite, handed out by the basic suite (TarvDialogSuites.h).  Element 7
// answers the resources of the plug-in that a reference names; elements 0 to 6 are null in
// the stand-in host.
namespace TarvAccessSuite {
inline constexpr const char* kName = "QB Access Suite";
constexpr uint32_t kVersion = 3;
enum Entry : unsigned {
    kGetPluginResources = 7, // (reference, out resources) -> 0, or kTarvResErrHandle
    kEntryCount = 8,
};
using GetPluginResourcesProc = int32_t (*)(TarvPluginRef ref, TarvResMapRef* out);
} // namespace TarvAccessSuite

// String resources by name ("TarvViewUserInterface").
namespace TarvViewUIRes {
enum Entry : unsigned {
    // (resources, zero-terminated name, text): replaces the text's characters with those of
    // the string of that name; a missing string, or null resources, leaves the text as it
    // was.  A null name or text raises kTarvResErrParameter.
    kLoadStringByName = 540,
};
using LoadStringByNameProc = void (*)(TarvResMapRef resources, const char* name, TarvText text);
} // namespace TarvViewUIRes

// The viewer's integer preferences ("TarvView").
namespace TarvViewPrefs {
enum Entry : unsigned {
    kGetIntPref = 363, // (section, key, default) -> value, or default when not set
};
using GetIntPrefProc = int32_t (*)(const char* section, const char* key, int32_t fallback);
} // namespace TarvViewPrefs

// The host's own texts for its error codes ("TarvSupport").
namespace TarvSupportErrors {
enum Entry : unsigned {
    // (code, buffer, size) -> buffer: writes the zero-terminated text of a host error code,
    // cut to size - 1 bytes; the buffer is left as it was for a code without a text.
    kGetErrorString = 4,
};
using GetErrorStringProc = char* (*)(uint32_t code, void* buffer, uint32_t size);
} // namespace TarvSupportErrors
