// The host's date entries, each forwarding one held date handle to one entry of the HxExtra
// table.  They open no host frame of their own: callers run them inside theirs
// (HX_HOST_CALL), which turns a host error into an exception with the caller's position.
#pragma once
#include <TarvDateHFT.h>

#include <cstdint>

void HxExtraCall102(TarvDate date); // destroys the date
void HxExtraCall107(TarvDate date); // now, in UTC
void HxExtraCall108(TarvDate date); // now, in local time
// Prepares the date for display (the host converts it to local time; the argument is 0 at
// every call and goes no further).
void HxExtraCall109(TarvDate date, int32_t argument);
void HostHxExtra_120(TarvDate date, TarvDateRec* out); // the record in local time
void HostHxExtra_119(TarvDate date, TarvDateRec* out); // the record in the date's zone
