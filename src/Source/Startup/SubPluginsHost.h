// The host registrations the sub-plug-ins make while they start: numbered notifications
// ("TarvView" 41), named notifications ("TarvView" 564 and 565) and the procedures of host
// menu items ("TarvView" 16, 74, 99, 92).  Host errors become asraise_error with the given
// source and the caller's line.
#pragma once
#include <TarvPrefsHFT.h>
#include <TarvViewNotifyHFT.h>

#include <cstdint>

// Registers proc for the numbered notification and answers the host callback made for it
// (which the caller keeps when it must destroy it later).
TarvCallback RegisterNumberedNotification(uint32_t number, TarvNotifyProc proc, const char* source,
                                          int32_t line);
void RegisterNamedNotification(const char* name, TarvNamedNotifyProc proc, void* client,
                               const char* source, int32_t line);
void UnregisterNamedNotification(const char* name, TarvNamedNotifyProc proc, void* client,
                                 const char* source, int32_t line);
// Sets the procedure of the host's menu item of that name and releases the item; false when the
// host has no such item.
bool SetMenuItemProc(const char* name, TarvMenuItemProc proc, const char* source, int32_t line);
