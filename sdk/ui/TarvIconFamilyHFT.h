// Icon families of the "Macintosh" table: an "icns" resource registered with the system under
// a creator and an icon type becomes an icon reference.  One reference exists per creator and
// type: registering a type again answers the reference it already has, and each new type
// gets a fresh one.  References belong to the host and live as long as it does.
#pragma once
#include "TarvResourceHFT.h"

extern "C" {
typedef struct TarvIconRefRec* TarvIconRef;
}

// Answers of the registration.
constexpr int16_t kTarvIconNoErr = 0;
constexpr int16_t kTarvIconParamErr = -50; // null out pointer, or a handle the host did not give
constexpr int16_t kTarvIconNoSuchIconErr = -2582; // the resource's bytes are no icon family

// An icon family's bytes begin with the type "icns" and their count, four bytes each,
// big-endian; the count covers the whole family, header included.
constexpr uint32_t kTarvIconFamilyType = TarvResType("icns");

namespace TarvMacIcons {
enum Entry : unsigned {
    // (creator, icon type, icon family resource, out reference) -> kTarvIcon* answer; the out
    // reference is null unless the answer is kTarvIconNoErr.
    kRegisterIconRefFromIconFamily = 8,
};
using RegisterIconRefFromIconFamilyProc = int16_t (*)(uint32_t creator, uint32_t iconType,
                                                      TarvResHandle family, TarvIconRef* out);
} // namespace TarvMacIcons
