// CDSS: the document security store of one open document.  It reads the catalogue's "DSS"
// (certificates, CRLs and OCSP responses, and the per-signature records of "VRI") into the
// document's validation-data store when it is made, takes what a validation recorded, and writes
// what is new back into the document when the host is about to save it.
#pragma once
#include "CQelDoc.h"
#include "CQelObj.h"

#include <HxPKI/SigVerInfo.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class ISaveToCos;

class CDSS {
public:
    // Reads the document's store; general_error "IDS_ErrFile" when it has no catalogue.
    // pool: the blob pool the validation-data store shares (not owned; null: its own).
    explicit CDSS(const CQelDoc& doc, HxPKI::BlobPool* pool = nullptr);
    ~CDSS();
    CDSS(const CDSS&) = delete;
    CDSS& operator=(const CDSS&) = delete;

    // Records the validation data of the signature value for the next save (with the CRLs', the
    // responses' and a time stamp's own records below it); true when anything was recorded.
    bool RecordSignature(const HxUtil::IConstMem& value, bool topLevel);
    // Deletes the signature's "VRI" entry from the document and, with wholeStore, the
    // catalogue's "DSS".  Without a "VRI" nothing is removed.
    void RemoveSignature(const HxUtil::IConstMem& value, bool wholeStore);
    // Writes what is new into the document.
    void Save();
    bool IsModified() const { return modified_ != 0; }

    HxPKI::CDocVerInfo& Store() { return *store_; }
    const CQelDoc& Document() const { return doc_; }

    // The "VRI" key of the bytes: 40 upper-case hexadecimal digits of their SHA-1.
    static std::string VRIKey(const HxUtil::IConstMem& bytes);
    // The bytes a CRL's or an OCSP response's record is keyed by: the DER of an OCTET STRING
    // holding its signature value.
    static HxUtil::CMemBlob CRLKeyBytes(const HxUtil::IConstMem& crlDer);
    static HxUtil::CMemBlob OCSPKeyBytes(const HxUtil::IConstMem& responseDer);

private:
    void Load();
    void LoadRecord(const std::string& key, const CQelObj& entry);
    // A new token from the configured time-stamp authority over what a time stamp of the
    // signature value covers, kept as the record's; false when no authority is configured or
    // none came back.
    bool StampRecord(const HxUtil::IConstMem& value, HxPKI::CSigVerInfo& info);
    CQelObj MakeStream(const HxUtil::IConstMem& der) const;
    void SaveItems(CQelObj& dss, const char* key, ISaveToCos& items);
    void SaveRecord(CQelObj& vri, const std::string& key, HxPKI::CSigVerInfo& info);
    CQelObj FindDSS() const;

    std::map<const HxPKI::CVerInfoEvidence*, CQelObj> streams_;
    std::unique_ptr<HxPKI::CDocVerInfo> store_;
    CQelDoc doc_;
    CQelObj dss_;
    uint16_t modified_ = 0;
};
