// Name-constraint state of a certification path.
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/BER/Tag.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/NameConstraintState.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace HxCrypt {

namespace {

// The contents octets of a DER value (single-octet tag).
std::string Contents(const HxUtil::CMemBlob& der) {
    const uint8_t* p = der.Data();
    const uint32_t n = der.Size();
    if (n < 2) return {};
    uint32_t pos = 1;
    uint32_t length = p[pos++];
    // In the long form the low seven bits count the length octets that follow: 82 01 00 means two
    // octets, giving a length of 256.
    if (length & 0x80) {
        const uint32_t count = length & 0x7F;
        length = 0;
        for (uint32_t i = 0; i < count && pos < n; ++i)
            length = (length << 8) | p[pos++];
    }
    // Comparing with n - pos avoids the overflow that pos + length could run into. A length
    // reaching past the end gives an empty string.
    if (pos > n || length > n - pos) return {};
    return std::string(reinterpret_cast<const char*>(p + pos), length);
}

// The cast is needed because std::tolower is undefined for negative values, which a plain char can
// hold.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool WithinHostName(const std::string& n, const std::string& b, char separator) {
    if (b.empty()) return n.empty();
    if (n.size() < b.size()) return false;
    const size_t offset = n.size() - b.size();
    for (size_t i = 0; i < b.size(); ++i)
        if (Lower(n[offset + i]) != Lower(b[i])) return false;
    // A leading dot in the base is itself the boundary. The offset test must also come before the
    // next line, which reads the character in front of the match.
    if (b[0] == '.' || offset == 0) return true;
    return n[offset - 1] == separator;
}

// Wraps a subject's e-mail text as an IA5String general name, so it passes through the same
// comparison as an alternative name.
CGeneralName Mailbox(const HxUtil::CText& address) {
    return CGeneralName(CGeneralName::kRFC822Name,
                        BER::encodeToBlob(BER::newTextEncoder(address, BER::kTagIA5String)));
}

HxUtil::CText EmailOf(const CCert& cert) {
    return cert.getSubject().getAttributeText(COID(OIDRow::kEmailAddress));
}

// The subjectAltName names of one form.
std::vector<CGeneralName> AltNames(const CCert& cert, int32_t form) {
    std::vector<CGeneralName> out;
    const CSubjectAltName* alt = getCertExtension<CSubjectAltName>(cert, OIDRow::kSubjectAltName);
    if (!alt) return out;
    for (const CGeneralName* name : *alt)
        if (name->type() == form) out.push_back(*name);
    return out;
}

// A name's RDNs in order, each the attributes of its SET.
using RDN = std::vector<const CCertNameImpl::RDNAttribute*>;
std::vector<RDN> RDNsOf(const CCertName& name) {
    std::vector<RDN> rdns;
    for (const auto& attribute : name.impl().attributes()) {
        // An attribute opens a new RDN unless it is marked as continuing the previous one. The
        // empty() test makes the first attribute open one in either case, so back() is valid
        // below. The pointers are borrowed from the name and must not outlive it.
        if (rdns.empty() || !attribute->continuesRDN()) rdns.emplace_back();
        rdns.back().push_back(attribute.get());
    }
    return rdns;
}

// The same number of attributes, each matching one of the other's, in any order.
bool SameRDN(const RDN& a, const RDN& b) {
    if (a.size() != b.size()) return false;
    for (const auto* mine : a)
        if (std::none_of(b.begin(), b.end(), [&](const auto* theirs) {
                return mine->matches(*theirs);
            }))
            return false;
    return true;
}

// Whether the base's RDNs begin the name's, RDN by RDN.
bool BeginsWith(const CCertName& name, const CCertName& base) {
    const std::vector<RDN> n = RDNsOf(name), b = RDNsOf(base);
    // Needed before std::equal, which reads as many RDNs from the name as the base has. A base
    // without RDNs contains every directory name.
    if (b.size() > n.size()) return false;
    return std::equal(b.begin(), b.end(), n.begin(), SameRDN);
}

// The forms IsWithinSubtree can compare. For the others it returns false, so the callers below
// throw rather than take that as an answer.
bool Supported(int32_t form) {
    return form == CGeneralName::kRFC822Name || form == CGeneralName::kDNSName ||
           form == CGeneralName::kDirectoryName;
}

bool AnyContains(const SubtreeBases& bases, const CGeneralName& name) {
    for (const CGeneralName& base : bases)
        if (IsWithinSubtree(name, base)) return true;
    return false;
}

// An empty list permits no name of its form, with one exception: an empty directory name, so a
// certificate without a subject still passes.
bool PermittedBy(const SubtreeBases& list, const CGeneralName& name) {
    if (AnyContains(list, name)) return true;
    return list.empty() && name.type() == CGeneralName::kDirectoryName &&
           name.getDirectoryName().isEmpty();
}

// A form gets an entry only if some base has it. A missing entry means the form is unrestricted,
// which differs from an entry with an empty list.
PermittedSubtrees::Map Group(const SubtreeBases& bases) {
    PermittedSubtrees::Map map;
    for (const CGeneralName& base : bases)
        map[base.type()].push_back(base);
    return map;
}

} // namespace

