// The host services the signature layer asks for beyond the signature plug-in's tables:
// "CoreTool" entries 129 (trusted mode), 411 to 414 and 425 (named use counters) and 415
// (documents with an XFA form), the observers of "TarvViewUserInterface" entries 825 to 827,
// the feature query "FeatHFT" entry 5 and the XFA plug-in's presence, "XFA" entry 1.
#pragma once
#include "TarvBase.h"
#include "TarvPDModelHFT.h"
#include "TarvTextHFT.h"

extern "C" {
// A host-wide use counter, opened by name; every handle of the same name counts the same uses.
typedef struct TarvUseCounterRec* TarvUseCounter;
// An observer ("TarvViewUserInterface" entry 826): called with the announced text (borrowed)
// and flag.
typedef void (*TarvObserverProc)(TarvText text, uint16_t flag, void* client);
}

namespace TarvSigHost {
enum CoreToolEntry : unsigned {
    kTrustedMode = 129,    // () -> above 0 when the host runs in trusted mode
    kOpenCounter = 411,    // (name) -> a new handle of the counter of that name
    kReleaseCounter = 412, // (handle): the handle only; uses taken stay
    kAcquireUse = 413,     // (handle) -> the count after taking one use
    kReleaseUse = 414,     // (handle) -> the count after giving one back (never below 0)
    kHasXFAForm = 415,     // (doc) -> non-zero when the document's form carries /XFA
    kCounterCount = 425,   // (handle) -> the current count
};
enum ViewEntry : unsigned {
    kAnnounce = 825,       // (class atom, name, text, flag): calls every observer of class and
                           // name, in the order of registration
    kAddObserver = 826,    // (class atom, name, key, proc, client)
    kRemoveObserver = 827, // (class atom, name, key, proc, client): the one registration
};
enum FeatEntry : unsigned {
    kFeatureQuery = 5, // () -> non-zero when the host's pre-release features are on (0 here)
};
enum XFAEntry : unsigned {
    kXFAPresent = 1, // () -> non-zero when the XFA plug-in is there (0 here)
};
using TrustedModeProc = int32_t (*)(void);
using OpenCounterProc = TarvUseCounter (*)(const char* name);
using ReleaseCounterProc = void (*)(TarvUseCounter counter);
using AcquireUseProc = int32_t (*)(TarvUseCounter counter);
using ReleaseUseProc = int32_t (*)(TarvUseCounter counter);
using HasXFAFormProc = TarvBool32 (*)(TarvPDDoc doc);
using CounterCountProc = int32_t (*)(TarvUseCounter counter);
using AnnounceProc = void (*)(TarvAtom cls, const char* name, TarvText text, uint16_t flag);
using AddObserverProc = void (*)(TarvAtom cls, const char* name, uint16_t key,
                                 TarvObserverProc proc, void* client);
using RemoveObserverProc = AddObserverProc;
using FeatureQueryProc = int32_t (*)(void);
using XFAPresentProc = int32_t (*)(void);
} // namespace TarvSigHost

// Permission overrides of "CoreTool": a document's refusal of one permission (object,
// operation), lifted for a while and restored.  kLift lifts a first level of refusal, kLiftAll
// what kLift leaves; each restore undoes its lift.
namespace TarvPermOverride {
enum Entry : unsigned {
    kLiftAll = 131,    // (doc, object, operation)
    kRestoreAll = 132, // (doc, object, operation)
    kLift = 253,       // (doc, object, operation)
    kRestore = 254,    // (doc, object, operation)
};
using OverrideProc = void (*)(TarvPDDoc doc, int32_t object, int32_t operation);
} // namespace TarvPermOverride
