// The host's preference store ("TarvView" entry 368, "TarvViewUserInterface" entries 75, 78
// and 79)
// and numbered host notifications ("TarvView" entry 41).
//
// The store is divided into sections; a section holds cabinets (sdk/core/TarvCabHFT.h) under
// names.  A read hands out a copy that belongs to the caller; a write hands the cabinet to the
// store, after which the caller's handle (and those of its sub-cabinets) is no longer valid.
// Changes reach the disk when the section is committed: the host writes the whole section to
// its file in the profile through a temporary file and a rename, so that the file holds either
// the state before or the state after the commit.  The next run reads the file back.  Typed
// pointers are not kept on disk; atoms are kept by name.
//
// A process that has just taken a lock of its own under which other processes commit (an
// install that judges what another left) reads a section again with entry 79: the section's
// cabinets are read from its file as it stands now, this process's uncommitted writes laid over
// them, and the handlers of notification 91 are told.
//
// Null section or cabinet names raise kTarvPrefsErrParameter; a commit that cannot write the
// file raises kTarvPrefsErrWrite, a section that cannot be read again kTarvPrefsErrRead (what
// the process holds of it then stays as it was).
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"

constexpr uint32_t kTarvPrefsErrParameter = 0x00320001;
constexpr uint32_t kTarvPrefsErrWrite = 0x00320002;
constexpr uint32_t kTarvPrefsErrRead = 0x00320003;

namespace TarvPrefsView {
enum Entry : unsigned {
    kGetPrefsCab = 368, // (section, name) -> new copy of the stored cabinet, or null
};
using GetPrefsCabProc = TarvCab (*)(const char* section, const char* name);
} // namespace TarvPrefsView

namespace TarvPrefsUI {
enum Entry : unsigned {
    kSetPrefsCab = 75, // (section, name, cabinet): the store takes it; null removes the name
    kCommit = 78,      // (section): writes the section to disk
    kReread = 79,      // (section): reads the section from disk again, keeping uncommitted writes
};
using SetPrefsCabProc = void (*)(const char* section, const char* name, TarvCab cab);
using CommitProc = void (*)(const char* section);
using RereadProc = void (*)(const char* section);
} // namespace TarvPrefsUI

// Numbered notifications.  A handler is registered with the number, the plug-in's extension
// identifier, a host callback of its procedure (Core entry 8) and client data; the host calls
// it as a TarvNotifyProc with the notification's arguments (null for those below) and the
// client data, in the order of registration.
extern "C" typedef void (*TarvNotifyProc)(void* args, void* client);

namespace TarvNotify {
enum Entry : unsigned {
    kRegister = 41,   // (number, extension identifier, callback, client data)
    kUnregister = 42, // (number, callback, client data): the one registration with all three
};
using RegisterProc = void (*)(uint32_t number, TarvExtensionID ext, TarvCallback cb, void* client);
using UnregisterProc = void (*)(uint32_t number, TarvCallback cb, void* client);

// The preference store was read again from disk: cached preference cabinets are stale.
constexpr uint32_t kPrefsReloaded = 91;
// A PD document's last use is about to end (the document is delivered as the arguments).
constexpr uint32_t kDocWillClose = 59;
} // namespace TarvNotify

// Idle procedures: the host calls each registered procedure (a host callback of a
// TarvIdleProc) with its client data when it is idle, at most once per period (in ticks).
extern "C" typedef void (*TarvIdleProc)(void* client);
namespace TarvIdle {
enum Entry : unsigned {
    kRegister = 39,   // (callback, client data, period)
    kUnregister = 40, // (callback, client data): the one registration with both
};
using RegisterProc = void (*)(TarvCallback cb, void* client, uint32_t period);
using UnregisterProc = void (*)(TarvCallback cb, void* client);
} // namespace TarvIdle
