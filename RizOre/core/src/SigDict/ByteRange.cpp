/*
 * Walks the byte ranges that a signature covers, in a file or in memory, and digests them or
 * offers them as a data source; it also brackets a handler's operation between a begin and an end
 * call. ReadByteRangeChunk keeps its place in the ByteRangeRecord itself, so everyone who uses one
 * record shares one position. RizOreHFT_DigestByteRange and CByteRangeDataSource therefore rewind
 * the record before they read.
 */
#include "RizOre/SigDict/ByteRange.h"

#include <algorithm>

#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/ConstMem.h>

#include <TarvTelvorHFT.h>

#include <cstring>

namespace {

const char* const kSource = "RizOreHFT";

// Kind 2 has no case of its own and takes the default, SHA-1. The rows must agree with the sizes
// in DigestKindSize.
uint32_t DigestRow(int32_t kind) {
    switch (kind) {
    case 1:
        return HxCrypt::OIDRow::kMd5;
    case 3:
        return HxCrypt::OIDRow::kSha256;
    case 4:
        return HxCrypt::OIDRow::kSha384;
    case 5:
        return HxCrypt::OIDRow::kSha512;
    case 6:
        return HxCrypt::OIDRow::kRipemd160;
    default:
        return HxCrypt::OIDRow::kSha1;
    }
}

// Reads count bytes at position of the document's file into buffer; false on any failure or
// a short read.
bool ReadStream(TarvFile stream, int32_t position, uint8_t* buffer, int32_t count) {
    return WithHostFrame(
        [&] {
            HostEntry<TarvTelvor::StreamSetPosProc>(gTelvorHFT,
                                                    TarvTelvor::kStreamSetPos)(stream, position);
            int32_t n = HostEntry<TarvTelvor::StreamReadProc>(gTelvorHFT, TarvTelvor::kStreamRead)(
                stream, buffer, count);
            return n == count;
        },
        [](uint32_t) { return false; });
}

} // namespace

// The kind is the index, so kind 3, SHA-256, gives 32. Kinds outside 1 to 6 give 0.
uint32_t DigestKindSize(int32_t kind) {
    static const uint32_t sizes[] = {0, 16, 20, 32, 48, 64, 20};
    return kind >= 1 && kind <= 6 ? sizes[kind] : 0;
}

// Answers 0 when no bytes are left or when the record or arguments cannot be used, and 1 with null
// data when a chunk could not be read. For a document in memory the data points into it; for a
// file it points into the record's buffer, which the next call overwrites.
extern "C" TarvBool32 ReadByteRangeChunk(ByteRangeRecord* r, int32_t wanted, uint8_t** data,
                                         int32_t* length) {
    if (data) *data = nullptr;
    if (length) *length = 0;
    if (!r || !data || !length || wanted <= 0) return 0;
    if (r->rangeCount <= 0 || r->rangeCount > 3) return 0;
    if (r->ranges[0].end <= r->ranges[0].start) return 0;
    if (r->rangeCount > 1 && r->ranges[1].end <= r->ranges[1].start) return 0;
    if (r->rangeIndex < 0 || r->rangeIndex >= r->rangeCount) return 0; // the end was reached
    // Take a file with ranges 0 to 100 and 300 to 350, wanted 64 and a buffer at least that large.
    // The calls give 64 bytes at 0, 36 at 64 and 50 at 300; the next one moves rangeIndex to 2 and
    // answers 0. A chunk never spans two ranges.
    int32_t position = r->offset;
    const ByteRange* range = &r->ranges[r->rangeIndex];
    if (position >= range->end) {
        r->rangeIndex = static_cast<int16_t>(r->rangeIndex + 1);
        if (r->rangeIndex >= r->rangeCount) return 0;
        range = &r->ranges[r->rangeIndex];
        position = range->start;
    }
    if (range->start < 0 || range->end < range->start) return 0;
    // Without a stream the buffer is the document, so the whole range has to lie inside it. With a
    // stream the buffer is only working space, and its size limits the chunk further down.
    if (!r->stream && (!r->buffer || range->end > r->bufferSize)) return 0;
    if (position < range->start) position = range->start; // only the range's own bytes
    int64_t available = static_cast<int64_t>(range->end) - position;
    if (available > r->bufferSize) available = r->bufferSize;
    if (available <= 0) return 1;
    int32_t chunk = available > wanted ? wanted : static_cast<int32_t>(available);
    if (!r->stream) {
        *data = r->buffer + position;
    } else {
        // The offset is left alone after a failed read. The answer 1 with no data lets callers
        // tell this from the end of the ranges.
        if (!r->buffer || !ReadStream(r->stream, position, r->buffer, chunk)) return 1;
        *data = r->buffer;
    }
    *length = chunk;
    r->offset = position + chunk;
    return 1;
}

