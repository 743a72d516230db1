// CSigDict: the signature layer's view of one PDF signature dictionary (the /V of a signature
// field, or the "Sig" of an object-layer document): reading it with its structural checks,
// preparing and writing it in two passes around the signature plug-in's save, validating it
// through the handler, its build properties and its modification-detection references.
#pragma once
#include "CHxDate.h"
#include "CQelDoc.h"
#include "CQelObj.h"
#include "CSigBase.h"

#include "HxUtil/MemBlob.h"

#include <TarvSigRecords.h>

#include <cstdint>

int32_t SubFilterKindFromAtom(TarvAtom atom);
TarvAtom SubFilterAtomFromKind(int32_t kind);
int32_t DigestMethodFromAtom(TarvAtom atom);
TarvAtom DigestMethodAtom(int32_t method);
bool IsSigDictPropertyKey(const char* key);
// The digest method of a digest or signature algorithm's object identifier, 0 for others.
int32_t DigestMethodOfAlgorithm(const HxUtil::IConstMem& algorithmIdDer);

// GetMaxRevInfoCacheLifetime and IsRevocationCheckRequired of the validation request.
int32_t GetMaxRevInfoCacheLifetime(const CQelObj& dict, int32_t sigType);
bool IsRevocationCheckRequired(const CQelObj& dict, int32_t sigType);

class CSigDict : public CSigBase {
public:
    CSigDict();
    ~CSigDict();
    CSigDict(const CSigDict&) = delete;
    CSigDict& operator=(const CSigDict&) = delete;
    void Reset(bool full);

    // Reading (validation_error on a malformed entry).
    void Load();
    void LoadProperties();
    void LoadContents();
    HxUtil::CMemBlob ReadContentsFromFile(uint32_t offset, uint32_t length);
    void CheckContentsSize();
    void LoadCertificates();
    bool HasSubFilter() const { return subFilterKind != 0; }
    CQelObj FindReference(TarvAtom transformMethod) const;
    // The /ByteRange checks: four direct non-negative integers, range 0 from 0, an even gap
    // of 2 bytes to 64 MiB, range 1 inside the file of fileLength bytes and below 2^31.
    void CheckByteRange(int64_t fileLength) const;

    // Signing preparation.
    bool BeginSign(const TarvSecurityHandlerRec* handler, void* context, int32_t signedObject,
                   SignTargetRecord* target, uint32_t callerWord, uint32_t* noSignerOut,
                   const CHxCab& options, SignFieldRecord* field);
    int32_t ApplyScriptOptions(const CHxCab& options);

    // Signing.
    void WriteForSigning(const TarvSecurityHandlerRec* handler, void* context,
                         PlaceholderRecord* record);
    void WriteProperties();
    void SignAndFill(const TarvSecurityHandlerRec* handler, void* context,
                     PlaceholderRecord* record);

    // Validation.
    void Validate(const TarvSecurityHandlerRec* handler, void* context);

    // The signature's validation data in the document security store: recorded for the next
    // save (1 when anything was recorded), or removed (with alsoVRI its "VRI" entry, with
    // alsoDSS the whole store).
    uint32_t RecordValidationData();
    void RemoveValidationData(bool alsoVRI, bool alsoDSS);

    // Build properties.
    void WriteBuildProperties(const TarvSecurityHandlerRec* handler, void* context,
                              TarvAtom handlerName);
    int32_t CheckBuildProperties(const TarvSecurityHandlerRec* handler, void* context);
    void RequireSupportedBuild(const TarvSecurityHandlerRec* handler, void* context);

    // References.
    void AddFieldMDPReference(const CQelObj& lock);
    void AddDocMDPReference(int32_t level);
    void DigestReferences();
    void FinishReferences();

    // The file a /ByteRange covers: signedFile when set, else the document's own.
    TarvFile SignedFile() const;

    CQelDoc qelDoc;
    CQelObj sigDict;
    TarvFile signedFile = nullptr; // not owned
    TarvAtom filter = kTarvNullAtom;
    TarvAtom subFilter = kTarvNullAtom;
    int32_t subFilterKind = 0;
    int32_t digestMethod = 0;
    ByteRange ranges[3] = {};
    CHxText signerDN;
    CHxDate signingDate;
    HxUtil::CMemBlob value;
    CHxText callerTexts[2];
    int32_t mdpLevel = 2;
    CHxText mdpText;
    HxUtil::CMemBlob digest;
    uint16_t digestDone = 0;

protected:
    // The signed bytes of a data signature (the serialized dictionary without /Contents).
    HxUtil::CMemBlob SerializeSignedData();
    void AddReference(TarvAtom method, const CQelObj& argument);
    void Sign(const TarvSecurityHandlerRec* handler, void* context, ByteRangeRecord& source,
              PlaceholderRecord* record);
    bool hasByteRange_ = false;
};
