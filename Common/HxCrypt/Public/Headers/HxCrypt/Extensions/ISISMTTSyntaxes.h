// ISIS-MTT procuration, restriction, monetary limit, declaration of majority and additional
// information.  Procuration and monetary limit are read only.
#pragma once
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Extensions/QCStatements.h>

#include <memory>
#include <optional>

namespace HxCrypt {

class CIssuerSerial;

// ProcurationSyntax ::= SEQUENCE { country [1] EXPLICIT PrintableString OPTIONAL,
//   typeOfSubstitution [2] EXPLICIT DirectoryString OPTIONAL,
//   signingFor [3] EXPLICIT CHOICE { thirdPerson GeneralName, certRef IssuerSerial } }
class CProcurationExtension : public HxUtil::CBase, public ICodec {
public:
    CProcurationExtension() = default;
    explicit CProcurationExtension(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newEncoderRef(); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CProcurationExtension(*this); }
    // Replaces every field: exactly one of thirdPerson and certRef is set afterwards.
    virtual void decodeFrom(BER::CDecoder& decoder);

    const std::optional<HxUtil::CText>& country() const { return country_; }
    const std::optional<CDirectoryString>& typeOfSubstitution() const { return substitution_; }
    const std::optional<CGeneralName>& thirdPerson() const { return thirdPerson_; }
    // The certificate signed for; null when a third person is named.
    const CIssuerSerial* certRef() const { return certRef_.get(); }

private:
    std::optional<HxUtil::CText> country_;
    std::optional<CDirectoryString> substitution_;
    std::optional<CGeneralName> thirdPerson_;
    std::shared_ptr<const CIssuerSerial> certRef_; // immutable, so copies share it
};

// Clones are plain DirectoryString values.
class CRestrictionExtension : public CDirectoryString {
public:
    using CDirectoryString::CDirectoryString;
};

class CAdditionalInfoExtension : public CDirectoryString {
public:
    using CDirectoryString::CDirectoryString;
};

// MonetaryLimitSyntax ::= SEQUENCE { currency PrintableString, amount INTEGER,
//   exponent INTEGER }
class CMonetaryLimitExtension : public HxUtil::CBase, public ICodec {
public:
    CMonetaryLimitExtension() = default;
    explicit CMonetaryLimitExtension(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newEncoderRef(); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CMonetaryLimitExtension(*this); }
    const HxUtil::CText& currency() const { return currency_; }
    int32_t amount() const { return amount_; }
    int32_t exponent() const { return exponent_; }

private:
    HxUtil::CText currency_;
    int32_t amount_ = 0;
    int32_t exponent_ = 0;
};

// DeclarationOfMajoritySyntax ::= CHOICE { notYoungerThan [0] IMPLICIT INTEGER,
//   fullAgeAtCountry [1] IMPLICIT SEQUENCE { fullAge BOOLEAN DEFAULT TRUE, country },
//   dateOfBirth [2] IMPLICIT GeneralizedTime }; another choice raises 0x2100000e.
// Reading one choice keeps the parts of the others; encoding writes the choice read last
// (nothing when none was read).
class CDeclarationOfMajorityExtension : public HxUtil::CBase, public ICodec {
public:
    static constexpr uint32_t kBadChoice = 0x2100000Eu;

    CDeclarationOfMajorityExtension() = default;
    explicit CDeclarationOfMajorityExtension(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CDeclarationOfMajorityExtension(*this); }
    const std::optional<int32_t>& notYoungerThan() const { return notYoungerThan_; }
    const std::optional<bool>& fullAge() const { return fullAge_; }
    const std::optional<HxUtil::CText>& country() const { return country_; }
    const std::optional<HxUtil::CTime>& dateOfBirth() const { return dateOfBirth_; }

private:
    std::optional<int32_t> notYoungerThan_;
    std::optional<bool> fullAge_;
    std::optional<HxUtil::CText> country_;
    std::optional<HxUtil::CTime> dateOfBirth_;
    // The context tag number of the choice read last.
    std::optional<uint32_t> choice_;
};

} // namespace HxCrypt
