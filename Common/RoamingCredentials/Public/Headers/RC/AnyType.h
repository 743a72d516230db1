// The option bag (dss:AnyType) and the PKCS#12 credential it may carry.
#pragma once
#include <HxUtil/MemBlob.h>

#include "RC/MessageValue.h"
#include "RC/SoapTypes.h"

namespace RC {

class P12CredentialImpl : public CSoapBase {
public:
    explicit P12CredentialImpl(soap* context);
    P12CredentialImpl(const P12CredentialImpl&) = default;
    HxUtil::CMemBlob pkcs12Data;
    tqrv__CredentialTypePKCS12 soapValue;
};

class P12Credential : public MessageValue<P12CredentialImpl> {
public:
    P12Credential(soap* context, const tqrv__CredentialTypePKCS12* value);
    P12Credential(soap* context, const HxUtil::CMemBlob& pkcs12);
    void Validate() const;
    tqrv__CredentialTypePKCS12* ToSoap();
    const HxUtil::CMemBlob& GetData() const { return d().pkcs12Data; }
};

class AnyTypeImpl : public CSoapBase {
public:
    explicit AnyTypeImpl(soap* context);
    AnyTypeImpl(const AnyTypeImpl&) = default;
    Owned<P12Credential> pkcs12;
    // Children without a class of their own, as the raw XML they came in.
    RCString rawXml;
    dss__AnyType soapValue;
};

class AnyType : public MessageValue<AnyTypeImpl> {
public:
    explicit AnyType(soap* context);
    AnyType(soap* context, const dss__AnyType* value);
    // Children given as raw XML text.
    AnyType(soap* context, const RCString& rawXml);
    AnyType(soap* context, const P12Credential& credential);
    // At most one option.
    void Validate() const;
    bool IsEmpty() const;
    dss__AnyType* ToSoap();
    const P12Credential* GetP12Credential() const { return d().pkcs12.get(); }
    const RCString& GetRawXml() const { return d().rawXml; }
};

} // namespace RC
