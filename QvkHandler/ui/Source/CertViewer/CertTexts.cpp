// The viewer's certificate texts: dates, trouble flags, usages, names and monetary values.
#include "QvkHandler/CertTexts.h"

#include "CUtil.h"
#include "UiTexts.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxCrypt/CMS/TypeValue.h>
#include <HxPKI/CertGraph.h>

#include <HxUtil/Exception.h>
#include <algorithm>

#include "Jq_MemImpl.h"
#include "Jq_TimeDate.h"
#include "SafeFormat.h"

#include <cmath>
#include <cstdio>

namespace {

// Turns parsed certificate data into UTF-8 text for display, and finds the policy notice and
// address among a chain link's validation results. CertHolder hides whether a public-key or an
// attribute certificate is held, so the usage texts read both through Cert(). Small local tables
// map a bit or a dotted OID to a string-table name, which CertViewer_String resolves. Raw octets
// pass through CertViewer_SpacedHex, so its length cap also holds for serial numbers, IP addresses
// of unusual size and unhandled names. Nothing is remembered between calls; the error code below
// is thrown only when a monetary value cannot be written.
constexpr uint32_t kTextError = 0x10000001u;

} // namespace

// Exactly one of the two pointers is set. Only the exact kind "AC" selects an attribute
// certificate; any other kind is parsed as a public-key certificate.
CertHolder::CertHolder(const std::string& kind, const HxUtil::IConstMem& der) {
    if (kind == "AC")
        attr_ = std::make_shared<HxCrypt::CAttrCert>(der);
    else
        cert_ = std::make_shared<HxCrypt::CCert>(der);
}

// The kind is built from pointer and length, so it need not end in a zero.
CertHolder::CertHolder(const HxPKI::IChainLink& link)
    : CertHolder(std::string(link.GetKind().data(), link.GetKind().size()),
                 link.GetCertificate()) {}

// Holds its own copy, so the holder does not depend on how long the caller's certificate lives.
CertHolder::CertHolder(const HxCrypt::CCert& cert)
    : cert_(std::make_shared<HxCrypt::CCert>(cert)) {}

// Relies on the constructors having set one pointer: without attr_, cert_ is dereferenced
// untested. The reference is to the held object, so it must not be used after the last holder
// sharing that object is gone.
const HxCrypt::IBaseCert& CertHolder::Cert() const {
    if (attr_) return *attr_;
    return *cert_;
}

std::string GetAlgorithmDisplayName(const HxCrypt::COID& algorithm) {
    return ToUtf8(CUtil::GetAlgorithmName(algorithm));
}

std::string GetAttrCertLabel(const HxCrypt::CAttrCert& cert) {
    return ToUtf8(cert.getIssuer().getAttributeText(HxCrypt::COID::fromDotted("2.5.4.3"))) + " - " +
           CertViewer_SpacedHex(cert.getSerialNumber());
}

std::string CertViewer_String(const char* name) {
    return QvkHandler::uitext::Str(name);
}

// The octets 0A FF become "0A FF". At most kCertViewerHexBytes octets are written; empty input
// gives an empty text.
std::string CertViewer_SpacedHex(const HxUtil::IConstMem& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    const uint32_t shown = std::min(bytes.Size(), kCertViewerHexBytes);
    std::string out;
    // Up to three characters an octet, two digits and a space; size_t{3} keeps the product out of
    // 32-bit arithmetic.
    out.reserve(shown * size_t{3} + sizeof(kCertViewerHexCut));
    for (uint32_t i = 0; i < shown; ++i) {
        if (i) out += ' ';
        out += kDigits[bytes.Data()[i] >> 4];
        out += kDigits[bytes.Data()[i] & 0x0F];
    }
    // The cut mark appears only when octets were left out; input of exactly the limit is shown
    // whole and without it.
    if (shown < bytes.Size()) out += kCertViewerHexCut;
    return out;
}

// Built from the spaced form, so the same cap and cut mark apply here: a long value is not
// returned in full.
std::string CertViewer_PlainHex(const HxUtil::IConstMem& bytes) {
    std::string spaced = CertViewer_SpacedHex(bytes), out;
    out.reserve(spaced.size());
    for (char c : spaced)
        if (c != ' ') out += c;
    return out;
}

