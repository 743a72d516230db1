// The display functions of the X.509 extensions, and the two maps by identifier.
#include "CertDisplayRows.h"

#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/Extensions/AIA.h>
#include <HxCrypt/Extensions/CRLDP.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Extensions/NameConstraints.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxCrypt/CMS/TypeValue.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>

namespace {

using namespace certrows;
using HxCrypt::CGeneralName;
using HxUtil::CMemBlob;
using Rows = std::vector<ExtensionRow>;

// Shows only the key identifier. An extension that names the issuer's key some other way, such as
// by issuer and serial number, gets the "unhandled" text.
void AuthorityKeyId(const CertHolder&, const CMemBlob& der, Rows& rows) {
    const HxCrypt::CAuthorityKeyIdentifier aki(der);
    Below(rows, "IDS_CV_CERT_DETAILS_AKI",
          aki.keyIdentifier() ? CertViewer_SpacedHex(aki.keyIdentifier()->octets())
                              : S("IDS_CV_CERT_DETAILS_UNHANDLED_EXTENSION"));
}

// Shows the octets inside the encoding, not the encoding itself: 04 02 AB CD gives the hex of AB
// CD.
void SubjectKeyId(const CertHolder&, const CMemBlob& der, Rows& rows) {
    Below(rows, "IDS_CV_CERT_DETAILS_SKI",
          CertViewer_SpacedHex(HxCrypt::CKeyIdentifier(der).octets()));
}

// Ignores the extension's bytes and asks the certificate holder for the usages. The text is built
// twice, with the configured separator for the short value and with one usage per line for the
// details. If no usage is set, both become the "none" text.
void KeyUsage(const CertHolder& holder, const CMemBlob&, Rows& rows) {
    std::string value = CertViewer_KeyUsageText(holder, S("IDS_KeyUsage_separator"));
    std::string details = CertViewer_KeyUsageText(holder, "\r");
    if (value.empty()) value = details = S("IDS_KeyUsage_none");
    Add(rows, S("IDS_CV_CERT_DETAILS_KEYUSAGE"), value, details);
}

// Works like KeyUsage, with the two separators, but has no replacement for an empty result.
void ExtKeyUsage(const CertHolder& holder, const CMemBlob&, Rows& rows) {
    Add(rows, S("IDS_CV_CERT_DETAILS_EXTKEYUSAGE"),
        CertViewer_ExtKeyUsageText(holder, S("IDS_KeyUsage_separator")),
        CertViewer_ExtKeyUsageText(holder, "\r"));
}

// Either end of the period may be absent and then reads "not specified". The two placeholders are
// filled one after the other, the second in the result of the first, so a period with only an end
// date still gives a complete sentence.
void UsagePeriod(const CertHolder&, const CMemBlob& der, Rows& rows) {
    const HxCrypt::CPrivateKeyUsagePeriod period(der);
    const auto bound = [](const HxUtil::CTime* t) {
        return t ? CertViewer_DateText(t) : S("IDS_CV_CERT_DETAILS_NOT_SPECIFIED");
    };
    std::string text = CertViewer_Replace(S("IDS_CV_CERT_DETAILS_PKUPFMT"), "%START%",
                                          bound(period.notBefore()));
    Below(rows, "IDS_CV_CERT_DETAILS_PKUP", CertViewer_Replace(text, "%END%", bound(period.notAfter())));
}

// Collects all policies in one row: the identifier of each, followed by the qualifiers that can be
// shown.
void Policies(const CertHolder&, const CMemBlob& der, Rows& rows) {
    HxCrypt::CCertificatePolicies policies(der);
    std::string details;
    for (HxCrypt::CTVPair* policy : policies) {
        details += CertViewer_Replace(S("IDS_CV_CERT_DETAILS_POLICYOIDFMT"), "%POLICY_OID%",
                                      policy->getType().toDotted());
        if (policy->getValue()) {
            // The policy's value is encoded again and then read as a list of qualifiers. The list
            // is a named object because the loop works with pointers to its elements.
            HxCrypt::CPolicyQualifiers qualifiers(HxCrypt::EncodeToBlob(*policy->getValue()));
            for (HxCrypt::CTVPair* q : qualifiers) {
                // Only the two qualifier types tested here are shown; others are passed over
                // without a line. getTypedValue can return null, and such a qualifier adds nothing
                // either.
                if (q->getType().is(HxCrypt::OIDRow::kIdQtCps)) {
                    if (auto* cps = HxCrypt::getTypedValue<HxCrypt::CCPSQualifier>(
                            *q, HxCrypt::OIDRow::kIdQtCps))
                        details += CertViewer_Replace(S("IDS_CV_CERT_DETAILS_POLICYURLFMT"),
                                                      "%URL%", ToUtf8(cps->getURI()));
                } else if (q->getType().is(HxCrypt::OIDRow::kIdQtUnotice)) {
                    if (auto* notice = HxCrypt::getTypedValue<HxCrypt::CUserNoticeQualifier>(
                            *q, HxCrypt::OIDRow::kIdQtUnotice))
                        details += CertViewer_Replace(S("IDS_CV_CERT_DETAILS_POLICYNOTICEFMT"),
                                                      "%NOTICE%", ToUtf8(notice->getText()));
                }
            }
        }
        // Written for each policy, with or without qualifiers, to set it apart from the next one.
        details += "\r\r";
    }
    Below(rows, "IDS_CV_CERT_DETAILS_POLICY", details);
}

// Each pair gives an issuer line and a subject line, then an empty line. The temporary list lives
// until the loop ends because the range-for binds it directly; calling a member on it in the loop
// header would not guarantee that before C++23.
void PolicyMappings(const CertHolder&, const CMemBlob& der, Rows& rows) {
    std::string details;
    for (const HxCrypt::CPolicyMapping* m : HxCrypt::CPolicyMappings(der))
        details += CertViewer_Replace(S("IDS_CV_CERT_DETAILS_ISSUER_POLICY"), "%POLICY_OID%",
                                      m->issuerDomainPolicy().toDotted()) +
                   "\r" +
                   CertViewer_Replace(S("IDS_CV_CERT_DETAILS_SUBJECT_POLICY"), "%POLICY_OID%",
                                      m->subjectDomainPolicy().toDotted()) +
                   "\r\r";
    Below(rows, "IDS_CV_CERT_DETAILS_POLICY_MAPPINGS", details);
}

// A negative number marks a constraint as absent, while 0 is a real value that must be shown,
// hence the tests with >= 0. With 0 and -1 only the first line appears, and with both negative the
// row is added with empty details.
void PolicyConstraints(const CertHolder&, const CMemBlob& der, Rows& rows) {
    const HxCrypt::CPolicyConstraints c(der);
    std::string details;
    if (c.requireExplicitPolicy() >= 0)
        details += CertViewer_Replace(S("IDS_CV_CERT_DETAILS_REQ_EXPLICIT_POLICY"), "%SKIP_CERTS%",
                                      std::to_string(c.requireExplicitPolicy())) +
                   "\r";
    if (c.inhibitPolicyMapping() >= 0)
        details += CertViewer_Replace(S("IDS_CV_CERT_DETAILS_INHIBIT_POLICY_MAPPING"),
                                      "%SKIP_CERTS%", std::to_string(c.inhibitPolicyMapping())) +
                   "\r";
    Below(rows, "IDS_CV_CERT_DETAILS_POLICY_CONSTRAINTS", details);
}

// The number goes into the sentence as it is, so 0 is shown as "0". Value and details are the same
// text.
void InhibitAnyPolicy(const CertHolder&, const CMemBlob& der, Rows& rows) {
    const std::string text = CertViewer_Replace(S("IDS_CV_CERT_DETAILS_INHIBIT_ANY_POLICY_FMT"),
                                                "%SKIP_CERTS%",
                                                std::to_string(HxCrypt::CInhibitAnyPolicy(der).skipCerts()));
    Add(rows, S("IDS_CV_CERT_DETAILS_INHIBIT_ANY_POLICY"), text, text);
}

// Fills the CA flag first and the path length second, both in the same sentence.
void BasicConstraints(const CertHolder&, const CMemBlob& der, Rows& rows) {
    const HxCrypt::CBasicConstraints bc(der);
    std::string text = CertViewer_Replace(S("IDS_CV_CERT_DETAILS_BASICCONSTRAINTS_FMT"), "%BOOL%",
                                          S(bc.isCA() ? "IDS_Yes" : "IDS_No"));
    // A negative length means that no limit is given and reads "none". A length of 0 is a limit
    // and is shown as "0".
    text = CertViewer_Replace(text, "%LENGTH%",
                              bc.getPathLen() < 0 ? S("IDS_NONE") : std::to_string(bc.getPathLen()));
    Below(rows, "IDS_CV_CERT_DETAILS_BASICCONSTRAINTS", text);
}

// A heading is written only when its list has names, so an extension with only excluded names
// shows no empty "permitted" part. CertViewer_GeneralNamesText has to append to the string, since
// the heading is already in it.
void NameConstraints(const CertHolder&, const CMemBlob& der, Rows& rows) {
    const HxCrypt::CNameConstraints nc(der);
    std::string details;
    if (!nc.permitted().empty()) {
        details += S("IDS_CV_CERT_DETAILS_PERMITTED_VALUES") + "\r";
        CertViewer_GeneralNamesText(nc.permitted(), details);
        details += "\r";
    }
    if (!nc.excluded().empty()) {
        details += S("IDS_CV_CERT_DETAILS_EXCLUDED_VALUES") + "\r";
        CertViewer_GeneralNamesText(nc.excluded(), details);
        details += "\r";
    }
    Below(rows, "IDS_CV_CERT_DETAILS_NAMECONSTRAINTS", details);
}

// Lists the names from all distribution points in one text, without showing which names belong to
// the same point.
void CrlPoints(const CertHolder&, const CMemBlob& der, Rows& rows) {
    std::vector<std::string> texts;
    for (const HxCrypt::CrlDP* point : HxCrypt::CrlDPExtension(der)) {
        // The distribution point name is optional. A point without it is skipped and leaves no
        // placeholder, and the test also guards the access in the next line.
        if (!point->distributionPoint()) continue;
        for (const CGeneralName* name : point->distributionPoint()->fullName()) {
            // Directory names and URIs are written out. Any other kind of name gets the
            // "unhandled" text, so the reader still sees that there is another entry.
            if (name->type() == CGeneralName::kDirectoryName)
                texts.push_back(ToUtf8(name->getDirectoryName().toString(", ")) + "\r");
            else if (name->type() == CGeneralName::kURI)
                texts.push_back(S("IDS_CV_CERT_DETAILS_URI") + ToUtf8(name->getURI()) + "\r");
            else
                texts.push_back(S("IDS_CV_CERT_DETAILS_UNHANDLED_EXTENSION") + "\r");
        }
    }
    std::string details;
    // Each text already ends with "\r", so with these two there are two empty lines after each
    // name.
    for (const std::string& t : texts)
        details += t + "\r\r";
    Below(rows, "IDS_CV_CERT_DETAILS_CRLDP", details);
}

// Stands in the map for extensions whose content is not decoded. The key is a template parameter,
// so each instance has the plain three-parameter form that the map stores.
template <const char* Name> void NotImplemented(const CertHolder&, const CMemBlob&, Rows& rows) {
    Below(rows, Name, S("IDS_CV_CERT_DETAILS_NOT_IMPLEMENTED"));
}
// Named arrays, because string literals are not allowed as template arguments.
constexpr char kFreshCrl[] = "IDS_CV_CERT_DETAILS_FRESHCRL";
constexpr char kSia[] = "IDS_CV_CERT_DETAILS_SIA";

// Adds a row with empty value and details: only the presence of the extension is shown, and its
// bytes are not looked at.
template <const char* Name> void NameOnly(const CertHolder&, const CMemBlob&, Rows& rows) {
    Add(rows, S(Name), "", "");
}
constexpr char kNoCheck[] = "IDS_CV_CERT_DETAILS_OCSPNOCHECK";
constexpr char kArchive[] = "IDS_CV_CERT_DETAILS_ARCHIVE_REVINFO";

// Shows the complete extension value as hex, including the tag and length bytes of its encoding.
template <const char* Name> void HexBelow(const CertHolder&, const CMemBlob& der, Rows& rows) {
    Below(rows, Name, CertViewer_SpacedHex(der));
}
constexpr char kNsType[] = "IDS_OID_Netscape_CertType";
constexpr char kNsServer[] = "IDS_OID_Netscape_SSLServer";
constexpr char kNsComment[] = "IDS_OID_Netscape_Comment";

// Writes one block per access entry: a line with the method, then its location if it is of a kind
// handled here.
void InfoAccess(const CertHolder&, const CMemBlob& der, Rows& rows) {
    WithFallback(rows, "IDS_CV_CERT_DETAILS_AIA", der, [&](Rows& out) {
        HxCrypt::CAuthorityInfoAccess access(der);
        std::string details;
        bool first = true;
        for (HxCrypt::CTVPair* entry : access) {
            if (!first) details += "\r";
            // Cleared before the entry is looked at, because the `continue` further down would
            // otherwise skip it and the next entry would lose its separating line.
            first = false;
            const std::string method = S("IDS_CV_CERT_DETAILS_METHOD");
            if (entry->getType().is(HxCrypt::OIDRow::kIdAdOcsp)) {
                details += method + S("IDS_OID_OCSPAccessDescription") + "\r";
                const auto* where = HxCrypt::getTypedValue<HxCrypt::OCSPAccessDescription>(
                    *entry, HxCrypt::OIDRow::kIdAdOcsp);
                // For OCSP only a URI is written. If the value cannot be had in its typed form, or
                // is another kind of name, the method line stands alone.
                if (where && where->type() == CGeneralName::kURI)
                    details += S("IDS_CV_CERT_DETAILS_URI") + ToUtf8(where->getURI()) + "\r";
            } else if (entry->getType().is(HxCrypt::OIDRow::kIdAdCaIssuers)) {
                details += method + S("IDS_OID_CAIssuersAccessDescription") + "\r";
                if (!entry->getValue()) continue;
                // The issuer location is encoded again and read as a general name, which is why a
                // missing value has to be ruled out first. Here a directory name is accepted as
                // well as a URI.
                const CGeneralName where(HxCrypt::EncodeToBlob(*entry->getValue()));
                if (where.type() == CGeneralName::kURI)
                    details += S("IDS_CV_CERT_DETAILS_URI") + ToUtf8(where.getURI()) + "\r";
                else if (where.type() == CGeneralName::kDirectoryName)
                    details += S("IDS_CV_CERT_DETAILS_DN") +
                               ToUtf8(where.getDirectoryName().toString(", ")) + "\r";
            }
        }
        Below(out, "IDS_CV_CERT_DETAILS_AIA", details);
    });
}

// Alternative names: the directory names and name-carrying other names as one name, the list
// of all, and the first e-mail address of the subject.
void AltNames(const CertHolder& holder, bool subject, Rows& rows) {
    // This check stays first: attribute certificates get no rows from here, and Cert() is asked
    // for only once they are ruled out.
    if (holder.IsAttributeCert()) return;
    const HxCrypt::IBaseCert& cert = holder.Cert();
    const HxCrypt::CGeneralNames* names = CertViewer_AltNames(cert, subject);
    // A null pointer means there are no alternative names to show, so no row is added at all.
    if (!names) return;
    std::string email;
    // Stops at the first e-mail address; later ones do not get a row of their own.
    for (const CGeneralName* name : *names) {
        if (name->type() == CGeneralName::kRFC822Name) {
            email = ToUtf8(name->getRFC822Name());
            break;
        }
    }
    // An empty text means that no name could be formed, and the row is left out. Otherwise the
    // text is fetched a second time with "\r" as separator, for the details.
    const std::string dn = ToUtf8(HxCrypt::getPartyAltNameText(cert, subject));
    if (!dn.empty())
        Add(rows,
            S(subject ? "IDS_CV_CERT_DETAILS_ALTSUBJECT_TARV" : "IDS_CV_CERT_DETAILS_ALTISSUER_TARV"),
            dn, ToUtf8(HxCrypt::getPartyAltNameText(cert, subject, "\r")));
    std::vector<std::string> list;
    if (CertViewer_AltNamesToCab(cert, subject, list)) {
        std::string details;
        for (const std::string& t : list)
            details += t + "\r\r";
        Below(rows, subject ? "IDS_CV_CERT_DETAILS_ALTSUBJECT" : "IDS_CV_CERT_DETAILS_ALTISSUER",
              details);
    }
    // The address is searched for on both sides but shown for the subject only. A subject can
    // therefore get up to three rows and an issuer up to two.
    if (subject && !email.empty()) Add(rows, S("IDS_CV_CERT_DETAILS_EMAIL"), email, email);
}

void SubjectAltNames(const CertHolder& holder, const CMemBlob&, Rows& rows) {
    AltNames(holder, true, rows);
}
void IssuerAltNames(const CertHolder& holder, const CMemBlob&, Rows& rows) {
    AltNames(holder, false, rows);
}

// The chain model is tested first when choosing the text. If the value is neither model, the row
// says "unknown" and keeps the bytes as hex in the details.
void ValidityModel(const CertHolder&, const CMemBlob& der, Rows& rows) {
    const HxCrypt::CValidityModel model(der);
    if (model.isChainModel() || model.isShellModel()) {
        const std::string text =
            S(model.isChainModel() ? "IDS_OID_ValidityModel_Chain" : "IDS_OID_ValidityModel_Shell");
        Add(rows, S("IDS_OID_ValidityModel"), text, text);
    } else {
        Add(rows, S("IDS_OID_ValidityModel"), S("IDS_UNKNOWN"), CertViewer_SpacedHex(der));
    }
}

// The address line is written in any case. With a location that is not a URI, it consists of the
// label alone, followed by the line about authentication.
void TimeStampServer(const CertHolder&, const CMemBlob& der, Rows& rows) {
    const HxCrypt::CTimeStamp ts(der);
    const CGeneralName where = ts.getLocation();
    const std::string address = where.type() == CGeneralName::kURI ? ToUtf8(where.getURI()) : "";
    Below(rows, "IDS_CV_CERT_DETAILS_TIMESTAMP",
          S("IDS_CV_CERT_DETAILS_URI") + address + "\r" +
              CertViewer_Replace(S("IDS_CV_CERT_DETAILS_TIMESTAMP_FMT"), "%AUTH%",
                                 S(ts.requiresAuth() ? "IDS_REQUIRED" : "IDS_NOT_REQUIRED")));
}

HxCrypt::COID Oid(const char* dotted) {
    return HxCrypt::COID::fromDotted(dotted);
}

} // namespace

