// Dialog resources: "Rtk Custom Resource Suite" (version 3), which registers layout texts under
// a resource type, the plug-in's reference and an ID, and converts the plug-in's shipped dialog
// resources into layout texts; and "Hx Data Filter Suite" (version 2), which reads the streams
// that a conversion yields.  Both come from the basic suite.
//
// The layout language of "Express View Dialog Resource" texts is the host's (host/ui/GRAMMAR.md).
// A shipped "Rtk Dialog Resource" is itself a layout text in this host, so its conversion
// yields the same bytes.
#pragma once
#include "TarvDialogSuites.h"

extern "C" {
typedef struct TarvResourceRec* TarvResource;
typedef struct TarvResourceConverterRec* TarvResourceConverter;
typedef struct TarvDataStreamRec* TarvDataStream;

// Target of a conversion (custom resource entry 10).
struct TarvResourceTarget {
    const char* typeName;
    int32_t version;
    int32_t reserved[3];
};
}

inline constexpr const char* kTarvExpressViewResource = "Express View Dialog Resource";
inline constexpr const char* kTarvRtkDialogResource = "Rtk Dialog Resource";

namespace TarvCustomResourceSuite {
enum Entry : unsigned {
    kConvert = 2,        // (converter, resource, id, 0) -> stream or null
    kCloseStream = 3,    // (stream)
    kLoad = 4,           // (ref, type name, id, 0) -> resource or null
    kFindConverter = 10, // (source type name, target) -> converter or null
    kAdd = 11,           // (type name, version, ref, id, bytes, byte count) -> 0; replaces
    kRemove = 12,        // (type name, version, ref, id) -> 0, or kTarvUiErrResource
};
using ConvertProc = TarvDataStream (*)(TarvResourceConverter converter, TarvResource resource,
                                       int32_t id, int32_t flags);
using CloseStreamProc = void (*)(TarvDataStream stream);
using LoadProc = TarvResource (*)(TarvPluginRef ref, const char* typeName, int32_t id,
                                  int32_t flags);
using FindConverterProc = TarvResourceConverter (*)(const char* sourceType,
                                                    const TarvResourceTarget* target);
using AddProc = int32_t (*)(const char* typeName, int32_t version, TarvPluginRef ref, int32_t id,
                            const char* bytes, int32_t count);
using RemoveProc = int32_t (*)(const char* typeName, int32_t version, TarvPluginRef ref,
                               int32_t id);
} // namespace TarvCustomResourceSuite

namespace TarvDataFilterSuite {
enum Entry : unsigned {
    kSeek = 2, // (stream, position; -1 the end) -> the new position
    kRead = 4, // (stream, buffer, count) -> bytes read (0 at the end)
};
using SeekProc = int32_t (*)(TarvDataStream stream, int32_t position);
using ReadProc = int32_t (*)(TarvDataStream stream, void* buffer, int32_t count);
} // namespace TarvDataFilterSuite
