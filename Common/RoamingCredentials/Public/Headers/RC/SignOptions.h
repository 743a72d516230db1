// The options of a server-side signing request, the digest method and the URIs of digest
// algorithms and signature kinds.
#pragma once
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/MemBlob.h>

#include "RC/MessageValue.h"
#include "RC/SoapTypes.h"

namespace RC {

class SigMetadataImpl : public CSoapBase {
public:
    explicit SigMetadataImpl(soap* context);
    SigMetadataImpl(const SigMetadataImpl&) = default;
    RCString userAgent, dataMetadata, documentMetadata;
    _tqrv__SigMetadata soapValue;
};

class SigMetadata : public MessageValue<SigMetadataImpl> {
public:
    SigMetadata(soap* context, const RCString& userAgent, const RCString& dataMetadata,
                const RCString& documentMetadata);
    SigMetadata(soap* context, const _tqrv__SigMetadata* value);
    _tqrv__SigMetadata* ToSoap();
};

class TimestampImpl : public CSoapBase {
public:
    explicit TimestampImpl(soap* context);
    TimestampImpl(const TimestampImpl&) = default;
    bool add = false;
    RCString type;
    _tqrv__Timestamp soapValue;
};

class Timestamp : public MessageValue<TimestampImpl> {
public:
    Timestamp(soap* context, bool add, const RCString& type);
    Timestamp(soap* context, const _tqrv__Timestamp* value);
    // An empty Type is refused when written.
    _tqrv__Timestamp* ToSoap();
};

class AddRevocationInfoImpl : public CSoapBase {
public:
    explicit AddRevocationInfoImpl(soap* context);
    AddRevocationInfoImpl(const AddRevocationInfoImpl&) = default;
    RCString type;
    _tqrv__AddRevocationInfo soapValue;
};

class AddRevocationInfo : public MessageValue<AddRevocationInfoImpl> {
public:
    AddRevocationInfo(soap* context, const RCString& type);
    AddRevocationInfo(soap* context, const _tqrv__AddRevocationInfo* value);
    _tqrv__AddRevocationInfo* ToSoap();
};

class RevocationInfoImpl : public CSoapBase {
public:
    explicit RevocationInfoImpl(soap* context);
    RevocationInfoImpl(const RevocationInfoImpl&) = default;
    HxUtil::CMemBlob data;
    _tqrv__RevocationInfo soapValue;
};

class RevocationInfo : public MessageValue<RevocationInfoImpl> {
public:
    RevocationInfo(soap* context, const HxUtil::CMemBlob& data);
    RevocationInfo(soap* context, const _tqrv__RevocationInfo* value);
    _tqrv__RevocationInfo* ToSoap();
    const HxUtil::CMemBlob& GetData() const { return d().data; }
};

class DigestMethodImpl : public CSoapBase {
public:
    explicit DigestMethodImpl(soap* context);
    DigestMethodImpl(const DigestMethodImpl&) = default;
    RCString algorithm;
    RCString content;
    dsig__DigestMethodType soapValue;
};

class DigestMethod : public MessageValue<DigestMethodImpl> {
public:
    DigestMethod(soap* context, const RCString& algorithm, const RCString& content);
    dsig__DigestMethodType* ToSoap();
};

// The XML-DSig URI of a digest algorithm; one without a URI: 0x30000180.
RCString DigestMethodURI(const HxCrypt::COID& digestAlgorithm);
// The signature-type URI of a signature kind (HxPKI::SigKind), empty for a kind without one;
// a kind outside the table: 0x30000181.
RCString SignatureTypeURI(int32_t kind);

} // namespace RC
