// The signature layer's records of open documents: one per document, made on the first request
// and deleted when the document closes.  A record owns the document's security store (made on
// first request too).  The tracker behind the global state answers through ISigDocTracker, so
// that the appearance code can hand in a tracker of its own records.
#pragma once
#include "RizOre/DSS/CDSS.h"

#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>

#include <memory>
#include <vector>

class ISigDocRecord {
public:
    virtual ~ISigDocRecord() = default;
    virtual TarvPDDoc Document() const = 0;
    // The document's security store, made (and read) on first request.
    virtual CDSS* GetDSS() = 0;
    // The store when it was made, else null.
    virtual CDSS* DSSIfMade() const = 0;
    // Drops what the record keeps of the document's signatures (they are read again).
    virtual void ClearSignatureEntries() = 0;
    // The security handler that opened (or will open) the document and its engine; null until
    // one is set.
    virtual TarvSecurityHandlerRec* Handler() const { return nullptr; }
    virtual void* HandlerEngine() const { return nullptr; }
    virtual void SetHandler(TarvSecurityHandlerRec*, void*) {}
};

class ISigDocTracker {
public:
    virtual ~ISigDocTracker() = default;
    // The record of doc; null when there is none and create is false.  Making a record for a
    // document the host does not know raises general_error IDS_ErrParameter.
    virtual ISigDocRecord* FindDocRecord(TarvPDDoc doc, bool create) = 0;
    virtual void DeleteDocRecord(TarvPDDoc doc) = 0;
    virtual void DeleteAll() = 0;
    // The signatures tracked for doc, counted in two by the tracker's own test, and their
    // release; the records alone track none.
    virtual void CountSignatures(TarvPDDoc, uint32_t*, uint32_t*) {}
    virtual bool ReleaseSignatures(TarvPDDoc) { return true; }
    // Rebuilds the appearance of the tracked signature of (owner, field, widget) for its
    // current status; false when none is tracked (none is made).
    virtual bool RefreshSignature(TarvPDDoc, const CQelObj&, const CQelObj&) { return false; }
};

// Keeps, through the records of the layer's global state, the handler the certificate crypt
// handler names for a document (the record is made when missing).
void InstallDocumentHandlerKeeper();

// The records alone: a store per document and nothing cached of its signatures.
class SigDocRecords : public ISigDocTracker {
public:
    // pool: the blob pool the stores share (not owned).
    explicit SigDocRecords(HxPKI::BlobPool* pool);
    ~SigDocRecords() override;
    ISigDocRecord* FindDocRecord(TarvPDDoc doc, bool create) override;
    void DeleteDocRecord(TarvPDDoc doc) override;
    void DeleteAll() override;
    // The documents opened on behalf of a client (the word is the client): counted as modified
    // and without changes, and closed.
    void CountSignatures(TarvPDDoc client, uint32_t* modified, uint32_t* unchanged) override;
    bool ReleaseSignatures(TarvPDDoc client) override;
    // The widget's controller of the appearance registry, validated again and redrawn.
    bool RefreshSignature(TarvPDDoc owner, const CQelObj& field, const CQelObj& widget) override;
    size_t Count() const { return records_.size(); }

private:
    class Record;
    HxPKI::BlobPool* pool_;
    std::vector<std::unique_ptr<Record>> records_;
};
