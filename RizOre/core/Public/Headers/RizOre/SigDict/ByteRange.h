// The signed bytes of a signature as every handler reads them: the byte-range record's cursor
// ("RizOreHFT" entries 6, 7 and 25), and the routine that runs a handler's operation.
#pragma once
#include <TarvSecurityHandler.h>
#include <TarvSigRecords.h>

#include <HxUtil/Base.h>
#include <HxUtil/DataSource.h>

#include <cstdint>

// The largest chunk any caller asks for, and the chunk buffer of a document signature: large
// enough that reading a document's signed bytes costs a few host calls per MiB, small enough
// that a chunk is still in the processor's cache when the digest reads it after the copy.
constexpr int32_t kSignedBytesChunk = 1 << 16;

// The next chunk of signed bytes (entry 6).  0 for a bad record and at the end (and every
// call after it); 1 with the chunk, or with no data when the document's file could not be
// read.  Memory mode never reads outside the buffer: a range with a negative start, an end
// before its start or past bufferSize answers 0, and a range is read from its start.
extern "C" TarvBool32 ReadByteRangeChunk(ByteRangeRecord* record, int32_t wanted, uint8_t** data,
                                         int32_t* length);
// The digest of every signed byte (entry 7), kind 1 to 6 (TarvSigRecords.h), into digestOut,
// which holds the digest's size; 0 on any failure.  The record is left rewound.
extern "C" TarvBool32 RizOreHFT_DigestByteRange(ByteRangeRecord* record, uint8_t* digestOut,
                                                int32_t kind);
// Back to the first byte (entry 25); a null record is ignored.
extern "C" void RewindByteRange(ByteRangeRecord* record);

// The signed bytes of a byte-range record as a data source, in chunks of at most
// kSignedBytesChunk bytes; the record is rewound when the source is made and rewound.
class CByteRangeDataSource : public HxUtil::CBase, public HxUtil::IDataSource {
public:
    explicit CByteRangeDataSource(ByteRangeRecord* record);
    void Rewind() override;
    bool HasMore() const override;
    HxUtil::CConstMem Next(uint32_t maximum) override;
    // A chunk the document's file could not give.
    bool Failed() const { return failed_; }

private:
    void Fetch() const;
    ByteRangeRecord* record_;
    mutable const uint8_t* data_ = nullptr;
    mutable uint32_t length_ = 0, used_ = 0;
    mutable bool pending_ = false, done_ = false, failed_ = false;
};

// The digest's size in bytes of kind 1 to 6; 0 for any other.
uint32_t DigestKindSize(int32_t kind);

// The operation a handler runs for a signature object: begun by registration word 11 and
// active until ended by word 12.
struct HandlerCallRecord {
    TarvSecurityHandlerRec* handler = nullptr;
    void* context = nullptr;
    bool active = false;
    int32_t operation = 0;
};

// Begins operation on the handler (its answer is returned; 0 without a handler).  The call
// record keeps handler, context and operation, and whether the operation is now active (an
// answer of 1).  A negative answer raises general_error with the handler's "exception" text,
// the document as context.
int32_t CallHandlerOperation(HandlerCallRecord& call, void* document,
                             TarvSecurityHandlerRec* handler, void* context, int32_t operation,
                             uintptr_t extra1, bool uiAllowed, uintptr_t extra2);
// Ends the active operation, if any (host and handler failures are swallowed).
void EndHandlerOperation(HandlerCallRecord& call);
