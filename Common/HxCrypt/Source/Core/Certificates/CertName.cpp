// Distinguished names: the lazily decoded attribute list, comparisons and texts.
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Time.h>

#include <cstring>
#include <string>

namespace HxCrypt {

namespace {

constexpr const char* kFile = "CLazyCertName";

// Short names, in the order they are searched.
constexpr std::pair<uint32_t, const char*> kShortNames[] = {
    {OIDRow::kName, "name"},
    {OIDRow::kCommonName, "cn"},
    {OIDRow::kSurname, "sn"},
    {OIDRow::kGivenName, "givenName"},
    {OIDRow::kInitials, "initials"},
    {OIDRow::kGenerationQualifier, "generationQualifier"},
    {OIDRow::kDnQualifier, "dnQualifier"},
    {OIDRow::kCountryName, "c"},
    {OIDRow::kLocalityName, "l"},
    {OIDRow::kStateOrProvinceName, "st"},
    {OIDRow::kOrganizationName, "o"},
    {OIDRow::kOrganizationalUnitName, "ou"},
    {OIDRow::kTitle, "title"},
    {OIDRow::kEmailAddress, "email"},
    {OIDRow::kSerialNumber, "serialNumber"},
    {OIDRow::kDomainComponent, "dc"},
    {OIDRow::kPseudonym, "pseudonym"},
    {OIDRow::kBusinessCategory, "businessCategory"},
    {OIDRow::kStreetAddress, "street"},
    {OIDRow::kPostalCode, "postalCode"},
    {OIDRow::kPostalAddress, "postalAddress"},
    {OIDRow::kDateOfBirth, "dateOfBirth"},
    {OIDRow::kPlaceOfBirth, "placeOfBirth"},
    {OIDRow::kGender, "gender"},
    {OIDRow::kCountryOfCitizenship, "countryOfCitizenship"},
    {OIDRow::kCountryOfResidence, "countryOfResidence"},
    {OIDRow::kNameAtBirth, "nameAtBirth"},
};

bool IsStringTag(uint32_t n) {
    switch (n) {
    case BER::kTagUTF8String:
    case BER::kTagPrintableString:
    case BER::kTagT61String:
    case BER::kTagIA5String:
    case BER::kTagVisibleString:
    case BER::kTagUniversalString:
    case BER::kTagBMPString:
        return true;
    default:
        return false;
    }
}

HxUtil::CText HexText(const HxUtil::IConstMem& der) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(der.Size() * 2);
    for (uint32_t i = 0; i < der.Size(); ++i) {
        hex += kDigits[der.Data()[i] >> 4];
        hex += kDigits[der.Data()[i] & 0x0F];
    }
    return HxUtil::CText(hex.c_str());
}

// The text an attribute value shows; values that do not read as their type show their DER
// in hexadecimal.
HxUtil::CText ValueText(const COID& type, const HxUtil::CMemBlob& der) {
    try {
        BER::CDecoder d(der);
        if (type.is(OIDRow::kPostalAddress)) {
            HxUtil::CText joined;
            d.beginConstructed(BER::kUniversal, BER::kTagSequence);
            for (bool first = true; d.hasMore(); first = false) {
                if (!first) joined.Append(HxUtil::CText(", "));
                joined.Append(d.readString());
            }
            d.endConstructed(BER::kUniversal, BER::kTagSequence);
            return joined;
        }
        if (type.is(OIDRow::kDateOfBirth)) return d.readTime().ToText(257);
        const BER::CDecoder::Record& r = d.currentRecord();
        if (r.tagClass == BER::kUniversal && IsStringTag(r.number)) return d.readString();
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == 0x10000014u) throw;
    }
    return HexText(der);
}

// A string type the text fits, preferring `narrow`, else UTF8String.
uint32_t StringTypeFor(const HxUtil::IConstText& text, uint32_t narrow) {
    return BER::canEncodeAs(text, narrow) ? narrow : BER::kTagUTF8String;
}

