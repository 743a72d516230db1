// Distinguished names.  A name keeps the DER it was given and decodes its attributes only
// when somebody looks at them; a changed name writes its DER from the attribute list, one
// SET per RDN (a multi-valued RDN stays one SET).
#pragma once
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/X509/Name.h>
#include <HxUtil/Base.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/Text.h>
#include <HxUtil/VirtualDestructor.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace HxCrypt {

// The read-only view of one attribute.
class CCertNameAttribute : public HxUtil::VirtualDestructor {
public:
    virtual COID getType() const = 0;
    virtual HxUtil::CText getText() const = 0;
    // The value's complete DER.
    virtual HxUtil::CMemBlob getEncodedValue() const = 0;
};

class CCertNameImpl : public HxUtil::CBase, public X509::IName {
public:
    class RDNAttribute : public HxUtil::CBase,
                         public ASN1::ITypeValuePair,
                         public CCertNameAttribute {
    public:
        RDNAttribute() = default;
        RDNAttribute(const COID& type, const HxUtil::IConstMem& valueDer,
                     bool continuesRDN = false);
        RDNAttribute(const RDNAttribute& other) = default;

        // Both interfaces.
        COID getType() const override { return type_; }
        // ASN1::ITypeValuePair.
        void setType(const COID& type) override { type_ = type; }
        BER::CEncoderRef getValue() const override { return BER::newEncodedEncoder(value_); }
        void decodeValue(BER::CDecoder& decoder) override;
        // CCertNameAttribute.
        HxUtil::CText getText() const override;
        HxUtil::CMemBlob getEncodedValue() const override { return value_; }

        // Same type, and equal values: equal DER, equal comparison forms of PrintableString
        // texts, or else equal texts.
        bool matches(const RDNAttribute& other) const;
        bool continuesRDN() const { return continuesRDN_; }
        void setContinuesRDN(bool continues) { continuesRDN_ = continues; }

    private:
        COID type_;
        HxUtil::CMemBlob value_;
        mutable std::optional<HxUtil::CText> text_;
        bool continuesRDN_ = false;
    };
    using Attributes = std::vector<std::unique_ptr<RDNAttribute>>;

    CCertNameImpl() = default;
    explicit CCertNameImpl(const HxUtil::IConstMem& der) : der_(der, 64) {}
    CCertNameImpl(const CCertNameImpl& other);
    CCertNameImpl& operator=(const CCertNameImpl&) = delete;

    // X509::IName.
    HxUtil::IIterator<const ASN1::ITypeValuePair>* begin() const override;
    HxUtil::IIterator<const ASN1::ITypeValuePair>* end() const override;
    ASN1::ITypeValuePair* addAttribute(bool continuesRDN) override;
    bool continuesRDN(const ASN1::ITypeValuePair& attribute) const override;

    const HxUtil::CMemBlob& der() const { return der_; }
    // The attributes, decoded from the DER on first use (0x21000005 when it is malformed).
    const Attributes& attributes() const;
    // Appends an attribute and forgets the DER.
    void append(std::unique_ptr<RDNAttribute> attribute);
    // The DER written from the attribute list.
    BER::CEncoderRef encodeFromAttributes() const { return X509::IName::encode(); }

private:
    HxUtil::CMemBlob der_;
    mutable std::optional<Attributes> attributes_;
};

class CCertName : public HxUtil::CBase, public ICodec {
public:
    CCertName();
    // The DER of a Name, or of one RDN SET; stored, not parsed.
    explicit CCertName(const HxUtil::IConstMem& der);
    CCertName(const CCertName& other) = default;
    CCertName& operator=(const CCertName& other) = default;

    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    CCertName* clone() const override { return new CCertName(*this); }

    bool isEmpty() const { return impl_->attributes().empty(); }
    size_t attributeCount() const { return impl_->attributes().size(); }
    // Equal count and pairwise matching attributes in order.
    bool operator==(const CCertName& other) const;
    // Every attribute of this name matches some attribute of other.
    bool isWithin(const CCertName& other) const;
    // The texts of all attributes of that type, joined with ", ".
    HxUtil::CText getAttributeText(const COID& type) const;
    // That text of organizationName (2.5.4.10) and of organizationalUnitName (2.5.4.11).
    HxUtil::CText getOrganizationName() const;
    HxUtil::CText getOrgUnitName() const;
    // short-name=text for each attribute, separated by separator.
    HxUtil::CText toString(const char* separator = ", ") const;

    HxUtil::CIterator<const CCertNameAttribute> begin() const;
    HxUtil::CIterator<const CCertNameAttribute> end() const;
    void getAttributeList(std::vector<std::pair<COID, HxUtil::CText>>& out) const;

    void addAttribute(const COID& type, const HxUtil::IConstMem& valueDer);
    // The value's DER is made from the text (0x2200001b for dateOfBirth).
    void addAttribute(const COID& type, const HxUtil::IConstText& text);
    void addMissingAttributes(const CCertName& other);

    const CCertNameImpl& impl() const { return *impl_; }

private:
    HxUtil::COWPImpl<CCertNameImpl> impl_;
};

// The attribute's short name ("cn", "o", ...), else its dotted identifier.
HxUtil::CText attributeShortName(const COID& type);
// The type whose short name matches text (case and spaces ignored), else text as dotted
// decimal.
COID attributeTypeFromText(const HxUtil::IConstText& text);
// Not empty, and not writable as a PrintableString.
bool isNonPrintableText(const HxUtil::IConstText& text);

} // namespace HxCrypt
