// Building and signing certificates.
#include "ASN1/CodecGuard.h"
#include "CertStructures.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertFactory.h>
#include <HxUtil/DataSource.h>

#include <Jq_TimeImpl.h>

namespace HxCrypt {

namespace {
constexpr const char* kFile = "Certificate";
constexpr uint32_t kCancel = 0x10000014u;
} // namespace

HxUtil::CTime addYears(const HxUtil::CTime& time, int32_t years) {
    HxUtil::CTime out(time);
    Jq_TimeAddYears(const_cast<CHxDate*>(out.Date()), years);
    return out;
}

CCertFactoryImpl::CCertFactoryImpl(const CCertName& issuer, const IPrivateKey& key,
                                   const CAlgorithmID& signatureAlgorithm)
    : issuer_(issuer), key_(key), algorithm_(signatureAlgorithm),
      fields_(std::make_unique<CTBSFields>()) {}

CCertFactoryImpl::~CCertFactoryImpl() = default;

IExtensions& CCertFactoryImpl::getExtensions() {
    return fields_->extensions;
}

HxUtil::CMemBlob CCertFactoryImpl::build(const CPublicKey& subjectKey, const CCertName& subject,
                                         const HxUtil::IConstMem& serialNumber,
                                         const HxUtil::CTime& notBefore,
                                         const HxUtil::CTime& notAfter) {
    try {
        CTBSFields& f = *fields_;
        f.version = 3;
        f.serial =
            serialNumber.Size() ? HxUtil::CMemBlob(serialNumber, 64) : HxUtil::CMemBlob("\0", 1);
        f.signature = algorithm_;
        f.issuer.der = EncodeToBlob(issuer_);
        f.subject.der = EncodeToBlob(subject);
        f.notBefore = notBefore;
        f.notAfter = notAfter < notBefore ? addYears(notBefore, 1) : notAfter;
        f.publicKeyInfo.der = subjectKey.getEncoded();
        const HxUtil::CMemBlob tbs = BER::encodeToBlob(f.encode());
        HxUtil::CDataSource source(tbs);
        const HxUtil::CMemBlob signature = key_.sign(source, makeDigestAlgorithmID(algorithm_));
        return BER::encodeToBlob(
            EncodeSignedCertificate(tbs, algorithm_, BER::CBitString(signature, 0)));
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == kCancel) return HxUtil::CMemBlob();
        ASN1::RethrowWrapped(kCertBuildError, kFile, 642);
    } catch (...) {
        ASN1::RethrowWrapped(kCertBuildError, kFile, 642);
    }
}

CCertFactoryImpl* createCertFactory(const CCertName& issuer, const IPrivateKey& key,
                                    const CAlgorithmID& signatureAlgorithm) {
    return new CCertFactoryImpl(issuer, key, signatureAlgorithm);
}

HxUtil::CMemBlob createCertificate(CCertFactoryImpl& factory, const CPublicKey& subjectKey,
                                   const CCertName& subject, const HxUtil::IConstMem& serialNumber,
                                   const HxUtil::CTime& notBefore, const HxUtil::CTime& notAfter) {
    return factory.build(subjectKey, subject, serialNumber, notBefore, notAfter);
}

} // namespace HxCrypt