// Replaces all occurrences from left to right. The search resumes behind the inserted value, so a
// value that contains the token is not expanded again: "a" replaced by "aa" in "aba" gives "aabaa"
// and ends.
std::string CertViewer_Replace(std::string text, const std::string& token,
                               const std::string& value) {
    // An empty token matches at every position, so the loop below would never finish.
    if (token.empty()) return text;
    for (size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

// Overwrites the characters at 4 and 7 whatever they are, so the text must begin with a four-digit
// year and two-digit month and day: "2031-05-06 10:11" becomes "2031/05/06 10:11". Texts of 11
// characters or fewer come back unchanged.
std::string CertViewer_SlashDate(std::string text) {
    if (text.size() > 11) {
        text[4] = '/';
        text[7] = '/';
    }
    return text;
}

// A missing time, a time without a date and a failed formatting all give the same "unknown" text,
// so callers need not test beforehand.
std::string CertViewer_DateText(const HxUtil::CTime* time) {
    if (!time || !time->Date()) return CertViewer_String("IDS_UNKNOWN");
    char* text = time->Date()->Format(TarvHxDate::kFormGeneral);
    if (!text) return CertViewer_String("IDS_UNKNOWN");
    // The formatted text belongs to this function: it is copied first, then released with
    // Jq_MemFree.
    std::string out(text);
    Jq_MemFree(text);
    return CertViewer_SlashDate(out);
}

std::string CertViewer_TroubleFlagsText(uint32_t flags) {
    // Table order, not bit order, decides the order of the names: 0x40060 gives CertNotCA,
    // CertNotAA and ExceededMaxPathLen, as 0x40000 stands right behind 0x20. A bit that is not
    // listed adds no text, so flags made only of such bits give an empty result.
    static const std::pair<uint32_t, const char*> kFlags[] = {
        {0x1, "IDS_CV_CTF_UnexpectedError"},
        {0x2, "IDS_CV_CTF_UnknownSignatureAlgorithm"},
        {0x4, "IDS_CV_CTF_InvalidSignature"},
        {0x8, "IDS_CV_CTF_NotTimeValid"},
        {0x10, "IDS_CV_CTF_IssuerNameMismatch"},
        {0x20, "IDS_CV_CTF_CertNotCA"},
        {0x40000, "IDS_CV_CTF_CertNotAA"},
        {0x40, "IDS_CV_CTF_ExceededMaxPathLen"},
        {0x80, "IDS_CV_CTF_NotValidForUsage"},
        {0x100, "IDS_CV_CTF_UnrecognizedCriticalExtension"},
        {0x200, "IDS_CV_CTF_InvalidPolicyConstraint"},
        {0x400, "IDS_CV_CTF_InvalidNameConstraint"},
        {0x800, "IDS_CV_CTF_NotPermittedNameConstraint"},
        {0x1000, "IDS_CV_CTF_NotSupportedNameConstraint"},
        {0x2000, "IDS_CV_CTF_NotDefinedNameConstraint"},
        {0x4000, "IDS_CV_CTF_ExcludedNameConstraint"},
        {0x8000, "IDS_CV_CTF_NoIssuancePolicy"},
        {0x10000, "IDS_CV_CTF_NotValidForIdentrusUsage"},
    };
    std::string out;
    for (const auto& [bit, name] : kFlags) {
        if (!(flags & bit)) continue;
        if (!out.empty()) out += CertViewer_String("IDS_CV_CTF_ErrorSeparator");
        out += CertViewer_String(name);
    }
    return out;
}

// The chain's trouble decides whether flags are named at all; linkTrouble counts only when
// chainTrouble is not zero. With a clean link the chain's flags follow the path heading, otherwise
// the link's own flags follow the certificate heading. Revocation and missing trust are added
// behind either one, and alone they still produce the certificate heading.
std::string CertViewer_ProblemsText(uint32_t chainTrouble, uint32_t linkTrouble, bool revoked,
                                    bool untrusted, bool& problems) {
    std::string out;
    if (chainTrouble != 0)
        out = linkTrouble == 0
                  ? CertViewer_String("IDS_CV_CTF_PathErrors") + CertViewer_TroubleFlagsText(chainTrouble)
                  : CertViewer_String("IDS_CV_CTF_CertErrors") + CertViewer_TroubleFlagsText(linkTrouble);
    else if (revoked || untrusted)
        out = CertViewer_String("IDS_CV_CTF_CertErrors");
    // The result is read from the text itself, so the heading strings must not be empty in the
    // string table.
    problems = !out.empty();
    if (!problems) return CertViewer_String("IDS_CV_CTF_NoErrors");
    const std::string separator = CertViewer_String("IDS_CV_CTF_ErrorSeparator");
    // Without chain trouble only a heading stands in the text, so the first name follows it
    // directly. Revoked and untrusted then give heading, revocation, separator, trust; with chain
    // trouble a separator comes before the revocation text too.
    bool first = chainTrouble == 0;
    for (const auto& [named, name] : {std::pair<bool, const char*>{revoked, "IDS_CV_CERT_REV_INVALID"},
                                      {untrusted, "IDS_CV_CERT_TRUST_TrustNotHere"}}) {
        if (!named) continue;
        out += (first ? "" : separator) + CertViewer_String(name);
        first = false;
    }
    return out;
}

// An absent extension and one without a listed bit both give an empty text; a caller that must
// tell them apart has to look at the extension itself.
std::string CertViewer_KeyUsageText(const CertHolder& holder, const std::string& separator) {
    const HxCrypt::CUsageBits* usage = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(holder.Cert());
    if (!usage) return "";
    // The numbers are the KeyUsage bit positions of X.509, not masks. Rows stand in display order:
    // a certificate with bits 5 and 6 shows cRLSign before keyCertSign.
    static const std::pair<uint32_t, const char*> kBits[] = {
        {0, "IDS_KeyUsage_digitalSignature"}, {1, "IDS_KeyUsage_nonRepudiation"},
        {2, "IDS_KeyUsage_keyEncipherment"},  {3, "IDS_KeyUsage_dataEncipherment"},
        {7, "IDS_KeyUsage_encipherOnly"},     {8, "IDS_KeyUsage_decipherOnly"},
        {6, "IDS_KeyUsage_cRLSign"},          {4, "IDS_KeyUsage_keyAgreement"},
        {5, "IDS_KeyUsage_keyCertSign"},
    };
    std::string out;
    for (const auto& [bit, name] : kBits) {
        if (!usage->isSet(bit)) continue;
        if (!out.empty()) out += separator;
        out += CertViewer_String(name);
    }
    return out;
}

// The holder copies the certificate for the length of the call; the returned text does not refer
// to it.
std::string CertViewer_KeyUsageText(const HxCrypt::CCert& cert, const std::string& separator) {
    return CertViewer_KeyUsageText(CertHolder(cert), separator);
}

// Unlike the key usage text, this keeps the certificate's own order, and a purpose missing from
// the table appears as its dotted OID rather than being dropped.
std::string CertViewer_ExtKeyUsageText(const CertHolder& holder, const std::string& separator) {
    const HxCrypt::CExtendedKeyUsage* usage =
        HxCrypt::getCertExtension<HxCrypt::CExtendedKeyUsage>(holder.Cert());
    if (!usage) return "";
    static const std::pair<const char*, const char*> kPurposes[] = {
        {"1.2.840.113583.1.1.5", "IDS_CV_EKU_AUTHDOCS"},
        {"1.3.6.1.4.1.311.10.3.4", "IDS_CV_EKU_MS_EFS"},
        {"1.3.6.1.4.1.311.10.3.4.1", "IDS_CV_EKU_MS_FILERECOVERY"},
        {"1.3.6.1.5.5.7.3.9", "IDS_ExtKeyUsage_OCSP"},
        {"1.3.6.1.5.5.7.3.8", "IDS_ExtKeyUsage_TimeStamp"},
        {"1.3.6.1.5.5.7.3.1", "IDS_ExtKeyUsage_ServerAuth"},
        {"1.3.6.1.5.5.7.3.2", "IDS_ExtKeyUsage_ClientAuth"},
        {"1.3.6.1.5.5.7.3.3", "IDS_ExtKeyUsage_CodeSigning"},
        {"1.3.6.1.5.5.7.3.4", "IDS_ExtKeyUsage_EmailProtection"},
    };
    std::string out;
    for (const HxCrypt::COID& purpose : usage->purposes()) {
        if (!out.empty()) out += separator;
        const std::string dotted = purpose.toDotted();
        std::string text = dotted;
        // Whole strings are compared, so 1.3.6.1.4.1.311.10.3.4 is not mistaken for the longer
        // 1.3.6.1.4.1.311.10.3.4.1.
        for (const auto& [id, name] : kPurposes)
            if (dotted == id) text = CertViewer_String(name);
        out += text;
    }
    return out;
}

std::string CertViewer_ExtKeyUsageText(const HxCrypt::CCert& cert, const std::string& separator) {
    return CertViewer_ExtKeyUsageText(CertHolder(cert), separator);
}

// An unlisted type comes back as its dotted OID, so the result can still serve as a label.
std::string CertViewer_AttributeTypeName(const HxCrypt::COID& type) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"2.5.4.12", "IDS_OID_Title"},
        {"2.5.4.3", "IDS_OID_CommonName"},
        {"2.5.4.42", "IDS_OID_GivenName"},
        {"2.5.4.4", "IDS_OID_Surname"},
        {"2.5.4.16", "IDS_OID_PostalAddress"},
        {"1.3.6.1.5.5.7.9.1", "IDS_OID_DateOfBirth"},
        {"1.3.6.1.5.5.7.9.2", "IDS_OID_PlaceOfBirth"},
        {"1.3.6.1.5.5.7.9.3", "IDS_OID_Gender"},
        {"1.3.6.1.5.5.7.9.4", "IDS_OID_CountryOfCitizenship"},
        {"1.3.6.1.5.5.7.9.5", "IDS_OID_CountryOfResidence"},
        {"1.3.36.8.3.14", "IDS_OID_NameAtBirth"},
    };
    const std::string dotted = type.toDotted();
    for (const auto& [id, name] : kNames)
        if (dotted == id) return CertViewer_String(name);
    return dotted;
}

