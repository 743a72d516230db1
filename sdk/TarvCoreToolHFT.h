// The host's "CoreTool" table.
#pragma once
#include "TarvBase.h"

namespace TarvCoreTool {
enum Entry : unsigned {
    kGetHFT = 210, // (atom, version) -> table or null
};
using GetHFTProc = TarvHFT (*)(TarvAtom name, uint32_t version);
} // namespace TarvCoreTool
