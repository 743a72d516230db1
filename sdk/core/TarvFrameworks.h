// The maker's frameworks that run beside the plug-in: the interface broker and the XML
// framework that carries the expat parser.  The host's "TarvFrameworks" table stands in for
// linking the broker and for loading the XML framework from the application's private
// frameworks folder.
//
// The broker hands out named interfaces: a procedure is found by the interface's name, the
// procedure's short name and its exported name.  The broker's own entry points are found under
// the interface name "Fyb" with the entry's name as both names.  Interfaces come and go; every
// unregistration changes the counter whose address FybGetUnregisterCountAddr gives.
#pragma once
#include "TarvBase.h"

#include <cstddef>

extern "C" {
typedef struct FybErrorRec* FybError; // null: no error
typedef struct FybStringAtomRec* FybStringAtom;
typedef void* (*FybGetProcAddressProc)(const char* interfaceName, const char* shortName,
                                       const char* procName);
typedef void (*FybPurgeProc)(void* client);

// The broker's entry points.
typedef TarvBool32 (*FybRegisterProcAddressProc)(const char* interfaceName, const char* shortName,
                                                 const char* procName, void* proc);
typedef void (*FybReportErrorProc)(FybError error);
typedef void (*FybUnregisterInterfaceProc)(const char* interfaceName);
typedef const int32_t* (*FybGetUnregisterCountAddrProc)(void);
typedef TarvBool32 (*FybIsMultiThreadedProc)(void);

// "FybErrorInterface".
typedef FybError (*FybNewErrorProc)(const char* message, const char* component, int32_t id,
                                    int32_t info1, int32_t info2);
typedef FybError (*FybGetCoreErrorProc)(int32_t id);
typedef void (*FybErrorAddRefProc)(FybError error);
typedef void (*FybErrorReleaseProc)(FybError error);
typedef const char* (*FybErrorGetMessageProc)(FybError error);
typedef const char* (*FybErrorGetComponentProc)(FybError error);
typedef int32_t (*FybErrorGetIDProc)(FybError error);
typedef void (*FybGetErrorInfoProc)(FybError error, int32_t* info1, int32_t* info2);

// "FybStringInterface".
typedef FybError (*FybNewStringAtomProc)(const char* text, FybStringAtom* atom);
typedef void (*FybDeleteStringAtomProc)(FybStringAtom atom);
typedef const char* (*FybGetCStringProc)(FybStringAtom atom);
typedef void (*FybAddRefStringAtomProc)(FybStringAtom atom);

// "FybMemoryInterface".
typedef void* (*FybMemAllocProc)(size_t size);
typedef void* (*FybMemReallocProc)(void* block, size_t size);
typedef void (*FybMemFreeProc)(void* block);
typedef size_t (*FybMemGetBlockSizeProc)(void* block);

// "FybContainerInterface" (the procedures the plug-in calls).
typedef int32_t (*FybGetOffsetToPrimaryInstProc)(void);
// The method of an instance; *method is null when the instance has none.  An instance the
// broker does not know answers an error.
typedef FybError (*FybGetMethodProc)(void* instance, FybStringAtom name, FybStringAtom procName,
                                     TarvBool32 required, void** method);
// The signature of a container (a new string atom the caller deletes); *signature is null when
// the container has none.
typedef FybError (*FybGetSignatureProc)(void* container, FybStringAtom* signature);
// The container's instance for a signature; an error when the container holds none.
typedef FybError (*FybGetInstanceProc)(void* container, FybStringAtom signature, void** instance);

// "FybCacheInterface": add (non-zero) or remove a client's purge procedure.
typedef void (*FybCacheAddRemoveClientPurgeProc)(FybPurgeProc proc, void* client, TarvBool32 add);

// The XML framework's entries.  Init registers the "ZDwx8ExpatInterface" with the broker and
// answers non-zero; terminate unregisters it.
typedef int32_t (*Dwx8ExpatInitProc)(FybGetProcAddressProc gpa, uint32_t interfaceVersion,
                                     int32_t* out);
typedef int32_t (*Dwx8ExpatTerminateProc)(void);
}

constexpr const char* kTarvFybFramework = "OrvaneFyb.framework";
constexpr const char* kTarvDwxFramework = "OrvaneDwx8SharedExpat.framework";
constexpr uint32_t kTarvDwxExpatInterfaceVersion = 0x030401F7; // 3.4.503

namespace TarvFrameworks {
enum Entry : unsigned {
    kGetGetProcAddress = 1, // () -> the broker's get-procedure-address function
    kFrameworkEntry = 2,    // (framework name, entry name) -> procedure, or null
};
using GetGetProcAddressProc = FybGetProcAddressProc (*)(void);
using FrameworkEntryProc = TarvProc (*)(const char* framework, const char* entry);
} // namespace TarvFrameworks
