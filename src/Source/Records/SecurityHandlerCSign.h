// The signature layer's callbacks in the record it hands the host's signature plug-in, by
// slot.  The callbacks themselves belong to the signature layer; until it supplies them each
// answers its neutral value.
#pragma once
#include "TelvorSlotProcs.h"

#include <TarvTelvorHFT.h>

#include <cstddef>

struct TelvorSlot {
    TarvCallback TarvTelvorHandlerRec::*field;
    TarvProc proc;
    bool firstRecordOnly; // the seed-value callbacks
};

// The 26 slots, in record order.
const TelvorSlot* TelvorSlots(size_t* count);
