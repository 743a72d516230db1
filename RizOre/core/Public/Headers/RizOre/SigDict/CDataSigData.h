// CDataSigData: a signature over a byte string the signature plug-in hands in (a data
// signature): the handler and engine, the operation it took up (5 sign, 6 validate, 4 show
// properties), the digest of the data and the signature value.  Mode is the value's form: 1 the
// bare value in an OCTET STRING, 2 a detached CMS value, 3 a CMS value over the SHA-1 digest.
#pragma once
#include "ByteRange.h"
#include "CSigBase.h"

#include "CHxText.h"

#include "HxUtil/MemBlob.h"

#include <TarvSecurityHandler.h>

#include <cstdint>

class CDataSigData : public CSigBase {
public:
    static constexpr int32_t kOperationProperties = 4;
    static constexpr int32_t kOperationSign = 5;
    static constexpr int32_t kOperationValidate = 6;

    CDataSigData();
    ~CDataSigData();
    CDataSigData(const CDataSigData&) = delete;
    CDataSigData& operator=(const CDataSigData&) = delete;
    void Reset();

    // The digest identifier and mode of a signature kind (1, 2, 4, other).
    void SetKind(int32_t kind, int32_t digestOfBlock);
    // The handler's answer to taking up the signing (asked with options); on 1 the signer is
    // chosen with the caller's signing options (a script value, or null).
    int32_t BeginSign(TarvSecurityHandlerRec* handler, void* engine, void* scriptValue,
                      const CHxCab& options);
    // Signs the data; true when the handler answered 1.  The value is signatureValue.
    bool SignData(const uint8_t* data, uint32_t length);
    void SetHandler(TarvSecurityHandlerRec* handler, void* engine, CHxCab& results);
    void Validate(const uint8_t* data, uint32_t length, CHxCab& results);
    // The handler's signature properties (it takes up operation 4 first).  A data signature
    // has no signature dictionary: its properties name the handler as "Filter".
    void ShowProperties();
    // The value as handed out: the OCTET STRING's contents in mode 1.
    HxUtil::CMemBlob OutputValue() const;

    TarvSecurityHandlerRec* handler = nullptr;
    void* engine = nullptr;
    HandlerCallRecord operation;
    HxUtil::CMemBlob signatureValue;
    CHxText handlerText;
    HxUtil::CMemBlob digest;
    int32_t digestAlgorithm = 0;
    int32_t mode = 0;

private:
    ByteRangeRecord Source(const uint8_t* data, uint32_t length);
    void ComputeDigest(ByteRangeRecord& source);
};

// The DER OCTET STRING around bytes.
HxUtil::CMemBlob WrapOctetString(const HxUtil::IConstMem& bytes);
