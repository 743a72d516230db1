// The user-certificate request, its answer and the certificate chains it carries.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Allocator.h>

#include "RC/KeyInfo.h"
#include "RC/MessageValue.h"
#include "RC/NameIdentifier.h"

namespace RC {

class UserCertRequestImpl : public CSoapBase {
public:
    explicit UserCertRequestImpl(soap* context);
    UserCertRequestImpl(const UserCertRequestImpl&) = default;
    NameIdentifier userID;
    Owned<KeyInfo> credentialIdentifier;
    _tqrv__UserCertRequest soapValue;
};

class UserCertRequest : public MessageValue<UserCertRequestImpl> {
public:
    UserCertRequest(soap* context, const NameIdentifier& userID, const KeyInfo* credentialIdentifier);
    void Validate() const;
    _tqrv__UserCertRequest* ToSoap();
};

class UserCertChainImpl : public CSoapBase {
public:
    explicit UserCertChainImpl(soap* context);
    UserCertChainImpl(const UserCertChainImpl&) = default;
    RCString type;
    HxCrypt::CCert eeCertificate;
    HxUtil::STLVector<HxCrypt::CCert> caCertificates;
    tqrv__UserCertChainType soapValue;
};

class UserCertChain : public MessageValue<UserCertChainImpl> {
public:
    explicit UserCertChain(soap* context);
    void FromSoap(const tqrv__UserCertChainType* value);
    void Validate() const;
    tqrv__UserCertChainType* ToSoap();
    const RCString& GetType() const { return d().type; }
    const HxCrypt::CCert& GetEECertificate() const { return d().eeCertificate; }
    const HxUtil::STLVector<HxCrypt::CCert>& GetCACertificates() const { return d().caCertificates; }
    HxUtil::CIterator<const HxCrypt::CCert> CACertificatesBegin() const {
        return PositionIn<HxCrypt::CCert>(d().caCertificates.begin());
    }
    HxUtil::CIterator<const HxCrypt::CCert> CACertificatesEnd() const {
        return PositionIn<HxCrypt::CCert>(d().caCertificates.end());
    }
};

class UserCertResponseImpl : public CSoapBase {
public:
    explicit UserCertResponseImpl(soap* context);
    UserCertResponseImpl(const UserCertResponseImpl&) = default;
    NameIdentifier userID;
    HxUtil::STLVector<UserCertChain> chains;
    _tqrv__UserCertResponse soapValue;
};

class UserCertResponse : public MessageValue<UserCertResponseImpl> {
public:
    UserCertResponse(soap* context, const _tqrv__UserCertResponse* value);
    void Validate() const;
    const NameIdentifier& GetUserID() const { return d().userID; }
    const HxUtil::STLVector<UserCertChain>& GetChains() const { return d().chains; }
    HxUtil::CIterator<const UserCertChain> ChainsBegin() const { return PositionIn<UserCertChain>(d().chains.begin()); }
    HxUtil::CIterator<const UserCertChain> ChainsEnd() const { return PositionIn<UserCertChain>(d().chains.end()); }
};

} // namespace RC
