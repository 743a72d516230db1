// The host's "CoreTool" table.
#pragma once
#include "TarvBase.h"

namespace TarvCoreTool {
enum Entry : unsigned {
    kGetHFT = 210, // (atom, version) -> table or null
    // () -> non-zero when the host runs in FIPS mode (configuration value "FIPSMode" "1")
    kFipsMode = 407,
};
using GetHFTProc = TarvHFT (*)(TarvAtom name, uint32_t version);
using FipsModeProc = TarvBool32 (*)(void);
} // namespace TarvCoreTool
