// Images kept as "PNGI" resources of the plug-in, read by the host through a procedure
// stream.  The caller allocates the state in host memory, sets the resource number and
// "opened" to 0, and hands the state with kResourceStreamRecord to the host; the host calls
// the read procedure until it answers 0 and the release procedure when it closes the stream.
#pragma once
#include <TarvFileHFT.h>
#include <TarvResourceHFT.h>

#include <cstdint>

constexpr uint32_t kResTypePNGImage = TarvResType("PNGI");

struct ResourceStreamState {
    int16_t resourceNumber; // the "PNGI" resource to read
    uint16_t opened;        // 0 until the first read, then 1
    TarvResHandle resource; // set at the first read
    uint32_t size;          // the resource's byte count, set at the first read
    uint32_t offset;        // bytes already delivered
};

// Fills buffer with up to count further bytes of the resource; 0 at the end of the data and
// for a resource that cannot be loaded.
int32_t ResourceStreamRead(void* buffer, int32_t count, void* state);
// Frees the state (host memory); the resource stays loaded.
void ResourceStreamRelease(void* state);

// The procedure record handed to the host with a state.
extern const TarvProcStreamRec kResourceStreamRecord;

// A read stream over "PNGI" resource number; null when the host has no memory for the state.
TarvStream OpenResourceImageStream(int16_t number);
