// The extensions that decide what a key may be used for and how certificates chain: key
// usage, basic constraints, extended key usage, key identifiers and the private-key usage
// period.  Each reads into a temporary and keeps its old value when reading fails.
#pragma once
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Base.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/Time.h>

#include <memory>
#include <optional>
#include <vector>

namespace HxCrypt {

// KeyUsage ::= BIT STRING.  Bits: 0 digitalSignature, 1 nonRepudiation, 2 keyEncipherment,
// 3 dataEncipherment, 4 keyAgreement, 5 keyCertSign, 6 cRLSign, 7 encipherOnly,
// 8 decipherOnly.
class CUsageBits : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kKeyUsage;
    CUsageBits() = default;
    explicit CUsageBits(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newBitStringEncoder(bits_); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CUsageBits(*this); }

    bool isSet(uint32_t bit) const { return bits_.isSet(bit); }
    void setBit(uint32_t bit, bool value) { bits_.setBit(bit, value); }
    // Two bits per key-usage bit i at 2i: 0 requires it clear, 1 set, 2 or 3 leave it free.
    bool matchesTemplate(uint32_t usageTemplate) const;
    const BER::CBitString& bits() const { return bits_; }

private:
    BER::CBitString bits_;
};

// SEQUENCE { cA BOOLEAN DEFAULT FALSE, pathLenConstraint INTEGER OPTIONAL }; cA is always
// written.
class CBasicConstraints : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kBasicConstraints;
    CBasicConstraints() = default;
    CBasicConstraints(bool ca, int32_t pathLen) : ca_(ca), pathLen_(pathLen) {}
    explicit CBasicConstraints(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CBasicConstraints(*this); }

    bool isCA() const { return ca_; }
    // -1 when absent.
    int32_t getPathLen() const { return pathLen_; }

private:
    bool ca_ = false;
    int32_t pathLen_ = -1;
};

// SEQUENCE OF KeyPurposeId, in certificate order (repeats kept).
class CExtendedKeyUsage : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kExtKeyUsage;
    CExtendedKeyUsage() = default;
    explicit CExtendedKeyUsage(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CExtendedKeyUsage(*this); }

    bool contains(const COID& purpose) const;
    void add(const COID& purpose) { purposes_.push_back(purpose); }
    HxUtil::CIterator<const COID> begin() const;
    HxUtil::CIterator<const COID> end() const;
    const std::vector<COID>& purposes() const { return purposes_; }

private:
    std::vector<COID> purposes_;
};

// KeyIdentifier ::= OCTET STRING
class CKeyIdentifier : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kSubjectKeyIdentifier;
    CKeyIdentifier() = default;
    // isDER set: bytes are the DER of an OCTET STRING; clear: the identifier itself.
    CKeyIdentifier(const HxUtil::IConstMem& bytes, bool isDER);
    explicit CKeyIdentifier(const HxUtil::IConstMem& der) : CKeyIdentifier(der, true) {}
    explicit CKeyIdentifier(BER::CDecoder& decoder) : octets_(decoder.readOctetString()) {}
    BER::CEncoderRef encode() const override { return BER::newOctetStringEncoder(octets_); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CKeyIdentifier(*this); }

    const HxUtil::CMemBlob& octets() const { return octets_; }
    bool empty() const { return octets_.Size() == 0; }

private:
    HxUtil::CMemBlob octets_;
};

// SEQUENCE { keyIdentifier [0] IMPLICIT OPTIONAL, authorityCertIssuer [1], authorityCertSerial
// [2] }; only the key identifier is kept and written.
class CAuthorityKeyIdentifier : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kAuthorityKeyIdentifier;
    CAuthorityKeyIdentifier() = default;
    explicit CAuthorityKeyIdentifier(const CKeyIdentifier& id) : keyIdentifier_(id) {}
    explicit CAuthorityKeyIdentifier(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CAuthorityKeyIdentifier(*this); }

    const CKeyIdentifier* keyIdentifier() const {
        return keyIdentifier_ ? &*keyIdentifier_ : nullptr;
    }

private:
    std::optional<CKeyIdentifier> keyIdentifier_;
};

// SEQUENCE { notBefore [0] IMPLICIT GeneralizedTime OPTIONAL, notAfter [1] ... OPTIONAL }
class CPrivateKeyUsagePeriod : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kPrivateKeyUsagePeriod;
    CPrivateKeyUsagePeriod() = default;
    explicit CPrivateKeyUsagePeriod(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CPrivateKeyUsagePeriod(*this); }

    const HxUtil::CTime* notBefore() const { return notBefore_ ? &*notBefore_ : nullptr; }
    const HxUtil::CTime* notAfter() const { return notAfter_ ? &*notAfter_ : nullptr; }
    void setNotBefore(const HxUtil::CTime& t) { notBefore_ = t; }
    void setNotAfter(const HxUtil::CTime& t) { notAfter_ = t; }

private:
    std::optional<HxUtil::CTime> notBefore_, notAfter_;
};

// Key identifiers of a SubjectPublicKeyInfo (its DER): the SHA-1 of the subjectPublicKey
// octets (RFC 5280 4.2.1.2 method 1), and the 8-octet form of method 2.
HxUtil::CMemBlob keyIdentifierSHA1(const HxUtil::IConstMem& subjectPublicKeyInfo);
HxUtil::CMemBlob keyIdentifierShort(const HxUtil::IConstMem& subjectPublicKeyInfo);
// Whether identifier names the certificate with that subject key identifier (null when the
// certificate has none) and key: equal octets when it has one, else a 20- or 8-octet
// identifier computed from the key.
bool keyIdentifierMatches(const CKeyIdentifier& identifier,
                          const CKeyIdentifier* subjectKeyIdentifier,
                          const HxUtil::IConstMem& subjectPublicKeyInfo);

} // namespace HxCrypt
