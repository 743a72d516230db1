// cRLDistributionPoints and its element codecs, shared with the issuing distribution point
// of CRLs.  Failures of a DistributionPoint are raised as 0x21000004 (write) and 0x21000005
// (read) from CRLExtensions.
#pragma once
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/CertName.h>
#include <HxCrypt/GeneralName.h>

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
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new DistributionPointName(*this); }
    const CGeneralNames& fullName() const { return fullName_; }
    CGeneralNames& fullName() { return fullName_; }
    const CCertName* relativeName() const { return relative_.get(); }

private:
    CGeneralNames fullName_;
    std::unique_ptr<CCertName> relative_;
};

// ReasonFlags ::= BIT STRING; bit 1 keyCompromise ... bit 8 aACompromise.
class CRLReasonFlags : public HxUtil::CBase, public ICodec {
public:
    CRLReasonFlags() = default;
    explicit CRLReasonFlags(const HxUtil::IConstMem& der) { decode(der); }
    explicit CRLReasonFlags(const BER::CBitString& bits) : bits_(bits) {}
    BER::CEncoderRef encode() const override { return BER::newBitStringEncoder(bits_); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CRLReasonFlags(*this); }
    const BER::CBitString& bits() const { return bits_; }
    // Bit 0 is the most significant bit of the first octet; bits past the end are clear.
    bool test(uint32_t bit) const;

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
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CrlDP(*this); }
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
