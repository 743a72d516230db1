// GeneralName: one of nine choices, kept as the DER of the chosen value under the universal
// tag of its type (a directoryName as its Name SEQUENCE).
#pragma once
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/Text.h>

#include <utility>

namespace HxCrypt {

class CGeneralName : public HxUtil::CBase, public ICodec {
public:
    enum Kind : int32_t {
        kOtherName = 0,
        kRFC822Name = 1,
        kDNSName = 2,
        kX400Address = 3,
        kDirectoryName = 4,
        kEdiPartyName = 5,
        kURI = 6,
        kIPAddress = 7,
        kRegisteredID = 8,
    };

    CGeneralName() = default;
    explicit CGeneralName(const HxUtil::IConstMem& der) { decode(der); }
    // A choice and the DER of its value under the value's universal tag.
    CGeneralName(int32_t kind, const HxUtil::IConstMem& valueDer)
        : type_(kind), value_(valueDer, 64) {}
    explicit CGeneralName(const CCertName& directoryName);
    // An otherName: type-id and the complete [0] EXPLICIT value element.
    explicit CGeneralName(const CTVPair& otherName);
    CGeneralName(const CGeneralName& other) = default;
    CGeneralName& operator=(const CGeneralName& other) = default;

    BER::CEncoderRef encode() const override;
    // Tag numbers above 8 raise 0x21000003; elements after the first are not looked at.
    void decode(const HxUtil::IConstMem& der) override;
    ICodec* clone() const override { return new CGeneralName(*this); }

    int32_t type() const { return type_; }
    const HxUtil::CMemBlob& value() const { return value_; }

    // Each accessor requires its choice (0x21000003 otherwise).
    CTVPair getOtherName() const;
    HxUtil::CText getRFC822Name() const;
    HxUtil::CText getDNSName() const;
    CCertName getDirectoryName() const;
    HxUtil::CText getURI() const;
    // Address and mask of the 8-octet form; two empty texts for any other length.
    std::pair<HxUtil::CText, HxUtil::CText> getIPAddress() const;
    void setURI(const HxUtil::IConstText& uri);

    bool operator==(const CGeneralName& other) const;

private:
    int32_t type_ = 0;
    HxUtil::CMemBlob value_;
};

// The accessLocation of an id-ad-ocsp access description.
class OCSPAccessDescription : public CGeneralName {
public:
    using CGeneralName::CGeneralName;
    ICodec* clone() const override { return new OCSPAccessDescription(*this); }
};

using CGeneralNames = CCodecSequenceOf<CGeneralName>;

class CSubjectAltName : public CGeneralNames {
public:
    using CGeneralNames::CGeneralNames;
    ICodec* clone() const override { return new CSubjectAltName(*this); }
};

class CIssuerAltName : public CGeneralNames {
public:
    using CGeneralNames::CGeneralNames;
    ICodec* clone() const override { return new CIssuerAltName(*this); }
};

// Two general names of one choice: directory names by name equality, URIs by text, the
// others by their DER.
bool nameMatchesGeneralName(const CGeneralName& a, const CGeneralName& b);

} // namespace HxCrypt
