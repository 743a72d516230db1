// Crypt handlers and trust handlers registered with the host.
//
// A crypt handler opens and writes documents protected by a security scheme of its own: the
// plug-in hands the document layer a main block of procedures with two extension blocks
// ("PDModel" entry 115).  A trust handler answers the host's trust questions about document
// authors (a block of host callbacks, "CoreTool" entry 231).  Blocks stay the caller's and must
// live as long as the host runs; the host keeps the pointers.  Procedure slots hold plain
// procedure pointers unless noted; the reserved slots are null.
#pragma once
#include "TarvBase.h"

struct TarvCryptHandlerExt1 {
    uint32_t size; // sizeof(TarvCryptHandlerExt1)
    TarvProc procs[8];
};

struct TarvCryptHandlerExt2 {
    uint32_t size;             // sizeof(TarvCryptHandlerExt2)
    TarvCallback callbacks[2]; // host callbacks
    void* reserved[4];
};

// The main block: procedure slots in order, among them the document-status texts, the
// permissions and the security data of a document.
struct TarvCryptHandlerRec {
    uint32_t size; // sizeof(TarvCryptHandlerRec)
    void* reserved4;
    void* reserved8;
    void* reserved12;
    TarvProc proc16;
    void* reserved20;
    TarvProc proc24;
    void* reserved28;
    TarvProc proc32;
    void* reserved36;
    TarvProc proc40;
    TarvProc proc44;
    TarvProc proc48;
    TarvProc proc52;
    TarvProc proc56;
    TarvProc proc60;
    TarvProc proc64;
    void* reserved68;
    TarvCryptHandlerExt1* ext1;
    TarvProc proc76;
    TarvCryptHandlerExt2* ext2;
    TarvProc proc84;
    TarvProc proc88;
    TarvProc proc92;
    TarvProc proc96;
    TarvProc proc100;
};

namespace TarvCryptHandlers {
enum Entry : unsigned {
    kRegister = 115, // "PDModel": (main block, 8-bit name, 8-bit user-interface name)
};
// Raises kTarvCryptErrParameter for a null block or name and kTarvCryptErrDuplicate for a name
// already registered.
using RegisterProc = void (*)(TarvCryptHandlerRec* handler, const char* name, const char* uiName);
} // namespace TarvCryptHandlers

constexpr uint32_t kTarvCryptErrParameter = 0x40000001;
constexpr uint32_t kTarvCryptErrDuplicate = 0x40070001;

// The trust handler's block: host callbacks.
struct TarvTrustHandlerRec {
    uint32_t size; // sizeof(TarvTrustHandlerRec)
    TarvCallback callbacks[11];
};

namespace TarvTrustHandlers {
enum Entry : unsigned {
    kRegister = 231, // "CoreTool": (8-bit name, block) -> non-zero when registered
    kUnregister = 239, // "CoreTool": (block, 8-bit name, 0) -> non-zero when it was registered
};
using RegisterProc = TarvBool32 (*)(const char* name, TarvTrustHandlerRec* handler);
using UnregisterProc = TarvBool32 (*)(TarvTrustHandlerRec* handler, const char* name,
                                      uint32_t reserved);
} // namespace TarvTrustHandlers
