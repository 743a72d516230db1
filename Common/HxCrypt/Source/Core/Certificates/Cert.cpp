// Certificates decoded in stages, and their comparisons.
#include "ASN1/X509Codec.h"
#include "CertImpl.h"
#include "CertReuse.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxUtil/ConstMem.h>
#include <HxUtil/Encoding.h>

#include <cstring>
#include <exception>

namespace HxCrypt {

namespace {

constexpr const char* kFile = "Certificate";
constexpr uint32_t kCancel = 0x10000014u;

void ReadOuter(const HxUtil::IConstMem& der, CCertImpl::Outer& out) {
    BER::CDecoder d(der);
    out.signatureValue = X509::ReadSignedSequence(
        d, [&] { out.tbsEncoding = d.readEncoded(); }, out.signatureAlgorithm);
    out.der = HxUtil::CMemBlob(der, 64);
}

HxUtil::CMemBlob OctetsOf(const std::optional<BER::CBitString>& id) {
    return id ? id->bytes() : HxUtil::CMemBlob();
}

bool IsPEM(const HxUtil::IConstMem& input) {
    return input.Size() >= 10 && std::memcmp(input.Data(), "-----BEGIN", 10) == 0;
}

// Runs one decoding stage: a cancel ends it quietly, any other failure is reported as a
// read failure with the innermost cause.
template <class Body> void Stage(int line, Body&& body) {
    try {
        body();
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == kCancel) return;
        ASN1::RethrowWrapped(kCertReadError, kFile, line);
    } catch (...) {
        ASN1::RethrowWrapped(kCertReadError, kFile, line);
    }
}

} // namespace

BER::CEncoderRef EncodeSignedCertificate(const HxUtil::IConstMem& tbsDer,
                                         const CAlgorithmID& algorithm,
                                         const BER::CBitString& signature) {
    return X509::SignedSequence(BER::newEncodedEncoder(tbsDer), algorithm.encode(), signature);
}

const CCertImpl::Outer& CCertImpl::outer() const {
    if (outer_) return *outer_;
    auto fresh = std::make_unique<Outer>();
    Stage(146, [&] {
        if (IsPEM(input_)) {
            ReadOuter(
                HxUtil::DecodePEM(input_, "CERTIFICATE", "TRUSTED CERTIFICATE", "X509 CERTIFICATE"),
                *fresh);
            return;
        }
        try {
            ReadOuter(input_, *fresh);
        } catch (...) {
            const std::exception_ptr first = std::current_exception();
            try {
                *fresh = Outer();
                ReadOuter(HxUtil::DecodeBase64(input_), *fresh);
            } catch (...) {
                std::rethrow_exception(first);
            }
        }
    });
    outer_ = std::move(fresh);
    return *outer_;
}

const CCertImpl::TBS& CCertImpl::tbs() const {
    if (tbs_) return *tbs_;
    const Outer& o = outer();
    auto fresh = std::make_unique<TBS>();
    Stage(212, [&] {
        BER::CDecoder d(o.tbsEncoding);
        fresh->fields.decode(d);
        fresh->issuer = CCertName(fresh->fields.issuer.der);
        fresh->subject = CCertName(fresh->fields.subject.der);
        fresh->publicKey.emplace(fresh->fields.publicKeyInfo.der);
    });
    tbs_ = std::move(fresh);
    return *tbs_;
}

const std::vector<CGeneralName>& CCertImpl::issuerNames() const {
    if (!issuerNames_) {
        auto names = std::make_unique<std::vector<CGeneralName>>();
        names->emplace_back(tbs().issuer);
        issuerNames_ = std::move(names);
    }
    return *issuerNames_;
}

// --- CCert ---

CCert::CCert() : impl_(HxUtil::HostNew<CCertImpl>()) {}
CCert::CCert(const HxUtil::IConstMem& bytes) : impl_(MakeCertImpl(bytes)) {}
CCert::CCert(const CCert& other) : HxUtil::CBase(), IBaseCert(), ICodec(), impl_(other.impl_) {}
CCert& CCert::operator=(const CCert& other) {
    impl_ = other.impl_;
    return *this;
}
CCert::~CCert() = default;

