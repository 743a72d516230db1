// The signature parser: takes one signature value apart for the verification and checks it
// against the signed bytes with the signer's public key.  Made by the signature factory for
// the value's kind (HxPKI/SigFactory.h).
#pragma once
#include <HxPKI/CertID.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/VirtualDestructor.h>

#include <cstdint>

namespace HxPKI {

class ISigParser : public HxUtil::VirtualDestructor {
public:
    // Attribute types with the DER of their value sets.
    using AttrIterator = HxUtil::CIterator<const HxCrypt::ITVPair>;
    // DER encodings.
    using BlobIterator = HxUtil::CIterator<const HxUtil::CMemBlob>;

    // The signer's signed attributes for the property providers (never content type or
    // message digest), and its unsigned ones.
    virtual AttrIterator GetSignedAttributes() const = 0;
    virtual AttrIterator GetSignedAttributesEnd() const = 0;
    virtual AttrIterator GetUnsignedAttributes() const = 0;
    virtual AttrIterator GetUnsignedAttributesEnd() const = 0;
    // What the value carries: certificates, attribute certificates, CRLs.
    virtual BlobIterator GetCertificates() const = 0;
    virtual BlobIterator GetCertificatesEnd() const = 0;
    virtual BlobIterator GetAttributeCertificates() const = 0;
    virtual BlobIterator GetAttributeCertificatesEnd() const = 0;
    virtual BlobIterator GetCRLs() const = 0;
    virtual BlobIterator GetCRLsEnd() const = 0;
    virtual HxCrypt::CAlgorithmID GetDigestAlgorithm(HxCrypt::IPublicKey& key) = 0;
    // The DER of the signer's certificate when the value carries it, else empty.
    virtual HxUtil::CMemBlob GetSignerCertificate() const = 0;
    // Issuer and serial number of the signer, where the format names them.
    virtual HxCrypt::CCertID GetSignerID() const = 0;
    // 0 when the signature holds over the signed bytes, 1 when it does not.
    virtual int32_t Verify(HxCrypt::IPublicKey& key) = 0;
};

} // namespace HxPKI
