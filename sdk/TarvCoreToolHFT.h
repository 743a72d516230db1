// The host's "CoreTool" table.
#pragma once
#include "TarvBase.h"

namespace TarvCoreTool {
enum Entry : unsigned {
    kSetMinorVersion = 17, // (object-layer document, 16-bit minor): the catalogue's /Version
                           // becomes 1.minor when that is newer than the document's version
    kGetHFT = 210,         // (atom, version) -> table or null
    kDocumentFlags = 326,  // (PD document) -> the document's tool flags (0x100000: locked)
};
using SetMinorVersionProc = void (*)(void* qelDoc, int16_t minor);
using DocumentFlagsProc = uint32_t (*)(void* document);
using GetHFTProc = TarvHFT (*)(TarvAtom name, uint32_t version);
} // namespace TarvCoreTool