// The bytes read, shared: the encoding is those bytes, and a large certificate is not copied
// each time a chain, a cache or a comparison asks for it.
HxUtil::CMemBlob CCert::getEncoded() const {
    return impl_->outer().der;
}

BER::CEncoderRef CCert::encode() const {
    return BER::newEncodedEncoder(impl_->outer().der);
}

void CCert::decode(const HxUtil::IConstMem& der) {
    impl_ = MakeCertImpl(der);
}

CCertName CCert::getSubject() const {
    return impl_->tbs().subject;
}
CCertName CCert::getIssuer() const {
    return impl_->tbs().issuer;
}
HxUtil::CMemBlob CCert::getSerialNumber() const {
    return impl_->tbs().fields.serial;
}
HxUtil::CTime CCert::getNotBefore() const {
    return impl_->tbs().fields.notBefore;
}
HxUtil::CTime CCert::getNotAfter() const {
    return impl_->tbs().fields.notAfter;
}
HxUtil::CMemBlob CCert::getIssuerUniqueID() const {
    return OctetsOf(impl_->tbs().fields.issuerUniqueID);
}
HxUtil::CMemBlob CCert::getSubjectUniqueID() const {
    return OctetsOf(impl_->tbs().fields.subjectUniqueID);
}
long CCert::getVersion() const {
    return impl_->tbs().fields.version;
}
CPublicKey CCert::getPublicKey() const {
    const CCertImpl::TBS& t = impl_->tbs();
    if (!t.publicKey) throw HxUtil::SimpleException(0x10000001u, kFile, 268);
    return *t.publicKey;
}
IExtensions& CCert::getExtensions() const {
    return impl_->mutableTBS().fields.extensions;
}
CAlgorithmID CCert::getSignatureAlgorithm() const {
    return impl_->outer().signatureAlgorithm;
}
HxUtil::CMemBlob CCert::getSignatureValue() const {
    return impl_->outer().signatureValue.bytes();
}
HxUtil::CMemBlob CCert::getTBSEncoding() const {
    return impl_->outer().tbsEncoding;
}

IBaseCert::NameIterator CCert::getIssuerNamesBegin() const {
    using It = HxUtil::CSTLIterator<const CGeneralName, std::vector<CGeneralName>::const_iterator>;
    return NameIterator(new It(impl_->issuerNames().cbegin()));
}
IBaseCert::NameIterator CCert::getIssuerNamesEnd() const {
    using It = HxUtil::CSTLIterator<const CGeneralName, std::vector<CGeneralName>::const_iterator>;
    return NameIterator(new It(impl_->issuerNames().cend()));
}

// --- comparisons ---

bool certMatchesKeyIdentifier(const CKeyIdentifier& identifier, const IBaseCert& cert) {
    if (const CKeyIdentifier* own = getCertExtension<CKeyIdentifier>(cert))
        return keyIdentifierMatches(identifier, own, HxUtil::CMemBlob());
    if (!cert.isPublicKeyCert()) return false;
    return keyIdentifierMatches(identifier, nullptr, cert.getPublicKey().getEncoded());
}

bool sameCertID(const ICertID& a, const ICertID& b) {
    return HxUtil::EqualMem(a.getSerialNumber(), b.getSerialNumber()) &&
           a.getIssuer() == b.getIssuer();
}

bool sameCertID(const HxUtil::IConstMem& certDer, const ICertID& id) {
    return sameCertID(CCert(certDer), id);
}

bool encodingEquals(const IBaseCert& a, const IBaseCert& b) {
    return HxUtil::EqualMem(a.getEncoded(), b.getEncoded());
}

bool encodingEquals(const IBaseCert& cert, const HxUtil::IConstMem& der) {
    return der.Size() != 0 && HxUtil::EqualMem(cert.getEncoded(), der);
}

bool encodingEquals(const HxUtil::IConstMem& der, const IBaseCert& cert) {
    return encodingEquals(cert, der);
}

} // namespace HxCrypt
