// The parts of an attribute certificate that the structure decoder fills: general-name lists,
// the issuer-and-serial of a base certificate and the holder.
#pragma once
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/X509/AttrCert.h>

namespace HxCrypt {

// A general name filled by the structure decoder.
struct AttrCertName : X509::IGeneralName {
    CGeneralName name;
    CGeneralName& getGeneralName() override { return name; }
};

using AttrCertNames = CCollectionOf<AttrCertName, X509::IGeneralName>;

// The names themselves, for range-for and indexing by position.
inline const HxUtil::CPtrList<AttrCertName>& NameList(const AttrCertNames& names) {
    return names;
}

// The general names of a list, seen as CGeneralName.
struct AttrCertNameDeref {
    template <class T, class It> static T& Get(const It& it) {
        return static_cast<AttrCertName*>(*it)->name;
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
    // Whether the public-key certificate is the one this holder names.
    bool matches(const IBaseCert& candidate) const;

    mutable CIssuerSerialImpl baseCertificateID;
    mutable AttrCertNames entityName;
};

} // namespace HxCrypt
