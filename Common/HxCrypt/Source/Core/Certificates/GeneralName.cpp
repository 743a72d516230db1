// General names.
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxUtil/Exception.h>

#include <string>

namespace HxCrypt {

namespace {
constexpr const char* kFile = "CertExtensions";

// The universal type under which each choice's value is kept.
constexpr uint32_t kUniversalOf[] = {BER::kTagSequence,  BER::kTagIA5String,   BER::kTagIA5String,
                                     BER::kTagSequence,  BER::kTagSequence,    BER::kTagSequence,
                                     BER::kTagIA5String, BER::kTagOctetString, BER::kTagOID};

// The line argument goes into the exception and nowhere else; the distinct numbers tell the failed
// checks apart.
void Require(bool ok, int line) {
    if (!ok) throw HxUtil::SimpleException(BER::kDecodeError, kFile, line);
}

HxUtil::CText Dotted4(const uint8_t* b) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += (i ? "." : "") + std::to_string(b[i]);
    return HxUtil::CText(s.c_str());
}
} // namespace

CGeneralName::CGeneralName(const CCertName& directoryName)
    : type_(kDirectoryName), value_(EncodeToBlob(directoryName)) {}

CGeneralName::CGeneralName(const CTVPair& otherName)
    : type_(kOtherName), value_(EncodeToBlob(otherName)) {}

BER::CEncoderRef CGeneralName::encode() const {
    // A name that holds no value yet encodes as nothing instead of as an empty element.
    if (value_.Size() == 0) return BER::newEncoderRef();
    const BER::CEncoderRef stored = BER::newEncodedEncoder(value_);
    // Name is a CHOICE, which cannot be tagged implicitly, so its own SEQUENCE tag stays inside
    // [4]. The other forms have their universal tag replaced: a URI "a" kept as 16 01 61 is
    // written as 86 01 61.
    if (type_ == kDirectoryName)
        return BER::newExplicitTagger(stored, kDirectoryName, BER::kContext);
    return BER::newImplicitTagger(stored, static_cast<uint32_t>(type_), BER::kContext);
}

void CGeneralName::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    const uint32_t n = d.currentRecord().number;
    // Must come before the table lookup, since n indexes kUniversalOf, which has nine entries.
    Require(n <= kRegisteredID, 60);
    if (n == kDirectoryName) {
        d.beginConstructed(BER::kContext, kDirectoryName);
        value_ = d.readEncoded();
    } else {
        // Undoes the implicit tagging: 86 01 61 is read as 16 01 61, so value_ is held under its
        // universal type and the getters can parse it with no knowledge of the choice number.
        d.implicitTag(BER::kContext, n, BER::kUniversal, kUniversalOf[n]);
        value_ = d.readEncoded();
    }
    // Set only after the value was read, so input that fails to parse does not change the type.
    type_ = static_cast<int32_t>(n);
}

CTVPair CGeneralName::getOtherName() const {
    Require(type_ == kOtherName, 80);
    return CTVPair(value_);
}

namespace {
HxUtil::CText StringOf(const HxUtil::CMemBlob& value) {
    BER::CDecoder d(value);
    return d.readString();
}
} // namespace

HxUtil::CText CGeneralName::getRFC822Name() const {
    Require(type_ == kRFC822Name, 90);
    return StringOf(value_);
}

HxUtil::CText CGeneralName::getDNSName() const {
    Require(type_ == kDNSName, 95);
    return StringOf(value_);
}

CCertName CGeneralName::getDirectoryName() const {
    Require(type_ == kDirectoryName, 100);
    return CCertName(value_);
}

HxUtil::CText CGeneralName::getURI() const {
    Require(type_ == kURI, 105);
    return StringOf(value_);
}

std::pair<HxUtil::CText, HxUtil::CText> CGeneralName::getIPAddress() const {
    Require(type_ == kIPAddress, 110);
    BER::CDecoder d(value_);
    const BER::CDecoder::Record& r = d.currentRecord();
    Require(r.tagClass == BER::kUniversal && !r.constructed() && r.number == BER::kTagOctetString,
            113);
    const HxUtil::CMemBlob octets = d.readOctetString();
    if (octets.Size() != 8) return {HxUtil::CText(), HxUtil::CText()};
    return {Dotted4(octets.Data()), Dotted4(octets.Data() + 4)};
}

void CGeneralName::setURI(const HxUtil::IConstText& uri) {
    // Encoded first, so a failure here leaves the former type in place.
    value_ = BER::encodeToBlob(BER::newTextEncoder(uri, BER::kTagIA5String));
    type_ = kURI;
}

bool CGeneralName::operator==(const CGeneralName& other) const {
    if (type_ != other.type_) return false;
    // Directory names and URIs are compared as parsed values; the remaining forms must agree in
    // each byte of value_.
    if (type_ == kDirectoryName) return getDirectoryName() == other.getDirectoryName();
    if (type_ == kURI) return HxUtil::EqualText(getURI(), other.getURI());
    return HxUtil::EqualMem(value_, other.value_);
}

bool nameMatchesGeneralName(const CGeneralName& a, const CGeneralName& b) {
    // Matching is plain equality, with no wildcard or subtree rule.
    return a == b;
}

} // namespace HxCrypt
