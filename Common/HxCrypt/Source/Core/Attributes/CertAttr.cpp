// Attribute certificates.
#include "CertAttrParts.h"

#include <HxUtil/Exception.h>

#include <iterator>

namespace HxCrypt {

namespace {

using Attributes = CCollectionOf<CTVPairToITypeValuePair, ASN1::ITypeValuePair>;

// The attribute at index (0x10000001 past the end).
const CTVPairToITypeValuePair& AttributeAt(const Attributes& attributes, size_t index) {
    if (index >= attributes.size()) throw HxUtil::SimpleException(0x10000001u, "CAttrCert", 1);
    const HxUtil::CPtrList<CTVPairToITypeValuePair>& list = attributes;
    return **std::next(list.begin(), static_cast<long>(index));
}

struct Info : X509::IAttrCertInfo {
    HxUtil::CMemBlob encoding;
    uint8_t version = 1;
    mutable CBaseNameImpl holder;
    mutable AttrCertNames issuer;
    mutable CAlgorithmID signature;
    HxUtil::CMemBlob serial, issuerUID;
    HxUtil::CTime notBefore, notAfter;
    mutable Attributes attributes;
    mutable ExtensionsImpl extensions;

    void setEncoding(const HxUtil::IConstMem& der) override { encoding = der; }
    void setVersion(uint8_t v) override { version = v; }
    X509::IBaseName* getHolder() const override { return &holder; }
    X509::IGeneralNames* getIssuer() const override { return &issuer; }
    ICodec* getSignature() const override { return &signature; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = s; }
    void setNotBefore(const HxUtil::CTime& t) override { notBefore = t; }
    void setNotAfter(const HxUtil::CTime& t) override { notAfter = t; }
    ASN1::ICollectionOf<ASN1::ITypeValuePair>* getAttributes() const override {
        return &attributes;
    }
    void setIssuerUniqueID(const HxUtil::IConstMem& id) override { issuerUID = id; }
    X509::IExtensionCollection* getExtensions() const override {
        return &extensions.asCollection();
    }
};

struct Outer : X509::IAttrCert {
    mutable Info info;
    mutable CAlgorithmID outerAlgorithm; // read and dropped
    HxUtil::CMemBlob signatureValue;
    X509::IAttrCertInfo* getInfo() const override { return &info; }
    ICodec* getSignatureAlgorithm() const override { return &outerAlgorithm; }
    void setSignatureValue(const HxUtil::IConstMem& bits) override { signatureValue = bits; }
};

} // namespace

class CAttrCertImpl : public HxUtil::CBase {
public:
    CAttrCertImpl() = default;
    explicit CAttrCertImpl(const HxUtil::IConstMem& der) : encoding(der, 64) {
        BER::CDecoder d(encoding);
        outer.decode(d);
        for (const CGeneralNameAsIGeneralName* n : NameList(outer.info.issuer)) {
            if (n->type() != CGeneralName::kDirectoryName) continue;
            issuer = n->getDirectoryName();
            break;
        }
    }

    HxUtil::CMemBlob encoding;
    Outer outer;
    CCertName issuer, subject;
};

CAttrCert::CAttrCert() : impl_(std::make_unique<CAttrCertImpl>()) {}
CAttrCert::CAttrCert(const HxUtil::IConstMem& der) : impl_(std::make_unique<CAttrCertImpl>(der)) {}
// A deep copy: the copy reads the same bytes again.
CAttrCert::CAttrCert(const CAttrCert& other)
    : HxUtil::CBase(), IBaseCert(),
      impl_(other.impl_->encoding.Size() ? std::make_unique<CAttrCertImpl>(other.impl_->encoding)
                                         : std::make_unique<CAttrCertImpl>()) {}
CAttrCert& CAttrCert::operator=(const CAttrCert& other) {
    CAttrCert copy(other);
    std::swap(impl_, copy.impl_);
    return *this;
}
CAttrCert::~CAttrCert() = default;

HxUtil::CMemBlob CAttrCert::getEncoded() const {
    return impl_->encoding;
}
CCertName CAttrCert::getSubject() const {
    return impl_->subject;
}
CCertName CAttrCert::getIssuer() const {
    return impl_->issuer;
}
IBaseCert::NameIterator CAttrCert::getIssuerNamesBegin() const {
    return NamesBegin(impl_->outer.info.issuer);
}
IBaseCert::NameIterator CAttrCert::getIssuerNamesEnd() const {
    return NamesEnd(impl_->outer.info.issuer);
}
HxUtil::CMemBlob CAttrCert::getIssuerUniqueID() const {
    return impl_->outer.info.issuerUID;
}
HxUtil::CTime CAttrCert::getNotBefore() const {
    return impl_->outer.info.notBefore;
}
HxUtil::CTime CAttrCert::getNotAfter() const {
    return impl_->outer.info.notAfter;
}
CPublicKey CAttrCert::getPublicKey() const {
    return CPublicKey(HxUtil::CMemBlob());
}
CAlgorithmID CAttrCert::getSignatureAlgorithm() const {
    return impl_->outer.info.signature;
}
HxUtil::CMemBlob CAttrCert::getSignatureValue() const {
    return impl_->outer.signatureValue;
}
HxUtil::CMemBlob CAttrCert::getTBSEncoding() const {
    return impl_->outer.info.encoding;
}
IExtensions& CAttrCert::getExtensions() const {
    return impl_->outer.info.extensions;
}
HxUtil::CMemBlob CAttrCert::getSerialNumber() const {
    return impl_->outer.info.serial;
}
int CAttrCert::getVersion() const {
    return impl_->outer.info.version;
}
size_t CAttrCert::attributeCount() const {
    return impl_->outer.info.attributes.size();
}
COID CAttrCert::getAttributeType(size_t index) const {
    return AttributeAt(impl_->outer.info.attributes, index).getType();
}
HxUtil::CMemBlob CAttrCert::getAttributeValues(size_t index) const {
    return AttributeAt(impl_->outer.info.attributes, index).valueDer();
}

CBaseName CAttrCert::getHolder() const {
    return CBaseName(impl_->outer.info.holder);
}

bool CAttrCert::isHolder(const IBaseCert& candidate) const {
    return getHolder().matches(candidate);
}

} // namespace HxCrypt