std::pair<std::string, std::string> CertViewer_IPAddressText(const HxUtil::IConstMem& bytes) {
    const auto part = [](const uint8_t* p, uint32_t n) {
        // Holds one part at a time, at most "FFFF" and its terminator.
        char buffer[8];
        std::string out;
        if (n == 4) {
            for (uint32_t i = 0; i < 4; ++i) {
                SafeSnprintf(buffer, sizeof buffer, "%u", p[i]);
                out += (i ? "." : "") + std::string(buffer);
            }
        } else {
            // Taken only for 16 octets, so p[i + 1] stays in range. Groups lose leading zeros but
            // runs of zeros are not shortened: 0D B8 gives "DB8", 00 00 gives "0".
            for (uint32_t i = 0; i < n; i += 2) {
                SafeSnprintf(buffer, sizeof buffer, "%X", (p[i] << 8) | p[i + 1]);
                out += (i ? ":" : "") + std::string(buffer);
            }
        }
        return out;
    };
    const uint8_t* p = bytes.Data();
    switch (bytes.Size()) {
    case 4:
    case 16: return {part(p, bytes.Size()), ""};
    case 8:
    case 32: return {part(p, bytes.Size() / 2), part(p + bytes.Size() / 2, bytes.Size() / 2)};
    // Other lengths are shown as hex instead of being refused, so a malformed address stays
    // visible.
    default: return {CertViewer_SpacedHex(bytes), ""};
    }
}

