// Server-side signing: the request with its options and the answer with the signature.
#pragma once
#include <HxUtil/Allocator.h>

#include "RC/AnyType.h"
#include "RC/KeyInfo.h"
#include "RC/MessageValue.h"
#include "RC/NameIdentifier.h"
#include "RC/SignOptions.h"

namespace RC {

// Asks the server to sign a digest and takes in its answer. The request gathers the user's name,
// the digest with its method, the kind of signature and the option bags, which ToSoap joins into
// one element. The response is built from a generated answer and offers its fields through
// getters.
class SignRequestImpl : public CSoapBase {
public:
    explicit SignRequestImpl(soap* context);
    SignRequestImpl(const SignRequestImpl&) = default;
    RCString requestID;
    NameIdentifier userID;
    Owned<KeyInfo> keyInfo;
    HxUtil::STLVector<AnyType> optionalInputs;
    // Held through Owned because DigestMethod has no default constructor, so the implementation
    // can be made before its method is set. Owned also keeps the defaulted copy deep.
    Owned<DigestMethod> digestMethod;
    HxUtil::CMemBlob digestValue;
    SignatureType signatureType;
    bool predictSize = false;
    _tqrv__SignRequest soapValue;
};

class SignRequest : public MessageValue<SignRequestImpl> {
public:
    // The two option pointers bound an array of bags, the end being one past the last; equal
    // pointers mean no bags.
    SignRequest(soap* context, const RCString& requestID, const NameIdentifier& userID, const KeyInfo* keyInfo,
                const AnyType* optionsBegin, const AnyType* optionsEnd, const DigestMethod& digestMethod,
                const HxUtil::CMemBlob& digestValue, const SignatureType& signatureType, bool predictSize);
    void Validate() const;
    // The options of every bag, as the children of one OptionalInputs.
    _tqrv__SignRequest* ToSoap();
};

class SignResponseImpl : public CSoapBase {
public:
    SignResponseImpl() : CSoapBase(nullptr) {}
    explicit SignResponseImpl(soap* context);
    SignResponseImpl(const SignResponseImpl&) = default;
    RCString requestID;
    RCString signatureType;
    bool sizePrediction = false;
    // Starts at -1, which no real size can be, so a size that was not set differs from a size of
    // 0.
    int32_t sigSize = -1;
    HxUtil::CMemBlob signature;
};

class SignResponse : public MessageValue<SignResponseImpl> {
public:
    SignResponse();
    SignResponse(soap* context, const _tqrv__SignResponse* value);
    const RCString& GetRequestID() const { return d().requestID; }
    const RCString& GetSignatureType() const { return d().signatureType; }
    bool IsSizePrediction() const { return d().sizePrediction; }
    int32_t GetSigSize() const { return d().sigSize; }
    const HxUtil::CMemBlob& GetSignature() const { return d().signature; }
};

} // namespace RC
