// The certificate builder: an issuer name, a signing key and a signature algorithm, an
// extensions list the caller fills, then one signed certificate per call.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/Base.h>
#include <HxUtil/Time.h>

#include <memory>

namespace HxCrypt {

class CTBSFields;

class CCertFactoryImpl : public HxUtil::CBase {
public:
    // The key is not owned: it must outlive the builder.
    CCertFactoryImpl(const CCertName& issuer, const IPrivateKey& key,
                     const CAlgorithmID& signatureAlgorithm);
    ~CCertFactoryImpl();
    CCertFactoryImpl(const CCertFactoryImpl&) = delete;
    CCertFactoryImpl& operator=(const CCertFactoryImpl&) = delete;

    // Written in the order they were added.
    IExtensions& getExtensions();

    // The DER of a new version-3 certificate (code 0x2100000d on failure; empty bytes when
    // the user cancelled).  The serial number's INTEGER contents are written as given (an
    // empty one as 00); a notAfter before notBefore becomes notBefore plus one year.
    HxUtil::CMemBlob build(const CPublicKey& subjectKey, const CCertName& subject,
                           const HxUtil::IConstMem& serialNumber, const HxUtil::CTime& notBefore,
                           const HxUtil::CTime& notAfter);

private:
    CCertName issuer_;
    const IPrivateKey& key_;
    CAlgorithmID algorithm_;
    std::unique_ptr<CTBSFields> fields_;
};

// A new builder owned by the caller.
CCertFactoryImpl* createCertFactory(const CCertName& issuer, const IPrivateKey& key,
                                    const CAlgorithmID& signatureAlgorithm);
HxUtil::CMemBlob createCertificate(CCertFactoryImpl& factory, const CPublicKey& subjectKey,
                                   const CCertName& subject, const HxUtil::IConstMem& serialNumber,
                                   const HxUtil::CTime& notBefore, const HxUtil::CTime& notAfter);

// The time plus whole years (host date arithmetic).
HxUtil::CTime addYears(const HxUtil::CTime& time, int32_t years);

} // namespace HxCrypt
