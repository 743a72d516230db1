// cRLDistributionPoints and its element codecs, shared with the issuing distribution point
// of CRLs.  Failures of a DistributionPoint are raised as 0x21000004 (write) and 0x21000005
// (read) from CRLExtensions.
#pragma once
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Certificates/GeneralName.h>

#include <memory>

namespace HxCrypt {

// DistributionPointName ::= CHOICE { fullName [0] IMPLICIT GeneralNames,
//   nameRelativeToCRLIssuer [1] IMPLICIT RelativeDistinguishedName }
class DistributionPointName : public HxUtil::CBase, public ICodec {
public:
    DistributionPointName() = default;
    explicit DistributionPointName(const HxUtil::IConstMem& der) { decode(der); }
    DistributionPointName(const DistributionPointName& other);
    DistributionPointName& operator=(const DistributionPointName&) = delete;
    BER::CEncoderRef encode() const override;
    // A complete new value, then exchanged: a failed read leaves the value unchanged.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new DistributionPointName(*this); }
    void swap(DistributionPointName& other) noexcept;
    const CGeneralNames& fullName() const { return fullName_; }
    CGeneralNames& fullName() { return fullName_; }
    const CCertName* relativeName() const { return relative_.get(); }

private:
    CGeneralNames fullName_;
    std::unique_ptr<CCertName> relative_;
};

// ReasonFlags ::= BIT STRING; bit 1 keyCompromise ... bit 8 aACompromise.  As a set of CRL
// reasons: reason codes 0 to 6 are bits 0 to 6, codes 9 and 10 bits 7 and 8; codes 7 and 8
// have no bit.  The set operations keep the DER form (no trailing zero bits).
class CRLReasonFlags : public HxUtil::CBase, public ICodec {
public:
    CRLReasonFlags() = default;
    explicit CRLReasonFlags(const HxUtil::IConstMem& der) { decode(der); }
    explicit CRLReasonFlags(const BER::CBitString& bits) : bits_(bits) {}
    // The code's bit alone, or empty for a code without one; codes are 0 to 10.
    explicit CRLReasonFlags(int32_t reasonCode);
    BER::CEncoderRef encode() const override { return BER::newBitStringEncoder(bits_); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CRLReasonFlags(*this); }
    const BER::CBitString& bits() const { return bits_; }
    // Bit 0 is the most significant bit of the first octet; bits past the end are clear.
    bool test(uint32_t bit) const;

    // Bits 0 to 8: 03 03 07 FF 80.
    static CRLReasonFlags allReasons();
    CRLReasonFlags& operator|=(const CRLReasonFlags& other);
    CRLReasonFlags operator|(const CRLReasonFlags& other) const;
    CRLReasonFlags operator&(const CRLReasonFlags& other) const;
    // Whether every bit of the code is set (always for codes without a bit).
    bool contains(int32_t reasonCode) const;
    // Whether this holds a reason that other lacks.
    bool hasReasonsNotIn(const CRLReasonFlags& other) const;

private:
    BER::CBitString bits_;
};

// DistributionPoint ::= SEQUENCE { distributionPoint [0] EXPLICIT DistributionPointName
//   OPTIONAL, reasons [1] IMPLICIT ReasonFlags OPTIONAL, cRLIssuer [2] IMPLICIT GeneralNames
//   OPTIONAL }
class CrlDP : public HxUtil::CBase, public ICodec {
public:
    CrlDP() = default;
    explicit CrlDP(const HxUtil::IConstMem& der) { decode(der); }
    CrlDP(const CrlDP& other);
    CrlDP& operator=(const CrlDP&) = delete;
    // Failures are raised as 0x21000004 (writing) or 0x21000005 (reading); the user's cancel
    // (0x10000014) passes unwrapped.
    BER::CEncoderRef encode() const override;
    // A complete new value, then exchanged: a failed or cancelled read leaves the value
    // unchanged.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CrlDP(*this); }
    void swap(CrlDP& other) noexcept;
    const DistributionPointName* distributionPoint() const { return name_.get(); }
    const CRLReasonFlags* reasons() const { return reasons_.get(); }
    const CGeneralNames& crlIssuer() const { return issuer_; }

private:
    std::unique_ptr<DistributionPointName> name_;
    std::unique_ptr<CRLReasonFlags> reasons_;
    CGeneralNames issuer_;
};

class CrlDPExtension : public CCodecSequenceOf<CrlDP> {
public:
    using CCodecSequenceOf<CrlDP>::CCodecSequenceOf;
    ICodec* clone() const override { return new CrlDPExtension(*this); }
};

} // namespace HxCrypt