HxUtil::CMemBlob ValueFromText(const COID& type, const HxUtil::IConstText& text) {
    if (type.is(OIDRow::kDateOfBirth)) throw HxUtil::SimpleException(0x2200001bu, kFile, 420);
    if (type.is(OIDRow::kPostalAddress)) {
        BER::CSequenceEncoder seq;
        BER::newSequenceEncoder(seq);
        BER::addToConstructed(
            seq, BER::newTextEncoder(text, StringTypeFor(text, BER::kTagPrintableString)));
        BER::CEncoderRef out;
        BER::flattenEncoder(out, seq);
        return BER::encodeToBlob(out);
    }
    const bool ia5 = type.is(OIDRow::kEmailAddress) || type.is(OIDRow::kDomainComponent);
    const uint32_t tag = StringTypeFor(text, ia5 ? BER::kTagIA5String : BER::kTagPrintableString);
    return BER::encodeToBlob(BER::newTextEncoder(text, tag));
}

using Attr = CCertNameImpl::RDNAttribute;

// The attributes of a name presented as I.
template <class I> class AttributeIter : public HxUtil::CBase, public HxUtil::IIterator<const I> {
public:
    explicit AttributeIter(CCertNameImpl::Attributes::const_iterator it) : it_(it) {}
    HxUtil::IIterator<const I>* Clone() const override { return new AttributeIter(*this); }
    const I& Get() const override { return **it_; }
    bool Equals(const HxUtil::IIterator<const I>* o) const override {
        auto* same = dynamic_cast<const AttributeIter*>(o);
        return same && same->it_ == it_;
    }
    void Next() override { ++it_; }

private:
    CCertNameImpl::Attributes::const_iterator it_;
};
using AttrIter = AttributeIter<ASN1::ITypeValuePair>;
using NameAttrIter = AttributeIter<CCertNameAttribute>;

} // namespace

// --- RDNAttribute ---

Attr::RDNAttribute(const COID& type, const HxUtil::IConstMem& valueDer, bool continuesRDN)
    : type_(type), value_(valueDer, 64), continuesRDN_(continuesRDN) {}

void Attr::decodeValue(BER::CDecoder& decoder) {
    value_ = decoder.readEncoded();
    text_.reset();
}

HxUtil::CText Attr::getText() const {
    if (!text_) text_ = ValueText(type_, value_);
    return *text_;
}

bool Attr::matches(const RDNAttribute& other) const {
    if (!(type_ == other.type_)) return false;
    if (HxUtil::EqualMem(value_, other.value_)) return true;
    const HxUtil::CText a = getText(), b = other.getText();
    if (HxUtil::CanRepresent(a, BER::kTagPrintableString) &&
        HxUtil::CanRepresent(b, BER::kTagPrintableString))
        return HxUtil::EqualMem(HxUtil::FoldKey(a), HxUtil::FoldKey(b));
    return HxUtil::EqualText(a, b);
}

// --- CCertNameImpl ---

CCertNameImpl::CCertNameImpl(const CCertNameImpl& other)
    : HxUtil::CBase(), X509::IName(), der_(other.der_) {
    if (!other.attributes_) return;
    attributes_.emplace();
    for (const auto& a : *other.attributes_)
        attributes_->push_back(std::make_unique<RDNAttribute>(*a));
}

const CCertNameImpl::Attributes& CCertNameImpl::attributes() const {
    if (!attributes_) {
        Attributes decoded;
        if (der_.Size()) {
            CCertNameImpl reader;
            reader.attributes_.emplace();
            BER::CDecoder d(der_);
            reader.X509::IName::decode(d);
            decoded = std::move(*reader.attributes_);
        }
        attributes_ = std::move(decoded);
    }
    return *attributes_;
}

HxUtil::IIterator<const ASN1::ITypeValuePair>* CCertNameImpl::begin() const {
    return new AttrIter(attributes().cbegin());
}

HxUtil::IIterator<const ASN1::ITypeValuePair>* CCertNameImpl::end() const {
    return new AttrIter(attributes().cend());
}

ASN1::ITypeValuePair* CCertNameImpl::addAttribute(bool continuesRDN) {
    attributes();
    auto attribute = std::make_unique<RDNAttribute>();
    attribute->setContinuesRDN(continuesRDN && !attributes_->empty());
    attributes_->push_back(std::move(attribute));
    return attributes_->back().get();
}

bool CCertNameImpl::continuesRDN(const ASN1::ITypeValuePair& attribute) const {
    auto* a = dynamic_cast<const RDNAttribute*>(&attribute);
    return a && a->continuesRDN();
}

void CCertNameImpl::append(std::unique_ptr<RDNAttribute> attribute) {
    attributes();
    attributes_->push_back(std::move(attribute));
    der_.Clear();
}

// --- CCertName ---

CCertName::CCertName() : impl_(new CCertNameImpl()) {}

