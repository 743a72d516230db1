// The signature layer hands in its callbacks for the slots of the records built for the host's
// signature plug-in; a slot without one answers its neutral value.
#pragma once
#include <TarvTelvorHFT.h>

// The callback for a slot, in records built from now on.
void SetTelvorSlotProc(TarvCallback TarvTelvorHandlerRec::*field, TarvProc proc);
