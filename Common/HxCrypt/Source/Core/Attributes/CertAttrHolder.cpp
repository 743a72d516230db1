// The holder of an attribute certificate and the base-certificate reference inside it.
#include "CertAttrParts.h"

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/ConstMem.h>

namespace HxCrypt {

namespace {

bool AnyMatches(const AttrCertNames& names, const CGeneralName& name) {
    for (const CGeneralNameAsIGeneralName* n : NameList(names))
        if (nameMatchesGeneralName(*n, name)) return true;
    return false;
}

} // namespace

// --- CIssuerSerial ---

CIssuerSerial::CIssuerSerial(const HxUtil::IConstMem& der)
    : impl_(std::make_unique<CIssuerSerialImpl>()) {
    BER::CDecoder d(der);
    impl_->X509::IIssuerSerial::decode(d);
}
CIssuerSerial::CIssuerSerial(const CIssuerSerialImpl& impl)
    : impl_(std::make_unique<CIssuerSerialImpl>(impl)) {}
CIssuerSerial::CIssuerSerial(const CIssuerSerial& other) : CIssuerSerial(*other.impl_) {}
CIssuerSerial::~CIssuerSerial() = default;

HxUtil::CMemBlob CIssuerSerial::getSerialNumber() const {
    return impl_->serial;
}
HxUtil::CMemBlob CIssuerSerial::getIssuerUID() const {
    return impl_->issuerUID;
}
IBaseCert::NameIterator CIssuerSerial::getIssuerNamesBegin() const {
    return NamesBegin(impl_->issuer);
}
IBaseCert::NameIterator CIssuerSerial::getIssuerNamesEnd() const {
    return NamesEnd(impl_->issuer);
}

// --- CBaseName ---

CBaseName::CBaseName(const CBaseNameImpl& impl) : impl_(std::make_unique<CBaseNameImpl>(impl)) {}
CBaseName::CBaseName(const CBaseName& other) : CBaseName(*other.impl_) {}
CBaseName::~CBaseName() = default;

std::unique_ptr<CIssuerSerial> CBaseName::getBaseCertificateID() const {
    if (!impl_->hasBaseCertificateID()) return nullptr;
    return std::make_unique<CIssuerSerial>(impl_->baseCertificateID);
}
IBaseCert::NameIterator CBaseName::getEntityNamesBegin() const {
    return NamesBegin(impl_->entityName);
}
IBaseCert::NameIterator CBaseName::getEntityNamesEnd() const {
    return NamesEnd(impl_->entityName);
}
bool CBaseName::matches(const IBaseCert& candidate) const {
    if (const std::unique_ptr<CIssuerSerial> base = getBaseCertificateID()) {
        const IBaseCert::NameIterator issuer = base->getIssuerNamesBegin();
        if (HxUtil::Distance(issuer, base->getIssuerNamesEnd()) > 1) return false;
        if (!HxUtil::EqualMem(base->getSerialNumber(), candidate.getSerialNumber())) return false;
        const HxUtil::CMemBlob own = base->getIssuerUID(), uid = candidate.getIssuerUniqueID();
        if (own.Size() && uid.Size() && !HxUtil::EqualMem(own, uid)) return false;
        return nameMatchesGeneralName(CGeneralName(candidate.getIssuer()), *issuer);
    }
    const CCertName subject = candidate.getSubject();
    if (!subject.isEmpty()) return AnyMatches(impl_->entityName, CGeneralName(subject));
    const CSubjectAltName* alt =
        getCertExtension<CSubjectAltName>(candidate, OIDRow::kSubjectAltName);
    if (!alt) return false;
    for (const CGeneralName* name : *alt)
        if (AnyMatches(impl_->entityName, *name)) return true;
    return false;
}

} // namespace HxCrypt
