/*
 * Keeps one record per document, tying it to a DSS store built on demand and to the security
 * handler and engine reported for it. Records are found by comparing document handles, and the
 * keeper installed at the end creates them as handlers are reported. A record owns its store but
 * only borrows the blob pool, the handler and the engine, so the pool must outlive the records.
 */
#include "RizOre/Callbacks/SigDocRecords.h"

#include "RizOre/CRizOreCrypt.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/SigDict/SigErrors.h"

#include "CPDDoc.h"

#include <algorithm>

class SigDocRecords::Record : public ISigDocRecord {
public:
    Record(TarvPDDoc doc, HxPKI::BlobPool* pool) : doc_(doc), pool_(pool) {}
    TarvPDDoc Document() const override { return doc_; }
    // The first call builds the store, which reads the document at once and can throw; dss_ then
    // stays empty and the next call tries again. The pointer is valid only as long as the record.
    CDSS* GetDSS() override {
        if (!dss_) dss_ = std::make_unique<CDSS>(CQelDoc(CPDDoc(doc_).GetQelDoc()), pool_);
        return dss_.get();
    }
    CDSS* DSSIfMade() const override { return dss_.get(); }
    // The tracked signatures of the document hold objects of a revision that is gone.
    void ClearSignatureEntries() override {
        if (CDSSigDoc* tracked = RefreshSigAppearance(doc_, false)) tracked->sigs.clear();
    }
    TarvSecurityHandlerRec* Handler() const override { return handler_; }
    void* HandlerEngine() const override { return engine_; }
    void SetHandler(TarvSecurityHandlerRec* handler, void* engine) override {
        handler_ = handler;
        engine_ = engine;
    }

private:
    TarvPDDoc doc_;
    HxPKI::BlobPool* pool_;
    std::unique_ptr<CDSS> dss_;
    TarvSecurityHandlerRec* handler_ = nullptr;
    void* engine_ = nullptr;
};

ISigDocRecord* SigDocRecords::FindDocRecord(TarvPDDoc doc, bool create) {
    for (auto& r : records_)
        if (r->Document() == doc) return r.get();
    if (!create) return nullptr;
    // Only creation checks the handle: with create false an unknown document gives null, with
    // create true a null or invalid one throws.
    if (!doc || !CPDDoc(doc).IsValid())
        throw general_error(SigIds("IDS_ErrParameter"), "SigAppearanceTracker", __LINE__);
    records_.push_back(std::make_unique<Record>(doc, pool_));
    return records_.back().get();
}

void SigDocRecords::DeleteDocRecord(TarvPDDoc doc) {
    // Destroys the record and its DSS store, so pointers obtained from either end here. A document
    // without a record is not an error.
    std::erase_if(records_, [&](const std::unique_ptr<Record>& r) { return r->Document() == doc; });
}

SigDocRecords::SigDocRecords(HxPKI::BlobPool* pool) : pool_(pool) {}
SigDocRecords::~SigDocRecords() = default;

void SigDocRecords::DeleteAll() {
    records_.clear();
}

void SigDocRecords::CountSignatures(TarvPDDoc client, uint32_t* modified, uint32_t* unchanged) {
    int32_t m = 0, u = 0;
    DSCountOpenedDocs(DSKnownOpenerKey(client), &m, &u);
    if (modified) *modified = static_cast<uint32_t>(m);
    if (unchanged) *unchanged = static_cast<uint32_t>(u);
}

bool SigDocRecords::ReleaseSignatures(TarvPDDoc client) {
    // With a zero key there is nothing to close; the answer is true either way.
    if (const uint32_t key = DSKnownOpenerKey(client)) DSCloseOpenedDocs(key);
    return true;
}

bool SigDocRecords::RefreshSignature(TarvPDDoc owner, const CQelObj& field, const CQelObj& widget) {
    // True means a signature object was found and Validate ran, not that the signature is valid:
    // the outcome is not passed on.
    CDSSig* sig = RefreshSigAppearanceForStatus(owner, field, widget, nullptr, nullptr, false);
    if (!sig) return false;
    sig->Validate(false, nullptr);
    return true;
}

void InstallDocumentHandlerKeeper() {
    SetDocumentHandlerKeeper([](TarvPDDoc doc, TarvSecurityHandlerRec* handler, bool opened) {
        CRizOreGlobal* g = GetRizOreGlobal();
        ISigDocTracker* tracker = g ? g->GetAppearances() : nullptr;
        if (ISigDocRecord* record = tracker ? tracker->FindDocRecord(doc, true) : nullptr)
            record->SetHandler(handler, handler->engine);
        // A document whose envelope the engine opened is open on the engine's behalf: its
        // log-out closes it.
        if (opened) DSNoteOpenedDoc(doc, handler->engine);
    });
}
