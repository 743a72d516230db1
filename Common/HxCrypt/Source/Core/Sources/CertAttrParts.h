// The parts of an attribute certificate that the structure decoder fills: general-name lists,
// the issuer-and-serial of a base certificate and the holder.
#pragma once
#include <HxCrypt/CertAttr.h>
#include <HxCrypt/X509/AttrCert.h>

#include <memory>
#include <vector>

namespace HxCrypt {

// A general name filled by the structure decoder.
struct AttrCertName : X509::IGeneralName {
    CGeneralName name;
    CGeneralName& getGeneralName() override { return name; }
};

// An owning list the decoder appends to; a copy copies the elements.
template <class I, class E> struct AttrCertCollection : ASN1::ICollectionOf<I> {
    using Items = std::vector<std::unique_ptr<E>>;
    using It =
        HxUtil::CSTLIterator<const I, typename Items::const_iterator, HxUtil::double_dereference>;

    AttrCertCollection() = default;
    AttrCertCollection(const AttrCertCollection& other) {
        for (const auto& item : other.items)
            items.push_back(std::make_unique<E>(*item));
    }
    AttrCertCollection& operator=(const AttrCertCollection&) = delete;

    HxUtil::IIterator<const I>* begin() const override { return new It(items.cbegin()); }
    HxUtil::IIterator<const I>* end() const override { return new It(items.cend()); }
    I* add() override {
        items.push_back(std::make_unique<E>());
        return items.back().get();
    }
    Items items;
};
using AttrCertNames = AttrCertCollection<X509::IGeneralName, AttrCertName>;

// The general names of a list, seen as CGeneralName.
struct AttrCertNameDeref {
    template <class T, class It> static T& Get(const It& it) { return (*it)->name; }
};
using AttrCertNameIt =
    HxUtil::CSTLIterator<const CGeneralName, AttrCertNames::Items::const_iterator,
                         AttrCertNameDeref>;

inline IBaseCert::NameIterator NamesBegin(const AttrCertNames& names) {
    return IBaseCert::NameIterator(new AttrCertNameIt(names.items.cbegin()));
}
inline IBaseCert::NameIterator NamesEnd(const AttrCertNames& names) {
    return IBaseCert::NameIterator(new AttrCertNameIt(names.items.cend()));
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
        return baseCertificateID.serial.Size() && !baseCertificateID.issuer.items.empty();
    }
    // Whether the public-key certificate is the one this holder names.
    bool matches(const IBaseCert& candidate) const;

    mutable CIssuerSerialImpl baseCertificateID;
    mutable AttrCertNames entityName;
};

} // namespace HxCrypt
