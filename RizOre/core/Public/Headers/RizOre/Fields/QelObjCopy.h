// Deep copies of object-layer objects into a document: everything an object references comes
// along, and an indirect object met twice (shared, or a cycle) is copied once.
#pragma once
#include "CQelObj.h"

#include <TarvQelHFT.h>

#include <cstdint>

struct CopyEntry {
    TarvQelObj source;
    TarvQelObj copy;
};

// The copies of one top-level copy: host memory, grown in steps of 8 entries.
struct CopyContext {
    CopyEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// Answers true when the source object, of the destination document, is to be used as is.
using CopyFilterProc = bool (*)(const CQelObj& source, void* data);

// The deepest nesting a copy follows (the object layer's own limit); a deeper object is refused
// with the object layer's limit code, kTarvQelErrLimit.
constexpr int32_t kCopyDepthLimit = 500;

// A copy of source in destination.  With keepSameDocument an indirect object that already
// belongs to destination is the result itself.  Host errors become asraise_error.
CQelObj CopyObjectToDocument(TarvQelDoc destination, const CQelObj& source, bool keepSameDocument);
// The recursive step over a caller's context; depth is the nesting reached so far.
CQelObj CopyObject(CopyContext& context, const CQelObj& source, TarvQelDoc destination,
                   bool keepSameDocument, CopyFilterProc filter, void* filterData,
                   int32_t depth = 0);
// Records the copy of an indirect source; false when the source was recorded before, true for
// a direct source (never recorded) and a new entry.
bool RecordCopy(CopyContext& context, const CQelObj& source, const CQelObj& copy);
void FreeCopyContext(CopyContext& context);
