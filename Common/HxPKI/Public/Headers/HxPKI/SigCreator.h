// The signature creator: builds a signature value for one signer.  Credential providers make
// them (kind 0 for the private-key facade); the signature factories come with signing.
#pragma once
#include <HxPKI/SPI.h>

#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/VirtualDestructor.h>

namespace HxCrypt {
class CAlgorithmID;
class ICodec;
} // namespace HxCrypt

namespace HxUtil {
class IDataSource;
}

namespace HxPKI {

// Signature kinds: 0 raw PKCS#1 (a DER OCTET STRING holding the signature), 1 CMS with its
// content, 2 detached CMS, 3 CMS over a SHA-1 digest.
enum SigKind : int32_t {
    kSigKindPKCS1 = 0,
    kSigKindCMSContent = 1,
    kSigKindCMSDetached = 2,
    kSigKindCMSDigest = 3,
};

class ISigCreator : public HxUtil::VirtualDestructor {
public:
    virtual void AddSignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) = 0;
    virtual void AddUnsignedAttribute(const HxCrypt::COID& type, const HxUtil::CMemBlob& value) = 0;
    virtual void AddCertificate(const HxCrypt::CCert& cert) = 0;
    virtual void AddAttributeCertificate(const HxCrypt::CAttrCert& cert) = 0;
    virtual void AddCRL(const HxCrypt::ICodec& crl) = 0;
    virtual void Sign(HxUtil::IDataSource& data) = 0;
    virtual HxUtil::CMemBlob GetSignatureValue() = 0;
    virtual HxCrypt::CAlgorithmID GetDigestAlgorithm() const = 0;
    virtual HxCrypt::CCert GetCertificate() const = 0;
    virtual void GetExcludedSignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>& out) = 0;
    virtual void GetExcludedUnsignedAttributes(HxUtil::IOutputIterator<HxCrypt::COID>& out) = 0;
    virtual uint32_t GetMaxSignatureSize(Context& context, IPrefContext& prefs, ICertGraph* graph,
                                         HxUtil::CIterator<IAuthPropProvider>& authBegin,
                                         HxUtil::CIterator<IAuthPropProvider>& authEnd,
                                         HxUtil::CIterator<IUnauthPropProvider>& unauthBegin,
                                         HxUtil::CIterator<IUnauthPropProvider>& unauthEnd) = 0;
};

} // namespace HxPKI
