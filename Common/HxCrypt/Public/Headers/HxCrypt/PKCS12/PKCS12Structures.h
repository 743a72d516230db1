// PKCS#12 structures as structure interfaces: PFX, MacData, SafeBag and CertBag.  Each writes
// DER from its accessors and reads BER into them; failures beneath are raised again as
// 0x21000018 (encode) and 0x21000019 (decode) with the first failure as the cause.
#pragma once
#include <HxCrypt/ASN1/TypeValuePair.h>
#include <HxCrypt/ASN1/Version.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/PKCS1/DigestInfo.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace PKCS12 {

constexpr uint32_t kEncodeError = 0x21000018u;
constexpr uint32_t kDecodeError = 0x21000019u;
constexpr uint32_t kUnknownCertType = 0x22000011u;
constexpr uint32_t kUnsupportedCertType = 0x22000012u;

// Refuses every certificate type but x509Certificate (0x22000012).
void RequireX509CertType(const HxCrypt::COID& certId);

// MacData ::= SEQUENCE { mac DigestInfo, macSalt OCTET STRING, iterations INTEGER DEFAULT 1 }
// (the count is always written).
class IMacData {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IMacData() = default;
    virtual PKCS1::IDigestInfo* getMac() const = 0;
    virtual HxUtil::CMemBlob getMacSalt() const = 0;
    virtual void setMacSalt(const HxUtil::IConstMem& salt) = 0;
    virtual int32_t getIterations() const = 0;
    virtual void setIterations(int32_t iterations) = 0;
};

// SafeBag ::= SEQUENCE { bagId OBJECT IDENTIFIER, bagValue [0] EXPLICIT ANY,
//   bagAttributes SET OF Attribute OPTIONAL }
class ISafeBag {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ISafeBag() = default;
    virtual HxCrypt::COID getBagId() const = 0;
    virtual void setBagId(const HxCrypt::COID& id) = 0;
    // The value's encoding; the empty encoding when there is none.
    virtual BER::CEncoderRef encodeBagValue() const = 0;
    // Reads the one element inside [0].
    virtual void decodeBagValue(BER::CDecoder& decoder) = 0;
    virtual ASN1::ITypeValuePairSet* getBagAttributes() const = 0;
};

// CertBag ::= SEQUENCE { certId OBJECT IDENTIFIER (x509Certificate),
//   certValue [0] EXPLICIT OCTET STRING }
class ICertBag {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~ICertBag() = default;
    // The DER of the certificate.
    virtual HxUtil::CMemBlob getCertValue() const = 0;
    virtual void setCertValue(const HxUtil::IConstMem& der) = 0;
};

// PFX ::= SEQUENCE { version INTEGER (3), authSafe ContentInfo (id-data), macData MacData }
// The macData is required on reading.
class IPFX : public ASN1::IVersionDefault<3l> {
public:
    virtual BER::CEncoderRef encode() const;
    virtual void decode(BER::CDecoder& decoder);
    virtual ~IPFX() = default;
    virtual ASN1::ITypeValuePair* getAuthSafe() const = 0;
    virtual const IMacData* getMacData() const { return nullptr; }
    virtual IMacData* getMacData() = 0;
};

} // namespace PKCS12