namespace {

// The IP address choice's octets: the content of its OCTET STRING.
HxUtil::CMemBlob IPOctets(const HxCrypt::CGeneralName& name) {
    BER::CDecoder d(name.value());
    return d.readOctetString();
}

std::string IPText(const HxCrypt::CGeneralName& name) {
    const auto [address, mask] = CertViewer_IPAddressText(IPOctets(name));
    return mask.empty() ? address : address + "/" + mask;
}

} // namespace

// Overwrites out in each case, while CertViewer_GeneralNameEntry appends to it.
void CertViewer_GeneralNameText(const HxCrypt::CGeneralName& name, std::string& out) {
    switch (name.type()) {
    case HxCrypt::CGeneralName::kRFC822Name: out = ToUtf8(name.getRFC822Name()); break;
    case HxCrypt::CGeneralName::kDNSName: out = ToUtf8(name.getDNSName()); break;
    case HxCrypt::CGeneralName::kURI: out = ToUtf8(name.getURI()); break;
    case HxCrypt::CGeneralName::kDirectoryName:
        out = ToUtf8(name.getDirectoryName().toString(", "));
        break;
    case HxCrypt::CGeneralName::kIPAddress: out = IPText(name); break;
    default: out = CertViewer_String("IDS_CV_CERT_DETAILS_UNSUPPORTED_NAME");
    }
}

