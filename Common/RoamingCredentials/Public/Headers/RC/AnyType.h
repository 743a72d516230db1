// The option bag (dss:AnyType) and the PKCS#12 credential it may carry.
#pragma once
#include <HxUtil/MemBlob.h>

#include <HxUtil/Allocator.h>

#include "RC/ArcotID.h"
#include "RC/HTMLEnroll.h"
#include "RC/MessageValue.h"
#include "RC/QnA.h"
#include "RC/SamlTokens.h"
#include "RC/SignOptions.h"
#include "RC/SoapTypes.h"

namespace RC {

// Holds the data of a P12Credential, which reaches it through d(). The other values here are split
// the same way: the fields and the generated struct sit in the Impl, while the checks, the
// conversion and the accessors sit in the class derived from MessageValue.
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
    // A reference into the credential's own data, so use it only while that data lives. The
    // PKCS#12 bytes come back as stored, without being parsed.
    const HxUtil::CMemBlob& GetData() const { return d().pkcs12Data; }
};

// Declared ahead because the types form a ring: a bag holds Properties, Properties holds Property
// values, and a Property holds a bag. Property and Properties are defined after AnyType, so the
// bag can keep no more than a pointer here.
class Properties;

class AnyTypeImpl : public CSoapBase {
public:
    explicit AnyTypeImpl(soap* context);
    // Not defaulted like the other Impl copies here, because of the raw properties pointer: a
    // memberwise copy would leave two objects owning one Properties. A field added to this class
    // has to be added to the copy by hand as well.
    AnyTypeImpl(const AnyTypeImpl& other);
    // Declared here and defined elsewhere, since Properties is still incomplete at this point and
    // deleting it needs its full definition.
    ~AnyTypeImpl() override;
    Owned<P12Credential> pkcs12;
    Owned<SignatureType> signatureType;
    Owned<SigMetadata> sigMetadata;
    Owned<Timestamp> timestamp;
    Owned<AddRevocationInfo> addRevocationInfo;
    Properties* properties = nullptr; // owned
    Owned<RevocationInfo> revocationInfo;
    Owned<QnAChallenge> qnaChallenge;
    Owned<QnACredential> qnaCredential;
    Owned<ArcotIDChallenge> arcotIDChallenge;
    // No constructor or setter of AnyType takes an ArcotIDToken or a SamlHoKAuth, so these two
    // options come in with a generated bag.
    Owned<ArcotIDToken> arcotIDToken;
    Owned<SamlBearerAuth> samlBearer;
    Owned<SamlHoKAuth> samlHoK;
    Owned<HTMLEnroll> htmlEnroll;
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
    AnyType(soap* context, const RevocationInfo& revocationInfo);
    AnyType(soap* context, const SignatureType& signatureType);
    AnyType(soap* context, const QnAChallenge& value);
    AnyType(soap* context, const QnACredential& value);
    AnyType(soap* context, const ArcotIDChallenge& value);
    AnyType(soap* context, const SamlBearerAuth& value);
    AnyType(soap* context, const HTMLEnroll& value);
    // The four options with a setter have no constructor of their own, so they are set on a bag
    // that already exists, for example one made by AnyType(context). Each has its own field, so
    // setting two different ones does not replace the first, and the bag then holds more than one
    // option.
    void SetSigMetadata(const SigMetadata& value);
    void SetTimestamp(const Timestamp& value);
    void SetAddRevocationInfo(const AddRevocationInfo& value);
    void SetProperties(const Properties& value);
    // At most one option.
    void Validate() const;
    bool IsEmpty() const;
    // Not const, so a bag reached through a const getter, such as Property::GetValue(), cannot be
    // converted in place.
    dss__AnyType* ToSoap();
    // Null when the bag does not hold this option, as with the other pointer getters below. The
    // bag keeps ownership, so the caller must not delete the result.
    const P12Credential* GetP12Credential() const { return d().pkcs12.get(); }
    // Returns a reference, so a bag without raw children shows as empty text and not as null.
    const RCString& GetRawXml() const { return d().rawXml; }
    const SigMetadata* GetSigMetadata() const { return d().sigMetadata.get(); }
    const Timestamp* GetTimestamp() const { return d().timestamp.get(); }
    const AddRevocationInfo* GetAddRevocationInfo() const { return d().addRevocationInfo.get(); }
    const Properties* GetProperties() const { return d().properties; }
    const RevocationInfo* GetRevocationInfo() const { return d().revocationInfo.get(); }
    const SignatureType* GetSignatureType() const { return d().signatureType.get(); }
    const QnAChallenge* GetQnAChallenge() const { return d().qnaChallenge.get(); }
    const QnACredential* GetQnACredential() const { return d().qnaCredential.get(); }
    const ArcotIDChallenge* GetArcotIDChallenge() const { return d().arcotIDChallenge.get(); }
    const ArcotIDToken* GetArcotIDToken() const { return d().arcotIDToken.get(); }
    const SamlBearerAuth* GetSamlBearer() const { return d().samlBearer.get(); }
    const SamlHoKAuth* GetSamlHoK() const { return d().samlHoK.get(); }
    const HTMLEnroll* GetHTMLFormEnrollChallenge() const { return d().htmlEnroll.get(); }
    // How many options the bag holds.
    int32_t OptionCount() const;
    // Adds this bag's options to a generated bag being written.
    void WriteInto(dss__AnyType& into);
};

class PropertyImpl : public CSoapBase {
public:
    explicit PropertyImpl(soap* context);
    PropertyImpl(const PropertyImpl&) = default;
    RCString identifier;
    Owned<AnyType> value;
    dss__PropertyType soapValue;
};

class Property : public MessageValue<PropertyImpl> {
public:
    Property(soap* context, const RCString& identifier, const AnyType& value);
    Property(soap* context, const dss__PropertyType* value);
    dss__PropertyType* ToSoap();
    const RCString& GetIdentifier() const { return d().identifier; }
    const AnyType* GetValue() const { return d().value.get(); }
};

class PropertiesImpl : public CSoapBase {
public:
    explicit PropertiesImpl(soap* context);
    PropertiesImpl(const PropertiesImpl&) = default;
    // Which of the two lists a Property sits in is the only record of whether it is signed; the
    // Property itself carries no such mark.
    HxUtil::STLVector<Property> signedProperties;
    HxUtil::STLVector<Property> unsignedProperties;
    _dss__Properties soapValue;
};

class Properties : public MessageValue<PropertiesImpl> {
public:
    // Each pair of pointers is a half-open range over an array: with signedEnd equal to
    // signedBegin + 2 two signed properties are passed, and with equal pointers none.
    Properties(soap* context, const Property* signedBegin, const Property* signedEnd,
               const Property* unsignedBegin, const Property* unsignedEnd);
    Properties(soap* context, const _dss__Properties* value);
    _dss__Properties* ToSoap();
    const HxUtil::STLVector<Property>& GetSigned() const { return d().signedProperties; }
    const HxUtil::STLVector<Property>& GetUnsigned() const { return d().unsignedProperties; }
};

} // namespace RC
