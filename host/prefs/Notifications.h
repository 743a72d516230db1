// Numbered host notifications: handlers registered through "TarvView" entry 41 and sent by
// the areas of the host.
#pragma once
#include <cstdint>

namespace tarv::host::notify {

// Calls every handler of the number, in the order of registration.
void Send(uint32_t number, void* args = nullptr);
// Handlers registered for the number in the current host.
unsigned Handlers(uint32_t number);

// Calls every idle procedure once (as the viewer does when idle); answers how many ran.
unsigned RunIdle();
// Idle procedures registered in the current host.
unsigned IdleProcs();

} // namespace tarv::host::notify
