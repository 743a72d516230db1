// The portable preference layer: the libraries' settings, kept as typed entries in one
// preference cabinet that the host stores under the section "Security" and the name "HxPKI".
// Inside it, one sub-cabinet per section; section and key names are normalised ("." becomes
// "_"); a compound key ("Verify:ReqRevCheck") names an entry of nested cabinets of the
// section (HxUtil/CabPath.h).  The cabinet is cached process-wide and dropped when the host
// announces (notification 91) that its store was read again.  Every host call runs in a host
// exception frame.
#pragma once
#include "HxUtil/Allocator.h"
#include "HxUtil/Cab.h"

#include <Jq_HostHandles.h> // TarvCab

#include <cstdint>

// The cached preference cabinet, loaded on first use; never null after a successful call.
TarvCab Jq_PrefsRootCab();
// Hands cab to the host's store under "Security"/"HxPKI" (the host takes it) and commits.
void Jq_PrefsStoreCab(TarvCab cab);
// Destroys the cached cabinet; the next access loads it again.
void Jq_PrefsRelease();
// Loads the cache and registers for the host's notification 91 (once).
void Jq_PrefsInit();
// Drops the cache and withdraws the registration for notification 91.
void Jq_PrefsTerm();
void Jq_PrefsOnNotification(void* args, void* client);

HxUtil::STLBasicString Jq_PrefsNormalizeName(const char* name);
bool Jq_PrefsHasKey(const char* section, const char* key);
bool Jq_PrefsGetBool(const char* section, const char* key, bool def);
int32_t Jq_PrefsGetInt(const char* section, const char* key, int32_t def);
// A copy of a stored string entry; otherwise the empty string.
HxUtil::STLBasicString Jq_PrefsGetString(const char* section, const char* key);
// A deep copy of a stored sub-cabinet, or a new empty cabinet; the caller owns it.
HxUtil::CCab Jq_PrefsGetCab(const char* section, const char* key);
HxUtil::CCab Jq_PrefsCopyAll();
// Stores a copy of cab under the key and writes the preferences back.
void Jq_PrefsPutCab(const char* section, const char* key, const HxUtil::CCab& cab);
