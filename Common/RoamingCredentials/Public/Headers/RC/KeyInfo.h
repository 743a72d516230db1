// XML-DSig key information: RSA and DSA key values, the key value, the issuer and serial,
// the X.509 data and the key information that names a credential.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include "RC/MessageValue.h"
#include "RC/SoapTypes.h"

namespace RC {

class RSAKeyValueImpl : public CSoapBase {
public:
    explicit RSAKeyValueImpl(soap* context);
    RSAKeyValueImpl(const RSAKeyValueImpl&) = default;
    // XML-DSig carries both numbers as big-endian bytes without leading zeros, whereas a DER
    // INTEGER gets a 00 in front when its top bit is set. A modulus that is 00 C5 ... in DER is
    // therefore C5 ... in XML, and the exponent 65537 is 01 00 01.
    HxUtil::CMemBlob modulus;
    HxUtil::CMemBlob exponent;
    dsig__RSAKeyValueType soapValue;
};

class RSAKeyValue : public MessageValue<RSAKeyValueImpl> {
public:
    RSAKeyValue(soap* context, const dsig__RSAKeyValueType* value);
    // From a DER SubjectPublicKeyInfo.
    RSAKeyValue(soap* context, const HxUtil::IConstMem& subjectPublicKeyInfo);
    void Validate() const;
    dsig__RSAKeyValueType* ToSoap();
    const HxUtil::CMemBlob& GetModulus() const { return d().modulus; }
    const HxUtil::CMemBlob& GetExponent() const { return d().exponent; }
};

class DSAKeyValueImpl : public CSoapBase {
public:
    explicit DSAKeyValueImpl(soap* context);
    DSAKeyValueImpl(const DSAKeyValueImpl&) = default;
    // The order here is not that of the XML-DSig schema, which runs P, Q, G, Y, J, Seed,
    // PgenCounter, so match these by name and never by position. In the schema P and Q come as a
    // pair, as do Seed and PgenCounter, and Y is the one element that is required.
    HxUtil::CMemBlob g, y, j, p, q, seed, pgenCounter;
    dsig__DSAKeyValueType soapValue;
};

class DSAKeyValue : public MessageValue<DSAKeyValueImpl> {
public:
    DSAKeyValue(soap* context, const dsig__DSAKeyValueType* value);
    // DSA keys are not named to the server: always 0x1000000C.
    DSAKeyValue(soap* context, const HxUtil::IConstMem& subjectPublicKeyInfo);
    void Validate() const;
    dsig__DSAKeyValueType* ToSoap();
    // Exposes the whole Impl instead of seven getters, so renaming a field in DSAKeyValueImpl also
    // changes what callers see.
    const DSAKeyValueImpl& Fields() const { return d(); }
};

class KeyValueImpl : public CSoapBase {
public:
    explicit KeyValueImpl(soap* context);
    KeyValueImpl(const KeyValueImpl&) = default;
    // One pointer for each kind of key, so the kind is told by which of the two is not null; there
    // is no separate type field.
    Owned<RSAKeyValue> rsaKeyValue;
    Owned<DSAKeyValue> dsaKeyValue;
    dsig__KeyValueType soapValue;
};

class KeyValue : public MessageValue<KeyValueImpl> {
public:
    KeyValue(soap* context, const dsig__KeyValueType* value);
    // Only RSA keys can be expressed this way, as the DSAKeyValue constructor that takes a public
    // key always fails. A DSA value can still arrive through the generated struct.
    KeyValue(soap* context, const HxCrypt::CPublicKey& key);
    void Validate() const;
    dsig__KeyValueType* ToSoap();
    const RSAKeyValue* GetRSAKeyValue() const { return d().rsaKeyValue.get(); }
    const DSAKeyValue* GetDSAKeyValue() const { return d().dsaKeyValue.get(); }
};

class X509IssuerSerialImpl : public CSoapBase {
public:
    explicit X509IssuerSerialImpl(soap* context);
    X509IssuerSerialImpl(const X509IssuerSerialImpl&) = default;
    HxUtil::CText issuerName;
    // The decimal text's characters as received.
    HxUtil::CMemBlob serialNumber;
    dsig__X509IssuerSerialType soapValue;
};

class X509IssuerSerial : public MessageValue<X509IssuerSerialImpl> {
public:
    X509IssuerSerial(soap* context, const dsig__X509IssuerSerialType* value);
    void Validate() const;
    dsig__X509IssuerSerialType* ToSoap();
    const HxUtil::CText& GetIssuerName() const { return d().issuerName; }
    // These are digit characters, not the integer's bytes: serial 258 is held as the three bytes
    // 32 35 38, not as 01 02. Convert one side before comparing it with the serial number inside a
    // certificate.
    const HxUtil::CMemBlob& GetSerialNumber() const { return d().serialNumber; }
};

class X509DataImpl : public CSoapBase {
public:
    explicit X509DataImpl(soap* context);
    X509DataImpl(const X509DataImpl&) = default;
    // The only part of the X.509 data held by pointer, so it is null when absent; the names and
    // blobs below are plain members and are empty instead.
    Owned<X509IssuerSerial> issuerSerial;
    HxUtil::CText subjectName;
    RCString extension;
    // XML-DSig puts the bare identifier here, without its DER wrapping: an extension value of 04
    // 14 followed by 20 bytes is carried as just those 20 bytes.
    HxUtil::CMemBlob ski;
    HxUtil::CMemBlob certificate;
    HxUtil::CMemBlob crl;
    dsig__X509DataType soapValue;
};

class X509Data : public MessageValue<X509DataImpl> {
public:
    X509Data(soap* context, const dsig__X509DataType* value);
    X509Data(soap* context, const HxCrypt::CCert& cert);
    void Validate() const;
    dsig__X509DataType* ToSoap();
    const X509IssuerSerial* GetIssuerSerial() const { return d().issuerSerial.get(); }
    const HxUtil::CText& GetSubjectName() const { return d().subjectName; }
    const RCString& GetExtension() const { return d().extension; }
    const HxUtil::CMemBlob& GetSKI() const { return d().ski; }
    const HxUtil::CMemBlob& GetCertificate() const { return d().certificate; }
    const HxUtil::CMemBlob& GetCRL() const { return d().crl; }
};

class KeyInfoImpl : public CSoapBase {
public:
    // Gives the base a null context, so that other Impl classes can hold a KeyInfo by value and
    // fill it in afterwards.
    KeyInfoImpl() : CSoapBase(nullptr) {}
    explicit KeyInfoImpl(soap* context);
    KeyInfoImpl(const KeyInfoImpl&) = default;
    HxUtil::CText keyName;
    Owned<KeyValue> keyValue;
    Owned<X509Data> x509Data;
    dsig__KeyInfoType soapValue;
};

// Can name a key by name, by key value or by X.509 data. An absent name is empty text, while the
// other two are null, so callers test the parts differently.
class KeyInfo : public MessageValue<KeyInfoImpl> {
public:
    // Empty and without a context: copies and assigns, but cannot be written.
    KeyInfo();
    KeyInfo(soap* context, const dsig__KeyInfoType* value);
    // Starts from a certificate, for which X509Data has a matching constructor, while KeyValue
    // takes the public key alone.
    KeyInfo(soap* context, const HxCrypt::CCert& cert);
    void Validate() const;
    dsig__KeyInfoType* ToSoap();
    const HxUtil::CText& GetKeyName() const { return d().keyName; }
    const KeyValue* GetKeyValue() const { return d().keyValue.get(); }
    const X509Data* GetX509Data() const { return d().x509Data.get(); }
};

} // namespace RC