// An extension gets its display function through this map, so a new function takes effect only
// once it has an entry here. The functions of the qualified-certificate and German extensions come
// from certdisplay, through the using directive. Each identifier appears once; keep it so, as two
// entries with the same key would compete.
ExtensionDisplayMap CertViewer_ExtensionMap() {
    using namespace certdisplay;
    return {
        {Oid("2.5.29.35"), AuthorityKeyId},
        {Oid("2.5.29.14"), SubjectKeyId},
        {Oid("2.5.29.15"), KeyUsage},
        {Oid("2.5.29.16"), UsagePeriod},
        {Oid("2.5.29.32"), Policies},
        {Oid("2.5.29.33"), PolicyMappings},
        {Oid("2.5.29.17"), SubjectAltNames},
        {Oid("2.5.29.18"), IssuerAltNames},
        {Oid("2.5.29.9"), SubjectDirAttributes},
        {Oid("2.5.29.19"), BasicConstraints},
        {Oid("2.5.29.30"), NameConstraints},
        {Oid("2.5.29.36"), PolicyConstraints},
        {Oid("2.5.29.37"), ExtKeyUsage},
        {Oid("2.5.29.31"), CrlPoints},
        {Oid("2.5.29.54"), InhibitAnyPolicy},
        {Oid("2.5.29.46"), NotImplemented<kFreshCrl>},
        {Oid("1.3.6.1.5.5.7.1.1"), InfoAccess},
        {Oid("1.3.6.1.5.5.7.1.11"), NotImplemented<kSia>},
        {Oid("1.3.6.1.5.5.7.48.1.5"), NameOnly<kNoCheck>},
        {Oid("1.3.6.1.5.5.7.1.3"), QCStatements},
        {Oid("0.2.262.1.10.12.0"), LiabilityFlag},
        {Oid("1.3.36.8.3.1"), CertGenDate},
        {Oid("1.3.36.8.3.2"), Procuration},
        {Oid("1.3.36.8.3.3"), Admission},
        {Oid("1.3.36.8.3.4"), MonetaryLimit},
        {Oid("1.3.36.8.3.5"), Majority},
        {Oid("1.3.36.8.3.8"), Restriction},
        {Oid("1.3.36.8.3.15"), AdditionalInfo},
        {Oid("1.3.6.1.4.1.8301.3.5"), ValidityModel},
        {Oid("1.2.840.113583.1.1.9.1"), TimeStampServer},
        {Oid("1.2.840.113583.1.1.9.2"), NameOnly<kArchive>},
        {Oid("2.16.840.1.113730.1.1"), HexBelow<kNsType>},
        {Oid("2.16.840.1.113730.1.12"), HexBelow<kNsServer>},
        {Oid("2.16.840.1.113730.1.13"), HexBelow<kNsComment>},
    };
}

// Kept apart from the extension map because the functions behind it read value sets, even where
// the identifier is the same.
ExtensionDisplayMap CertViewer_AttributeMap() {
    return certdisplay::AttributeMap();
}