// Appends labelled lines, each closed by "\r", so several names can be collected in one text. An
// IP address always takes two lines, with the mask line left blank when there is no mask.
void CertViewer_GeneralNameEntry(const HxCrypt::CGeneralName& name, std::string& out) {
    const auto label = [](const char* id) { return CertViewer_String(id); };
    switch (name.type()) {
    case HxCrypt::CGeneralName::kRFC822Name:
        out += label("IDS_CV_CERT_DETAILS_RFC822_NAME") + ToUtf8(name.getRFC822Name()) + "\r";
        break;
    case HxCrypt::CGeneralName::kDNSName:
        out += label("IDS_CV_CERT_DETAILS_DNS_NAME") + ToUtf8(name.getDNSName()) + "\r";
        break;
    case HxCrypt::CGeneralName::kDirectoryName:
        out += label("IDS_CV_CERT_DETAILS_DIRECTORY_NAME") +
               ToUtf8(name.getDirectoryName().toString(", ")) + "\r";
        break;
    case HxCrypt::CGeneralName::kURI:
        out += label("IDS_CV_CERT_DETAILS_URI") + ToUtf8(name.getURI()) + "\r";
        break;
    case HxCrypt::CGeneralName::kIPAddress: {
        const auto [address, mask] = CertViewer_IPAddressText(IPOctets(name));
        out += label("IDS_CV_CERT_DETAILS_IPADDRESS_ADDRESS") + address + "\r" +
               label("IDS_CV_CERT_DETAILS_IPADDRESS_NETMASK") + mask + "\r";
        break;
    }
    default:
        // An unhandled type is still described by its number and its encoded value in hex.
        out += label("IDS_CV_CERT_DETAILS_UNHANDLED_EXTENSION") + "\r" +
               label("IDS_CV_CERT_DETAILS_TYPE") + std::to_string(name.type()) + "\r" +
               label("IDS_CV_CERT_DETAILS_VALUE") + CertViewer_SpacedHex(name.value()) + "\r";
    }
}

const HxCrypt::CGeneralNames* CertViewer_AltNames(const HxCrypt::IBaseCert& cert, bool subject) {
    if (subject)
        return HxCrypt::getCertExtension<HxCrypt::CSubjectAltName>(cert,
                                                                   HxCrypt::OIDRow::kSubjectAltName);
    return HxCrypt::getCertExtension<HxCrypt::CIssuerAltName>(cert, HxCrypt::OIDRow::kIssuerAltName);
}

// Appends to the list and returns whether this call added anything. Entries already there do not
// count, hence the size taken beforehand. An extension holding only other names yields false, like
// an absent one.
bool CertViewer_AltNamesToCab(const HxCrypt::IBaseCert& cert, bool subject,
                              std::vector<std::string>& list) {
    const HxCrypt::CGeneralNames* names = CertViewer_AltNames(cert, subject);
    if (!names) return false;
    const size_t before = list.size();
    for (const HxCrypt::CGeneralName* name : *names) {
        const auto label = [](const char* id) { return CertViewer_String(id); };
        switch (name->type()) {
        case HxCrypt::CGeneralName::kOtherName: break;
        case HxCrypt::CGeneralName::kRFC822Name:
            list.push_back(label("IDS_CV_CERT_DETAILS_RFC822_NAME") +
                           ToUtf8(name->getRFC822Name()));
            break;
        case HxCrypt::CGeneralName::kDNSName:
            list.push_back(label("IDS_CV_CERT_DETAILS_DNS_NAME") + ToUtf8(name->getDNSName()));
            break;
        case HxCrypt::CGeneralName::kDirectoryName:
            // The name's parts are separated by "\r" and carry no label, unlike the other kinds.
            list.push_back(ToUtf8(name->getDirectoryName().toString("\r")));
            break;
        case HxCrypt::CGeneralName::kURI:
            list.push_back(label("IDS_CV_CERT_DETAILS_URI") + ToUtf8(name->getURI()));
            break;
        case HxCrypt::CGeneralName::kIPAddress:
            list.push_back(label("IDS_CV_CERT_DETAILS_IPADDRESS_ADDRESS") + IPText(*name));
            break;
        default: list.push_back(label("IDS_CV_CERT_DETAILS_UNHANDLED_EXTENSION"));
        }
    }
    return list.size() > before;
}

