/*
 * Turns a host raise into a C++ throw, ignoring its code.
 */
#include "HostFrameCore.h"

extern "C" void HostFrameRaiseProc(uint32_t) {
    throw _miExceptionInfo{0};
}
