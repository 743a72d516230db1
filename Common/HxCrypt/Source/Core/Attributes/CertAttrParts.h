// The parts of an attribute certificate that the structure decoder fills: general-name lists,
// attributes, the issuer-and-serial of a base certificate and the holder.
#pragma once
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/X509/AttrCert.h>

namespace HxCrypt {

// A general name seen through the structure interface, so that the structure decoder can
// fill it: encoding is the name's own, decoding hands the complete current element to it.
class CGeneralNameAsIGeneralName : public CGeneralName, public X509::IGeneralName {
public:
    BER::CEncoderRef encode() const override { return CGeneralName::encode(); }
    using CGeneralName::decode;
    void decode(BER::CDecoder& decoder) override { CGeneralName::decode(decoder.readEncoded()); }
    ICodec* clone() const override { return new CGeneralNameAsIGeneralName(*this); }
    CGeneralName& getGeneralName() override { return *this; }
};

using AttrCertNames = CCollectionOf<CGeneralNameAsIGeneralName, X509::IGeneralName>;

// The structure interface's value operations under names of their own, so that they do not
// collide with those of a pair.
class TypeValueFace : public ASN1::ITypeValuePair {
public:
    BER::CEncoderRef getValue() const final { return valueEncoder(); }
    void decodeValue(BER::CDecoder& decoder) final { readValue(decoder); }

protected:
    virtual BER::CEncoderRef valueEncoder() const = 0;
    virtual void readValue(BER::CDecoder& decoder) = 0;
};

// A type-value pair seen through the structure interface, so that the structure decoder can
// fill it: the type is stored, and the value element's complete encoding is kept raw.
class CTVPairToITypeValuePair : public CTVPair, public TypeValueFace {
public:
    using CTVPair::decode;
    using ASN1::ITypeValuePair::decode;
    using CTVPair::getValue;
    COID getType() const override { return CTVPair::getType(); }
    void setType(const COID& type) override { CTVPair::setType(type); }
    BER::CEncoderRef encode() const override { return CTVPair::encode(); }
    CTVPairToITypeValuePair* clone() const override { return new CTVPairToITypeValuePair(*this); }

    // The DER of the value; empty when there is none.
    HxUtil::CMemBlob valueDer() const {
        const ICodec* value = CTVPair::getValue();
        return value ? EncodeToBlob(*value) : HxUtil::CMemBlob();
    }

protected:
    BER::CEncoderRef valueEncoder() const override {
        const ICodec* value = CTVPair::getValue();
        return value ? value->encode() : BER::newEncoderRef();
    }
    void readValue(BER::CDecoder& decoder) override {
        setValue(new CDumbCodec(decoder.readEncoded()));
    }
};

// The names themselves, for range-for and indexing by position.
inline const HxUtil::CPtrList<CGeneralNameAsIGeneralName>& NameList(const AttrCertNames& names) {
    return names;
}

// The general names of a list, seen as CGeneralName.
struct AttrCertNameDeref {
    template <class T, class It> static T& Get(const It& it) {
        return *static_cast<CGeneralNameAsIGeneralName*>(*it);
    }
};
using AttrCertNameIt =
    HxUtil::CSTLIterator<const CGeneralName, AttrCertNames::iterator, AttrCertNameDeref>;

inline IBaseCert::NameIterator NamesBegin(const AttrCertNames& names) {
    return IBaseCert::NameIterator(
        new AttrCertNameIt(const_cast<AttrCertNames&>(names).RawBegin()));
}
inline IBaseCert::NameIterator NamesEnd(const AttrCertNames& names) {
    return IBaseCert::NameIterator(new AttrCertNameIt(const_cast<AttrCertNames&>(names).RawEnd()));
}

class CIssuerSerialImpl : public HxUtil::CBase, public X509::IIssuerSerial {
public:
    X509::IGeneralNames* getIssuer() const override { return &issuer; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = s; }
    void setIssuerUID(const HxUtil::IConstMem& u) override { issuerUID = u; }

    HxUtil::CMemBlob serial, issuerUID;
    mutable AttrCertNames issuer;
};

class CBaseNameImpl : public HxUtil::CBase, public X509::IBaseName {
public:
    X509::IIssuerSerial* getBaseCertificateID() const override { return &baseCertificateID; }
    X509::IGeneralNames* getEntityName() const override { return &entityName; }

    // Whether a base certificate is named: a serial number and at least one issuer name.
    bool hasBaseCertificateID() const {
        return baseCertificateID.serial.Size() && !baseCertificateID.issuer.empty();
    }

    mutable CIssuerSerialImpl baseCertificateID;
    mutable AttrCertNames entityName;
};

} // namespace HxCrypt