CCertName::CCertName(const HxUtil::IConstMem& der) : impl_(new CCertNameImpl(der)) {}

BER::CEncoderRef CCertName::encode() const {
    if (impl_->der().Size()) return BER::newEncodedEncoder(impl_->der());
    return impl_->encodeFromAttributes();
}

void CCertName::decode(const HxUtil::IConstMem& der) {
    *this = CCertName(der);
}

bool CCertName::operator==(const CCertName& other) const {
    const auto& a = impl_->attributes();
    const auto& b = other.impl_->attributes();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i]->matches(*b[i])) return false;
    return true;
}

bool CCertName::isWithin(const CCertName& other) const {
    for (const auto& mine : impl_->attributes()) {
        bool found = false;
        for (const auto& theirs : other.impl_->attributes())
            if ((found = mine->matches(*theirs))) break;
        if (!found) return false;
    }
    return true;
}

HxUtil::CText CCertName::getAttributeText(const COID& type) const {
    HxUtil::CText out;
    bool first = true;
    for (const auto& a : impl_->attributes()) {
        if (!(a->getType() == type)) continue;
        if (!first) out.Append(HxUtil::CText(", "));
        out.Append(a->getText());
        first = false;
    }
    return out;
}

HxUtil::CText CCertName::getOrganizationName() const {
    return getAttributeText(COID(OIDRow::kOrganizationName));
}

HxUtil::CText CCertName::getOrgUnitName() const {
    return getAttributeText(COID(OIDRow::kOrganizationalUnitName));
}

HxUtil::CText CCertName::toString(const char* separator) const {
    HxUtil::CText out;
    bool first = true;
    for (const auto& a : impl_->attributes()) {
        if (!first) out.Append(HxUtil::CText(separator));
        out.Append(attributeShortName(a->getType()));
        out.Append(HxUtil::CText("="));
        out.Append(a->getText());
        first = false;
    }
    return out;
}

HxUtil::CIterator<const CCertNameAttribute> CCertName::begin() const {
    return HxUtil::CIterator<const CCertNameAttribute>(
        new NameAttrIter(impl_->attributes().cbegin()));
}

HxUtil::CIterator<const CCertNameAttribute> CCertName::end() const {
    return HxUtil::CIterator<const CCertNameAttribute>(
        new NameAttrIter(impl_->attributes().cend()));
}

void CCertName::getAttributeList(std::vector<std::pair<COID, HxUtil::CText>>& out) const {
    for (const auto& a : impl_->attributes())
        out.emplace_back(a->getType(), a->getText());
}

void CCertName::addAttribute(const COID& type, const HxUtil::IConstMem& valueDer) {
    impl_.writable()->append(std::make_unique<CCertNameImpl::RDNAttribute>(type, valueDer));
}

void CCertName::addAttribute(const COID& type, const HxUtil::IConstText& text) {
    addAttribute(type, ValueFromText(type, text));
}

void CCertName::addMissingAttributes(const CCertName& other) {
    std::vector<const CCertNameImpl::RDNAttribute*> missing;
    for (const auto& theirs : other.impl_->attributes()) {
        bool present = false;
        for (const auto& mine : impl_->attributes())
            if ((present = mine->matches(*theirs))) break;
        if (!present) missing.push_back(theirs.get());
    }
    if (missing.empty()) return;
    CCertNameImpl& impl = *impl_.writable();
    for (const auto* a : missing)
        impl.append(
            std::make_unique<CCertNameImpl::RDNAttribute>(a->getType(), a->getEncodedValue()));
}

// --- free functions ---

HxUtil::CText attributeShortName(const COID& type) {
    for (const auto& [row, name] : kShortNames)
        if (type.is(row)) return HxUtil::CText(name);
    return HxUtil::CText(type.toDotted().c_str());
}

COID attributeTypeFromText(const HxUtil::IConstText& text) {
    const HxUtil::CMemBlob key = HxUtil::FoldKey(text);
    if (key.Size()) {
        for (const auto& [row, name] : kShortNames)
            if (HxUtil::EqualMem(key, HxUtil::FoldKey(HxUtil::CText(name)))) return COID(row);
    }
    return COID(COID::encodeDotted(text));
}

bool isNonPrintableText(const HxUtil::IConstText& text) {
    return !HxUtil::IsEmpty(text) && !HxUtil::CanRepresent(text, BER::kTagPrintableString);
}

} // namespace HxCrypt
