// Values of CRL and CRL-entry extensions: the CRL number and delta-CRL indicator (kept as the
// INTEGER's DER, unparsed), the entry's reason code and the issuing distribution point.  The
// reason flags and distribution-point names they share are in CRLDP.h.
#pragma once
#include <HxCrypt/Extensions/CRLDP.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Base.h>

namespace HxCrypt {

// cRLNumber ::= INTEGER, re-encoded byte for byte as read.
class CRLNumber : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kCRLNumber;
    CRLNumber() = default;
    explicit CRLNumber(const HxUtil::IConstMem& der) : encoded_(der, 64) {}
    BER::CEncoderRef encode() const override { return BER::newEncodedEncoder(encoded_); }
    void decode(const HxUtil::IConstMem& der) override { encoded_ = HxUtil::CMemBlob(der, 64); }
    ICodec* clone() const override { return new CRLNumber(*this); }

    const HxUtil::CMemBlob& encoded() const { return encoded_; }

private:
    HxUtil::CMemBlob encoded_;
};

class DeltaCRLIndicator : public CRLNumber {
public:
    static constexpr uint32_t kRow = OIDRow::kDeltaCRLIndicator;
    using CRLNumber::CRLNumber;
    ICodec* clone() const override { return new DeltaCRLIndicator(*this); }
};

// CRLReason ::= ENUMERATED: 0 to 10 except 7.
class ReasonCode : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kReasonCode;
    explicit ReasonCode(int32_t code = 0) : code_(code) {}
    explicit ReasonCode(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newEnumeratedEncoder(code_); }
    // A value outside 0..10 or equal to 7 raises 0x21000003 and keeps the old code.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new ReasonCode(*this); }

    int32_t code() const { return code_; }

private:
    int32_t code_ = 0;
};

// IssuingDistributionPoint ::= SEQUENCE { distributionPoint [0] EXPLICIT OPTIONAL,
//   onlyContainsUserCerts [1] BOOLEAN DEFAULT FALSE, onlyContainsCACerts [2] ...,
//   onlySomeReasons [3] ReasonFlags OPTIONAL, indirectCRL [4] ..., onlyContainsAttributeCerts
//   [5] ... }; fields in any order are read, false flags are not written.
class IssuingDistributionPoint : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kRow = OIDRow::kIssuingDistributionPoint;
    IssuingDistributionPoint() = default;
    explicit IssuingDistributionPoint(const HxUtil::IConstMem& der) { decode(der); }
    IssuingDistributionPoint(const IssuingDistributionPoint& other);
    IssuingDistributionPoint& operator=(const IssuingDistributionPoint&) = delete;
    BER::CEncoderRef encode() const override;
    // A complete new value, then exchanged: a failed read leaves the value unchanged.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new IssuingDistributionPoint(*this); }
    void swap(IssuingDistributionPoint& other) noexcept;

    std::unique_ptr<DistributionPointName> distributionPoint;
    bool onlyContainsUserCerts = false;
    bool onlyContainsCACerts = false;
    std::unique_ptr<CRLReasonFlags> onlySomeReasons;
    bool indirectCRL = false;
    bool onlyContainsAttributeCerts = false;
};

} // namespace HxCrypt
