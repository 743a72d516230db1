// ISIS-MTT admissions: who admitted the holder to a profession, under which naming
// authority, with which profession names, OIDs and registration number.  Read only: the
// encoders write nothing.
#pragma once
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Extensions/QCStatements.h>

#include <optional>

namespace HxCrypt {

// NamingAuthority ::= SEQUENCE { namingAuthorityId OID OPTIONAL,
//   namingAuthorityUrl IA5String OPTIONAL, namingAuthorityText DirectoryString OPTIONAL }
class CNamingAuthority : public HxUtil::CBase, public ICodec {
public:
    CNamingAuthority() = default;
    explicit CNamingAuthority(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newEncoderRef(); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CNamingAuthority(*this); }
    const COID& id() const { return id_; }
    const HxUtil::CText& url() const { return url_; }
    const CDirectoryString& text() const { return text_; }

private:
    COID id_;
    HxUtil::CText url_;
    CDirectoryString text_;
};

// ProfessionInfo ::= SEQUENCE { namingAuthority [0] EXPLICIT NamingAuthority OPTIONAL,
//   professionItems SEQUENCE OF DirectoryString, professionOIDs SEQUENCE OF OID OPTIONAL,
//   registrationNumber PrintableString OPTIONAL, addProfessionInfo OCTET STRING OPTIONAL }
class CProfessionInfo : public HxUtil::CBase, public ICodec {
public:
    CProfessionInfo() = default;
    explicit CProfessionInfo(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newEncoderRef(); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CProfessionInfo(*this); }
    const std::optional<CNamingAuthority>& namingAuthority() const { return naming_; }
    const CCodecSequenceOf<CDirectoryString>& professionItems() const { return items_; }
    const CCodecSequenceOf<COIDCodec>& professionOIDs() const { return oids_; }
    const std::optional<HxUtil::CText>& registrationNumber() const { return registration_; }
    const std::optional<HxUtil::CMemBlob>& addProfessionInfo() const { return additional_; }

private:
    std::optional<CNamingAuthority> naming_;
    CCodecSequenceOf<CDirectoryString> items_;
    CCodecSequenceOf<COIDCodec> oids_;
    std::optional<HxUtil::CText> registration_;
    std::optional<HxUtil::CMemBlob> additional_;
};

// Admissions ::= SEQUENCE { admissionAuthority [0] EXPLICIT GeneralName OPTIONAL,
//   namingAuthority [1] EXPLICIT NamingAuthority OPTIONAL, professionInfos SEQUENCE OF }
class CAdmissions : public HxUtil::CBase, public ICodec {
public:
    CAdmissions() = default;
    explicit CAdmissions(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newEncoderRef(); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CAdmissions(*this); }
    const std::optional<CGeneralName>& admissionAuthority() const { return authority_; }
    const std::optional<CNamingAuthority>& namingAuthority() const { return naming_; }
    const CCodecSequenceOf<CProfessionInfo>& professionInfos() const { return infos_; }

private:
    std::optional<CGeneralName> authority_;
    std::optional<CNamingAuthority> naming_;
    CCodecSequenceOf<CProfessionInfo> infos_;
};

// AdmissionSyntax ::= SEQUENCE { admissionAuthority GeneralName OPTIONAL,
//   contentsOfAdmissions SEQUENCE OF Admissions }
class CAdmissionExtension : public HxUtil::CBase, public ICodec {
public:
    CAdmissionExtension() = default;
    explicit CAdmissionExtension(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return BER::newEncoderRef(); }
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CAdmissionExtension(*this); }
    const std::optional<CGeneralName>& admissionAuthority() const { return authority_; }
    const CCodecSequenceOf<CAdmissions>& contentsOfAdmissions() const { return contents_; }

private:
    std::optional<CGeneralName> authority_;
    CCodecSequenceOf<CAdmissions> contents_;
};

} // namespace HxCrypt