// Computes amount times ten to the exponent with two decimals: 25, 3 and EUR give "25000.00 EUR".
// Throws when the value cannot be written.
std::string CertViewer_MonetaryValueText(double amount, int32_t exponent,
                                         const std::string& currency) {
    const double value = amount * std::pow(10.0, static_cast<double>(exponent));
    // Catches overflow, and also a zero amount with a huge exponent, where zero times infinity is
    // not a number.
    if (!std::isfinite(value)) throw HxUtil::SimpleException(kTextError, "CertTexts", __LINE__);
    char buffer[258];
    const int n = SafeSnprintf(buffer, sizeof buffer, "%.2f", value);
    // A finite double can still have over 300 digits before the point, more than the buffer holds;
    // a shortened amount would be wrong, so it throws.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer)
        throw HxUtil::SimpleException(kTextError, "CertTexts", __LINE__);
    return std::string(buffer, static_cast<size_t>(n)) + " " + currency;
}

// Shows the stated numbers uncombined, so no exponent can overflow here.
std::string CertViewer_MonetaryDetailText(int64_t amount, int64_t exponent,
                                          const std::string& currency) {
    return CertViewer_String("IDS_CV_CERT_DETAILS_MONETARY_AMOUNT") + std::to_string(amount) +
           "\r" + CertViewer_String("IDS_CV_CERT_DETAILS_MONETARY_EXPONENT") +
           std::to_string(exponent) + "\r" +
           CertViewer_String("IDS_CV_CERT_DETAILS_MONETARY_CURRENCY") + currency + "\r";
}

// Reads the octets as unsigned, highest first: 01 00 gives 256, no octets give 0. Only the last
// four octets count, as higher ones drop out of the 32 bits: 01 00 00 00 05 gives 5.
uint32_t CertViewer_UnsignedFromBytes(const HxUtil::IConstMem& bytes) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < bytes.Size(); ++i)
        value = value * 256u + bytes.Data()[i];
    return value;
}

// Expects keys numbered from "0" without gaps, since the key count bounds the index. Entries of
// another type are passed over before their text is read.
bool CertViewer_ListCabinetContains(const HxUtil::CCab& list, const std::string& text) {
    for (uint32_t i = 0; i < list.NumKeys(); ++i) {
        const std::string key = std::to_string(i);
        if (list.KnownKey(key.c_str()) && list.GetType(key.c_str()) == HxUtil::CCab::kString &&
            list.GetString(key.c_str()) == text)
            return true;
    }
    return false;
}

// Fills notice and address from the first policy that has either, so texts of different policies
// are not mixed. Both strings must come in empty: they are not cleared here, and a leftover text
// would end the search at the first policy.
bool CertViewer_FindPolicyNoticeAndUrl(HxPKI::ICertChain* chain, HxPKI::IChainLink* link,
                                       std::string& notice, std::string& address) {
    if (!chain || !link) return false;
    HxUtil::CCab& results = link->GetResults();
    if (!results.KnownKey("valid_policies") ||
        results.GetType("valid_policies") != HxUtil::CCab::kCab)
        return false;
    const HxUtil::CCab policies = results.GetCab("valid_policies");
    for (uint32_t i = 0;; ++i) {
        const std::string key = std::to_string(i);
        // The first missing number ends the list; it is the only way out without a find.
        if (!policies.KnownKey(key.c_str())) return false;
        HxCrypt::CTVPair policy(policies.GetBinary(key.c_str()));
        if (policy.getValue()) {
            // The policy's value is encoded again so that it can be parsed as a list of
            // qualifiers. If a policy repeats a kind of qualifier, the last one read wins.
            HxCrypt::CPolicyQualifiers qualifiers(HxCrypt::EncodeToBlob(*policy.getValue()));
            for (HxCrypt::CTVPair* q : qualifiers) {
                if (q->getType().is(HxCrypt::OIDRow::kIdQtCps)) {
                    if (auto* cps = HxCrypt::getTypedValue<HxCrypt::CCPSQualifier>(
                            *q, HxCrypt::OIDRow::kIdQtCps))
                        address = ToUtf8(cps->getURI());
                } else if (q->getType().is(HxCrypt::OIDRow::kIdQtUnotice)) {
                    if (auto* un = HxCrypt::getTypedValue<HxCrypt::CUserNoticeQualifier>(
                            *q, HxCrypt::OIDRow::kIdQtUnotice))
                        notice = ToUtf8(un->getText());
                }
            }
        }
        if (!notice.empty() || !address.empty()) return true;
    }
}