extern "C" void RewindByteRange(ByteRangeRecord* r) {
    if (!r) return;
    // Zero need not lie in the first range: ReadByteRangeChunk raises the position to the range's
    // start.
    r->offset = 0;
    r->rangeIndex = 0;
}

// The output must have room for DigestKindSize(kind) bytes. Exceptions are turned into the answer
// 0, since this function is called through a C interface, and the record is rewound on success and
// failure alike for the next reader.
extern "C" TarvBool32 RizOreHFT_DigestByteRange(ByteRangeRecord* r, uint8_t* digestOut,
                                                int32_t kind) {
    if (!r || !digestOut || kind < 1 || kind > 6) return 0;
    RewindByteRange(r);
    TarvBool32 ok = 0;
    try {
        HxCrypt::CDigestContext context{HxCrypt::CAlgorithmID(HxCrypt::COID(DigestRow(kind)))};
        uint8_t* data = nullptr;
        int32_t length = 0;
        while (ReadByteRangeChunk(r, kSignedBytesChunk, &data, &length)) {
            if (!data && length == 0) {
                // A chunk that could not be read (an empty range answers no data as well,
                // but ranges are checked non-empty before reading).
                throw general_error(2077, kSource, __LINE__);
            }
            context.update(HxUtil::CConstMem(data, static_cast<uint32_t>(length)));
        }
        HxUtil::CMemBlob out(0, 64);
        context.finalInto(out);
        std::memcpy(digestOut, out.Data(), out.Size());
        ok = 1;
    } catch (...) {
        ok = 0;
    }
    RewindByteRange(r);
    return ok;
}

int32_t CallHandlerOperation(HandlerCallRecord& call, void* document,
                             TarvSecurityHandlerRec* handler, void* context, int32_t operation,
                             uintptr_t extra1, bool uiAllowed, uintptr_t extra2) {
    // The record is filled in before the call because EndHandlerOperation later takes the handler,
    // context and operation from it.
    call.handler = handler;
    call.context = context;
    call.operation = operation;
    if (!handler) return 0;
    auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(handler->selectCredential);
    int32_t result =
        HX_HOST_CALL(kSource, begin(context, document, operation, extra1, extra2, uiAllowed));
    // A negative result is the handler's error code. It is thrown with the handler's own text, so
    // the operation does not become active and needs no end call.
    if (result < 0) {
        SigHandler h(handler);
        ThrowSigText(ErrorDocument::FromPDDoc(static_cast<TarvPDDoc>(document)),
                     h.ExceptionText(result), kSource, __LINE__);
    }
    // Only the result 1 opens an operation that must be ended; a 0 is passed to the caller with
    // nothing to close.
    call.active = result == 1;
    return result;
}

void EndHandlerOperation(HandlerCallRecord& call) {
    if (!call.active || !call.handler) return;
    // Cleared before the call, so a second EndHandlerOperation does nothing even if the handler
    // fails in this one. A host failure is swallowed by the empty second lambda.
    call.active = false;
    if (!call.handler->performOperation) return;
    auto end = TarvCallbackProc<TarvHandlerEndOperationProc>(call.handler->performOperation);
    WithHostFrame([&] { end(call.context, call.operation); }, [](uint32_t) {});
}

// Only the pointer is kept: the record must outlive this source, and nobody else may read from it
// in between, as that would move the shared position.
CByteRangeDataSource::CByteRangeDataSource(ByteRangeRecord* record) : record_(record) {
    Rewind();
}

void CByteRangeDataSource::Rewind() {
    RewindByteRange(record_);
    pending_ = done_ = false;
}

// May read from the file although it is const, because Fetch loads the next chunk. Asking again
// does not advance, since a pending chunk is kept.
bool CByteRangeDataSource::HasMore() const {
    Fetch();
    return pending_;
}

// Serves one chunk at a time, so it can give less than maximum while more follows: a chunk of 100
// with a maximum of 64 gives 64, then 36. The answer points into the chunk and holds until the
// next HasMore, Next or Rewind.
HxUtil::CConstMem CByteRangeDataSource::Next(uint32_t maximum) {
    Fetch();
    if (!pending_) return {};
    const uint32_t n = std::min(maximum, length_ - used_);
    HxUtil::CConstMem out(data_ + used_, n);
    used_ += n;
    if (used_ == length_) pending_ = false;
    return out;
}

void CByteRangeDataSource::Fetch() const {
    while (!pending_ && !done_) {
        uint8_t* d = nullptr;
        int32_t n = 0;
        if (!ReadByteRangeChunk(record_, kSignedBytesChunk, &d, &n)) {
            done_ = true;
            return;
        }
        // Success without data is a failed read, so failed_ is set along with done_; a plain end
        // sets only done_.
        if (!d) {
            failed_ = done_ = true;
            return;
        }
        if (n == 0) continue;
        data_ = d;
        length_ = static_cast<uint32_t>(n);
        used_ = 0;
        pending_ = true;
    }
}
