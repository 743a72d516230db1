// SemanticsInformation of qualified-certificate statements (RFC 3739):
//   SEQUENCE { semanticsIdentifier OBJECT IDENTIFIER OPTIONAL,
//              nameRegistrationAuthorities SEQUENCE OF GeneralName OPTIONAL }
#pragma once
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Algorithms/OID.h>

namespace HxCrypt {

class CSemanticsInfo : public HxUtil::CBase, public ICodec {
public:
    CSemanticsInfo() = default;
    explicit CSemanticsInfo(const HxUtil::IConstMem& der) { decode(der); }
    CSemanticsInfo(const CSemanticsInfo& other) = default;

    BER::CEncoderRef encode() const override;
    // Replaces the whole value by the one read; a failed read leaves it as it was.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CSemanticsInfo(*this); }

    bool hasSemanticsIdentifier = false;
    COID semanticsIdentifier;
    bool hasNameRegistrationAuthorities = false;
    CGeneralNames nameRegistrationAuthorities;
};

} // namespace HxCrypt