// Names of different forms are never within each other. Directory names compare RDN by RDN, mail
// and DNS names by their ending.
bool IsWithinSubtree(const CGeneralName& name, const CGeneralName& base) {
    if (name.type() != base.type() || name.type() == CGeneralName::kOtherName) return false;
    switch (name.type()) {
    case CGeneralName::kDirectoryName:
        return BeginsWith(name.getDirectoryName(), base.getDirectoryName());
    case CGeneralName::kRFC822Name:
        return WithinHostName(Contents(name.value()), Contents(base.value()), '@');
    case CGeneralName::kDNSName:
        return WithinHostName(Contents(name.value()), Contents(base.value()), '.');
    default:
        return false;
    }
}

// Exclusions add up along the path: bases are appended and none are removed here.
void ExcludedSubtrees::Add(const SubtreeBases& bases) {
    bases_.insert(bases_.end(), bases.begin(), bases.end());
}

// One match is enough to exclude the certificate. Forms without an excluded base are skipped, so
// an unsupported form throws only when it has both a base and an alternative name in the
// certificate.
bool ExcludedSubtrees::Excludes(const CCert& cert) const {
    for (int32_t form = 0; form <= CGeneralName::kRegisteredID; ++form) {
        SubtreeBases ofForm;
        for (const CGeneralName& base : bases_)
            if (base.type() == form) ofForm.push_back(base);
        if (ofForm.empty()) continue;
        if (form == CGeneralName::kDirectoryName &&
            AnyContains(ofForm, CGeneralName(cert.getSubject())))
            return true;
        // The e-mail address in the subject is checked as well as the alternative names; a subject
        // without one is skipped.
        if (form == CGeneralName::kRFC822Name) {
            const HxUtil::CText email = EmailOf(cert);
            if (!HxUtil::IsEmpty(email) && AnyContains(ofForm, Mailbox(email))) return true;
        }
        const std::vector<CGeneralName> names = AltNames(cert, form);
        if (names.empty()) continue;
        if (!Supported(form))
            throw HxUtil::SimpleException(kUnsupportedNameForm, "NameConstraints", 262);
        for (const CGeneralName& name : names)
            if (AnyContains(ofForm, name)) return true;
    }
    return false;
}

PermittedSubtrees::PermittedSubtrees(const SubtreeBases& bases) : map_(Group(bases)) {}

// Narrows each form to what both the held and the new bases permit. Forms that the new bases do
// not mention keep their list.
void PermittedSubtrees::Intersect(const SubtreeBases& bases) {
    Map more = Group(bases);
    for (auto& [form, list] : more) {
        auto held = map_.find(form);
        // The form was unrestricted until now, so the new bases apply as they are.
        if (held == map_.end()) {
            map_[form] = list;
            continue;
        }
        SubtreeBases joined;
        for (const CGeneralName& a : held->second)
            for (const CGeneralName& m : list) {
                if (IsWithinSubtree(a, m)) joined.push_back(a);
                if (IsWithinSubtree(m, a)) joined.push_back(m);
            }
        // The list is stored even when empty. Removing the entry instead would make the form
        // unrestricted again.
        held->second = std::move(joined);
    }
}

// Names of a restricted form must each lie within one of its bases, and one failure refuses the
// certificate. A certificate with no name of a restricted form is not refused on its account,
// apart from the subject, which is checked whenever directory names are restricted.
bool PermittedSubtrees::Permits(const CCert& cert) const {
    for (const auto& [form, list] : map_) {
        if (form == CGeneralName::kDirectoryName &&
            !PermittedBy(list, CGeneralName(cert.getSubject())))
            return false;
        if (form == CGeneralName::kRFC822Name) {
            const HxUtil::CText email = EmailOf(cert);
            if (!HxUtil::IsEmpty(email) && !PermittedBy(list, Mailbox(email))) return false;
        }
        const std::vector<CGeneralName> names = AltNames(cert, form);
        if (names.empty()) continue;
        // Reached only when the certificate has names of this form, so a constraint on an
        // unsupported form does no harm to certificates that do not use it.
        if (!Supported(form))
            throw HxUtil::SimpleException(kUnsupportedNameForm, "NameConstraints", 211);
        for (const CGeneralName& name : names)
            if (!PermittedBy(list, name)) return false;
    }
    return true;
}

} // namespace HxCrypt
