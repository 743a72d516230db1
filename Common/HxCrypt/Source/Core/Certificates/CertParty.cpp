// Display texts of certificate parties.
#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <utility>
#include <vector>

namespace HxCrypt {

namespace {

using HxUtil::CText;
using Entries = std::vector<std::pair<COID, CText>>;

const CGeneralNames* AltNames(const IBaseCert& cert, bool subject) {
    if (subject) return getCertExtension<CSubjectAltName>(cert, OIDRow::kSubjectAltName);
    return getCertExtension<CIssuerAltName>(cert, OIDRow::kIssuerAltName);
}

CCertName PartyName(const IBaseCert& cert, bool subject) {
    return subject ? cert.getSubject() : cert.getIssuer();
}

bool IsStringTag(uint32_t tag) {
    return tag == 12 || tag == 19 || tag == 20 || tag == 22 || tag == 26 || tag == 30;
}

// The string of an otherName value, or of the string inside its [0] wrapper; none when the
// value is of another type.
bool OtherNameString(const CGeneralName& name, COID& type, CText& text) {
    const CTVPair pair = name.getOtherName();
    type = pair.getType();
    if (!pair.getValue()) return false;
    BER::CDecoder d(EncodeToBlob(*pair.getValue()));
    bool wrapped = false;
    if (d.currentRecord().number == 0 && d.currentRecord().tagClass == BER::kContext &&
        d.currentRecord().constructed()) {
        d.beginConstructed(BER::kContext, 0);
        wrapped = true;
    }
    const BER::CDecoder::Record& r = d.currentRecord();
    if (r.endMarker || r.tagClass != BER::kUniversal || !IsStringTag(r.number)) return false;
    text = d.readString();
    if (wrapped) d.endConstructed(BER::kContext, 0);
    return true;
}

// Every attribute the alternative names carry, in order.
Entries AltEntries(const IBaseCert& cert, bool subject) {
    Entries out;
    const CGeneralNames* names = AltNames(cert, subject);
    if (!names) return out;
    for (const CGeneralName* name : *names) {
        if (name->type() == CGeneralName::kDirectoryName) {
            name->getDirectoryName().getAttributeList(out);
        } else if (name->type() == CGeneralName::kOtherName) {
            COID type;
            CText text;
            if (!OtherNameString(*name, type, text)) text = CText();
            out.emplace_back(type, text);
        }
    }
    return out;
}

bool Empty(const CText& t) {
    return HxUtil::IsEmpty(t);
}

CText WithEmail(const CText& x, const CText& email) {
    return Empty(email) ? x : x + CText(" <") + email + CText(">");
}

CText Aside(const CText& x, const CText& y) {
    return x + CText(" (") + y + CText(")");
}

// Of two forms of one attribute: the native one first when only it is non-printable.
bool AltFirst(const CText& name, const CText& alt) {
    return isNonPrintableText(alt) && !isNonPrintableText(name);
}

// Person display; withEmailOnly: the e-mail address alone when there is no name.
CText Person(const CPartyNameParts& p, bool withEmailOnly) {
    const bool d = !Empty(p.commonName), a = !Empty(p.altCommonName);
    if (d && !a) return WithEmail(p.commonName, p.email);
    if (a && !d) return WithEmail(p.altCommonName, p.email);
    if (d && a) {
        if (AltFirst(p.commonName, p.altCommonName))
            return Aside(WithEmail(p.altCommonName, p.email), p.commonName);
        return Aside(WithEmail(p.commonName, p.email), p.altCommonName);
    }
    return withEmailOnly ? p.email : CText();
}

CText TwoForms(const CText& name, const CText& alt) {
    if (Empty(alt)) return name;
    if (Empty(name)) return alt;
    return AltFirst(name, alt) ? Aside(alt, name) : Aside(name, alt);
}

CText Join(const Entries& entries, const char* separator) {
    CText out;
    bool first = true;
    for (const auto& [type, text] : entries) {
        if (!first) out.Append(CText(separator));
        first = false;
        out.Append(attributeShortName(type));
        if (!Empty(text)) out.Append(CText("=") + text);
    }
    return out;
}

CText PartyDN(const IBaseCert& cert, bool subject, const char* separator) {
    Entries entries;
    PartyName(cert, subject).getAttributeList(entries);
    const Entries alt = AltEntries(cert, subject);
    for (auto& [type, text] : entries) {
        for (const auto& [altType, altText] : alt) {
            if (!(altType == type)) continue;
            if (!Empty(altText) &&
                (Empty(text) || (!isNonPrintableText(text) && isNonPrintableText(altText))))
                text = altText;
            break;
        }
    }
    return Join(entries, separator);
}

CText FirstAttribute(const IBaseCert& cert, bool subject, std::initializer_list<uint32_t> rows) {
    for (uint32_t row : rows) {
        CText v = getPartyAttribute(cert, subject, COID(row));
        if (!Empty(v)) return v;
    }
    return CText();
}

} // namespace

CText getPartyAltNameValue(const IBaseCert& cert, bool subject, const COID& type) {
    const CGeneralNames* names = AltNames(cert, subject);
    if (!names) return CText();
    for (const CGeneralName* name : *names) {
        if (name->type() == CGeneralName::kOtherName) {
            COID otherType;
            CText text;
            if (OtherNameString(*name, otherType, text) && otherType == type) return text;
        } else if (name->type() == CGeneralName::kDirectoryName) {
            CText text = name->getDirectoryName().getAttributeText(type);
            if (!Empty(text)) return text;
        }
    }
    return CText();
}

CText getPartyAttribute(const IBaseCert& cert, bool subject, const COID& type) {
    const CText n = PartyName(cert, subject).getAttributeText(type);
    const CText a = getPartyAltNameValue(cert, subject, type);
    if (Empty(a)) return n;
    if (Empty(n)) return a;
    if (isNonPrintableText(n)) return n;
    if (isNonPrintableText(a)) return a;
    return n;
}

CText getPartyCN(const IBaseCert& cert, bool subject) {
    return FirstAttribute(cert, subject,
                          {OIDRow::kCommonName, OIDRow::kName, OIDRow::kGivenName, OIDRow::kSurname,
                           OIDRow::kInitials});
}

CText getEmailAddress(const IBaseCert& cert, bool subject) {
    CText email = PartyName(cert, subject).getAttributeText(COID(OIDRow::kEmailAddress));
    if (!Empty(email)) return email;
    if (const CGeneralNames* names = AltNames(cert, subject))
        for (const CGeneralName* name : *names)
            if (name->type() == CGeneralName::kRFC822Name) return name->getRFC822Name();
    return CText();
}

CPartyNameParts getPartyNameParts(const IBaseCert& cert, bool subject) {
    const CCertName name = PartyName(cert, subject);
    const auto own = [&](uint32_t row) { return name.getAttributeText(COID(row)); };
    const auto alt = [&](uint32_t row) { return getPartyAltNameValue(cert, subject, COID(row)); };
    CPartyNameParts p;
    p.commonName = own(OIDRow::kCommonName);
    p.altCommonName = alt(OIDRow::kCommonName);
    p.email = getEmailAddress(cert, subject);
    p.orgName = name.getOrganizationName();
    p.altOrgName = alt(OIDRow::kOrganizationName);
    p.orgUnit = name.getOrgUnitName();
    p.altOrgUnit = alt(OIDRow::kOrganizationalUnitName);
    return p;
}

CText getPartyOrgName(const IBaseCert& cert, bool subject) {
    const CPartyNameParts p = getPartyNameParts(cert, subject);
    if (!Empty(p.orgName) || !Empty(p.altOrgName)) return TwoForms(p.orgName, p.altOrgName);
    return TwoForms(p.orgUnit, p.altOrgUnit);
}

CText getPartyPersonName(const IBaseCert& cert, bool subject) {
    return Person(getPartyNameParts(cert, subject), true);
}

CText getPartyDisplayName(const IBaseCert& cert, bool subject) {
    const CPartyNameParts p = getPartyNameParts(cert, subject);
    if (Empty(p.orgName) && Empty(p.altOrgName)) return Person(p, true);
    CText org;
    if (Empty(p.altOrgName))
        org = p.orgName;
    else if (Empty(p.orgName))
        org = p.altOrgName;
    else
        org = AltFirst(p.orgName, p.altOrgName) ? p.altOrgName : p.orgName;
    if (Empty(p.commonName) && Empty(p.altCommonName)) return WithEmail(org, p.email);
    return Person(p, false) + CText(", ") + org;
}

CText getPartyCommonName(const IBaseCert& cert, bool subject) {
    const CText v = getPartyCN(cert, subject);
    const CText email = getEmailAddress(cert, subject);
    if (!Empty(v)) return WithEmail(v, email);
    if (!Empty(email)) return email;
    const CText other = FirstAttribute(
        cert, subject,
        {OIDRow::kTitle, OIDRow::kOrganizationName, OIDRow::kOrganizationalUnitName});
    if (!Empty(other)) return other;
    return PartyDN(cert, subject, "");
}

CText getPartyDN(const IBaseCert& cert, bool subject) {
    return PartyDN(cert, subject, ", ");
}

CText getPartyAltNameText(const IBaseCert& cert, bool subject, const char* separator) {
    return Join(AltEntries(cert, subject), separator);
}

} // namespace HxCrypt
