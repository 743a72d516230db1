// Named notifications and menu items of the viewer ("TarvView").
//
// Named notifications.  A plug-in registers a procedure (a plain procedure pointer, not a host
// callback) with client data under a name; whoever sends the notification (the host, or a
// sibling plug-in through the host) calls every procedure registered under the name, in the
// order of registration, with the notification's arguments and the client data.  A procedure
// may unregister itself while it runs.  Unregistering takes away the one registration with
// the same name, procedure and client data; there is none, nothing happens.
//
// Menu items.  The host keeps its menu items under names; a plug-in looks one up, sets the
// procedure that runs when the user chooses it (a host callback, called with the client data)
// and releases the item handle it was given.  Null arguments raise kTarvViewErrParameter.
#pragma once
#include "TarvBase.h"

constexpr uint32_t kTarvViewErrParameter = 0x40000001;

extern "C" {
typedef void (*TarvNamedNotifyProc)(void* args, void* client);
typedef void (*TarvMenuItemProc)(void* client);
typedef struct TarvMenuBarRec* TarvMenuBar;
typedef struct TarvMenuItemRec* TarvMenuItem;
}

// Named notifications the sibling plug-ins send.
constexpr const char* kTarvFormsServerNotification = "Tarvform:Server Notification";

namespace TarvViewNotify {
enum Entry : unsigned {
    kRegisterNamed = 564,   // (name, procedure, client data)
    kUnregisterNamed = 565, // (name, procedure, client data)
};
using RegisterNamedProc = void (*)(const char* name, TarvProc proc, void* client);
using UnregisterNamedProc = void (*)(const char* name, TarvProc proc, void* client);
} // namespace TarvViewNotify

namespace TarvViewMenu {
enum Entry : unsigned {
    kMenuBar = 16,        // () -> the object that holds the host's menu items
    kFindItem = 74,       // (menu bar, 8-bit item name) -> new item handle, or null
    kReleaseItem = 92,    // (item)
    kSetExecuteProc = 99, // (item, host callback of a TarvMenuItemProc or null, client data)
};
using MenuBarProc = TarvMenuBar (*)(void);
using FindItemProc = TarvMenuItem (*)(TarvMenuBar bar, const char* name);
using ReleaseItemProc = void (*)(TarvMenuItem item);
using SetExecuteProcProc = void (*)(TarvMenuItem item, TarvCallback proc, void* client);
} // namespace TarvViewMenu
