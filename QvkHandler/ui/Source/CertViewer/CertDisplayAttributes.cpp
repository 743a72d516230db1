// The display functions of the qualified-certificate and German extensions, and of the
// attributes of attribute certificates.
#include "CertDisplayRows.h"

#include <HxCrypt/Attributes/DirectoryAttributes.h>
#include <HxCrypt/Extensions/ISISMTTAdmissions.h>
#include <HxCrypt/Extensions/ISISMTTSyntaxes.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/QCStatements.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>

#include <HxCrypt/BER/Decoder.h>

#include <memory>
#include <optional>

namespace certrows {

// A limit's currency is either an alphabetic or a numeric code. The numeric one is printed as
// plain decimal without padding, so 8 becomes "8" and not "008". An unknown kind gives an empty
// string, and the callers then still show the amount, just without a currency.
std::string LimitCurrency(int32_t kind, const HxUtil::CText& code, int32_t number) {
    if (kind == HxCrypt::CQcEuLimitValue::kAlphabetic) return ToUtf8(code);
    if (kind == HxCrypt::CQcEuLimitValue::kNumeric) return std::to_string(number);
    return "";
}

} // namespace certrows

namespace {

using namespace certrows;
using HxUtil::CMemBlob;
using Rows = std::vector<ExtensionRow>;

// Amount and exponent fit the monetary text only when each has at most four bytes.
bool LimitFits(const HxCrypt::CQcEuLimitValue& limit) {
    // The test goes by length and not by value: an amount of 4294967295 encoded as 00 FF FF FF FF
    // has five bytes and fails. An empty blob passes.
    return limit.amount.Size() <= 4 && limit.exponent.Size() <= 4;
}

// Does not check the sizes itself: call it only after LimitFits has returned true for the same
// limit, as StatementText and LimitValueAttribute do.
std::string LimitValueText(const HxCrypt::CQcEuLimitValue& limit, const std::string& currency) {
    return CertViewer_MonetaryValueText(
        CertViewer_UnsignedFromBytes(limit.amount),
        static_cast<int32_t>(CertViewer_UnsignedFromBytes(limit.exponent)), currency);
}

// Builds one statement's line, which ends with "\r" on each return path so that QCStatements can
// simply append the results. Nothing is caught here: an exception from one of the value decoders
// ends the whole QCStatements text, not just this line.
std::string StatementText(HxCrypt::CTVPair& statement) {
    const std::string dotted = statement.getType().toDotted();
    std::string out = dotted;
    static const std::pair<const char*, const char*> kNames[] = {
        {"0.4.0.1862.1.1", "IDS_OID_QcCompliance"},
        {"0.4.0.1862.1.2", "IDS_OID_QcEuLimitValue"},
        {"0.4.0.1862.1.3", "IDS_OID_QcRetentionPeriod"},
        {"0.4.0.1862.1.4", "IDS_OID_QcSSCD"},
    };
    // The loop needs no break because the four identifiers differ, so at most one entry matches. A
    // statement that is not in the table keeps its dotted identifier as its name.
    for (const auto& [id, name] : kNames)
        if (dotted == id) out = S(name);
    // A statement may consist of its identifier alone. Then the line ends after the name, without
    // the colon; the same holds below when the value encodes to no bytes.
    if (!statement.getValue()) return out + "\r";
    const CMemBlob info = HxCrypt::EncodeToBlob(*statement.getValue());
    if (info.Size() == 0) return out + "\r";
    out += ": ";
    if (statement.getType().is(HxCrypt::OIDRow::kQcRetentionPeriod)) {
        // Only the value 1 takes the singular text, which has no number to fill in. 0 or 10 takes
        // the plural text, with the number put in place of %sNUM%.
        const int32_t years = HxCrypt::CRetentionPeriod(info).value();
        out += years == 1 ? S("IDS_DURATION_YEAR")
                          : CertViewer_Replace(S("IDS_DURATION_YEARS"), "%sNUM%",
                                               std::to_string(years));
    } else if (statement.getType().is(HxCrypt::OIDRow::kQcLimitValue)) {
        const HxCrypt::CQcEuLimitValue limit(info);
        const std::string currency =
            LimitCurrency(limit.currencyKind, limit.currencyCode, limit.currencyNumber);
        // This check has to come before the conversions to 32-bit numbers. A limit that is too
        // long is shown as the hex of the whole encoded value, so the reader still sees all of its
        // bytes.
        if (LimitFits(limit)) {
            const uint32_t amount = CertViewer_UnsignedFromBytes(limit.amount);
            const uint32_t exponent = CertViewer_UnsignedFromBytes(limit.exponent);
            out += LimitValueText(limit, currency) + "(" +
                   S("IDS_CV_CERT_DETAILS_MONETARY_AMOUNT") + std::to_string(amount) + ", " +
                   S("IDS_CV_CERT_DETAILS_MONETARY_EXPONENT") + std::to_string(exponent) + ", " +
                   S("IDS_CV_CERT_DETAILS_MONETARY_CURRENCY") + currency + ")";
        } else {
            out += CertViewer_SpacedHex(info);
        }
    } else {
        // Reached for any statement that has a value but is neither a retention period nor a limit
        // value, including the two other named ones.
        out += CertViewer_SpacedHex(info);
    }
    return out + "\r";
}

// Takes the first filled field in the order text, URL, identifier. With none of them the result is
// empty, and the callers still print their label in front of it.
std::string AuthorityText(const HxCrypt::CNamingAuthority& authority) {
    if (!HxUtil::IsEmpty(authority.text().text())) return ToUtf8(authority.text().text());
    if (!HxUtil::IsEmpty(authority.url())) return ToUtf8(authority.url());
    return authority.id().empty() ? "" : authority.id().toDotted();
}

} // namespace

// Gives one "\r"-ended line per field. The items line is written even when the list is empty,
// while the other lines appear only when their field is present.
std::string CertViewer_ProfessionInfoText(const HxCrypt::CProfessionInfo& info) {
    std::string items;
    for (const HxCrypt::CDirectoryString* item : info.professionItems())
        items += (items.empty() ? "" : ", ") + ToUtf8(item->text());
    std::string out = S("IDS_CV_CERT_DETAILS_ITEMS") + items + "\r";
    if (!info.professionOIDs().empty()) {
        std::string oids;
        for (const HxCrypt::COIDCodec* oid : info.professionOIDs())
            oids += (oids.empty() ? "" : ", ") + oid->toDotted();
        out += S("IDS_CV_CERT_DETAILS_OIDS") + oids + "\r";
    }
    if (info.registrationNumber())
        out += S("IDS_CV_CERT_DETAILS_REGISTRATION_NUMBER") + ToUtf8(*info.registrationNumber()) +
               "\r";
    // The additional information is not decoded here, so its bytes are shown as hex.
    if (info.addProfessionInfo())
        out += S("IDS_CV_CERT_DETAILS_ADDITIONAL_INFO") +
               CertViewer_SpacedHex(*info.addProfessionInfo()) + "\r";
    if (info.namingAuthority())
        out += S("IDS_CV_CERT_DETAILS_NAMING_AUTHORITY") + AuthorityText(*info.namingAuthority()) +
               "\r";
    return out;
}

// The authorities written here belong to this single entry and are indented by four spaces. The
// authority of the whole extension is written by ShowAdmission, without indentation.
std::string CertViewer_AdmissionsText(const HxCrypt::CAdmissions& entry) {
    std::string out;
    for (const HxCrypt::CProfessionInfo* info : entry.professionInfos())
        out += CertViewer_ProfessionInfoText(*info);
    if (entry.admissionAuthority()) {
        std::string name;
        CertViewer_GeneralNameText(*entry.admissionAuthority(), name);
        out += "    " + S("IDS_CV_CERT_DETAILS_ADMISSION_AUTHORITY") + name + "\r";
    }
    if (entry.namingAuthority())
        out += "    " + S("IDS_CV_CERT_DETAILS_NAMING_AUTHORITY") +
               AuthorityText(*entry.namingAuthority()) + "\r";
    return out;
}

// Appends to `out` and decides on the separator by whether `out` is empty, so the caller can pass
// the same string for several entries. Entries with the items A, B and then C give "A, B, C".
// Start with an empty string, or the first item gets a separator too.
void CertViewer_JoinProfessionItems(const HxCrypt::CAdmissions& entry, std::string& out,
                                    const std::string& separator) {
    for (const HxCrypt::CProfessionInfo* info : entry.professionInfos())
        for (const HxCrypt::CDirectoryString* item : info->professionItems())
            out += (out.empty() ? "" : separator) + ToUtf8(item->text());
}

namespace certdisplay {

// The decoding happens inside the lambda so that its exceptions arise within WithFallback. The
// lambda adds its row to `out`, the list it is handed, and not to `rows`; all statements go into
// one row.
void QCStatements(const CertHolder&, const CMemBlob& der, Rows& rows) {
    WithFallback(rows, "IDS_OID_QCStatements", der, [&](Rows& out) {
        HxCrypt::CQCStatements statements(der);
        std::string details;
        for (HxCrypt::CTVPair* statement : statements)
            details += StatementText(*statement);
        Below(out, "IDS_OID_QCStatements", details);
    });
}

namespace {

// The rows of each decoded value; the extension entries below decode its DER, the attribute
// entries take it from the attribute's value set.
void ShowSubjectDirAttributes(const HxCrypt::CSubjectDirAttributesExtension& sda, Rows& rows) {
    // The attribute list is first flattened into pairs of type and text, then written as one
    // "name: text" line per pair. An empty list still adds the row, with empty details.
    std::vector<std::pair<HxCrypt::COID, HxUtil::CText>> attrs;
    sda.getAttributes().getAttributeList(attrs);
    std::string details;
    for (const auto& [type, text] : attrs)
        details += CertViewer_AttributeTypeName(type) + ": " + ToUtf8(text) + "\r";
    Below(rows, "IDS_CV_CERT_DETAILS_SUBJDIRATTRS", details);
}

// Finds out whom the holder signs for: a third person comes first, then the serial number of a
// referenced certificate. The short value holds only that sentence, while the details add the kind
// of substitution and the country.
void ShowProcuration(const HxCrypt::CProcurationExtension& p, Rows& rows) {
    const std::string unsupported = S("IDS_CV_CERT_DETAILS_UNSUPPORTED_NAME");
    // Starts with the "unsupported" text so that it remains if there is neither a person nor a
    // certificate reference, or if CertViewer_GeneralNameText leaves the string as it is.
    std::string signingFor = unsupported;
    if (p.thirdPerson())
        CertViewer_GeneralNameText(*p.thirdPerson(), signingFor);
    else if (p.certRef())
        signingFor = S("IDS_CV_CERT_DETAILS_SERIAL") + " = " +
                     CertViewer_SpacedHex(p.certRef()->getSerialNumber());
    const std::string value =
        CertViewer_Replace(S("IDS_CV_CERT_DETAILS_SIGNING_FOR"), "%SIGNINGFOR%", signingFor);
    std::string details = value;
    // Recognises the unsupported case by comparing texts, so signingFor must not be altered before
    // this point. The details then show the encoded name as hex, or start out empty when there is
    // no third person; the value keeps the sentence either way.
    if (signingFor == unsupported)
        details = p.thirdPerson() ? S("IDS_CV_CERT_DETAILS_NAME_DATA") + "\r" +
                                        CertViewer_SpacedHex(HxCrypt::EncodeToBlob(*p.thirdPerson()))
                                  : "";
    // The optional lines put their "\r" in front, because the text before them does not end with
    // one.
    if (p.typeOfSubstitution())
        details += "\r" + S("IDS_CV_CERT_DETAILS_SUBSTITUTION_TYPE") +
                   ToUtf8(p.typeOfSubstitution()->text());
    if (p.country()) details += "\r" + S("IDS_CV_CERT_DETAILS_COUNTRY") + ToUtf8(*p.country());
    Add(rows, S("IDS_OID_Procuration"), value, details);
}

// The value is a single list of the profession items of all entries, and the details hold the full
// text, led by the authority that applies to the whole extension.
void ShowAdmission(const HxCrypt::CAdmissionExtension& admission, Rows& rows) {
    std::string value, details;
    for (const HxCrypt::CAdmissions* entry : admission.contentsOfAdmissions())
        CertViewer_JoinProfessionItems(*entry, value, ", ");
    if (admission.admissionAuthority()) {
        std::string name;
        CertViewer_GeneralNameText(*admission.admissionAuthority(), name);
        details += S("IDS_CV_CERT_DETAILS_ADMISSION_AUTHORITY") + name + "\r";
    }
    // CertViewer_AdmissionsText already ends its lines with "\r", so the extra one leaves an empty
    // line after each entry.
    for (const HxCrypt::CAdmissions* entry : admission.contentsOfAdmissions())
        details += CertViewer_AdmissionsText(*entry) + "\r";
    Add(rows, S("IDS_OID_Admission"), value, details);
}

// The details repeat the value as their first line and then add the text made from the amount,
// exponent and currency as they were decoded.
void ShowMonetaryLimit(const HxCrypt::CMonetaryLimitExtension& limit, Rows& rows) {
    const std::string currency = ToUtf8(limit.currency());
    const std::string text = CertViewer_MonetaryValueText(limit.amount(), limit.exponent(), currency);
    Add(rows, S("IDS_OID_MonetaryLimit"), text,
        text + "\r" + CertViewer_MonetaryDetailText(limit.amount(), limit.exponent(), currency));
}

// Shows the first form that is present: a minimum age, a date of birth, or else the statement
// about full age in a country. An absent full-age flag counts as true, so a declaration with just
// the country DE gives the majority text with "DE" for %COUNTRY%. Without a country the
// placeholder is replaced by nothing.
void ShowMajority(const HxCrypt::CDeclarationOfMajorityExtension& m, Rows& rows) {
    std::string text;
    if (m.notYoungerThan())
        text = S("IDS_CV_CERT_DETAILS_NOT_YOUNGER") + std::to_string(*m.notYoungerThan());
    else if (m.dateOfBirth())
        text = S("IDS_CV_CERT_DETAILS_DOB") + CertViewer_DateText(&*m.dateOfBirth());
    else
        text = CertViewer_Replace(S(m.fullAge().value_or(true) ? "IDS_CV_CERT_DETAILS_MAJORITY"
                                                               : "IDS_CV_CERT_DETAILS_NOT_MAJORITY"),
                                  "%COUNTRY%", m.country() ? ToUtf8(*m.country()) : "");
    Add(rows, S("IDS_OID_DeclarationOfMajority"), text, text);
}

void ShowText(const char* name, const HxUtil::CText& value, Rows& rows) {
    const std::string text = ToUtf8(value);
    Add(rows, S(name), text, text);
}

// These keys are named arrays because a string literal cannot be a template argument, and the
// templates below take the key as `const char* Name`.
constexpr char kSda[] = "IDS_OID_SubjectDirAttributes";
constexpr char kProcuration[] = "IDS_OID_Procuration";
constexpr char kAdmission[] = "IDS_OID_Admission";
constexpr char kMonetary[] = "IDS_OID_MonetaryLimit";
constexpr char kMajority[] = "IDS_OID_DeclarationOfMajority";
constexpr char kRestriction[] = "IDS_OID_Restriction";
constexpr char kAdditional[] = "IDS_OID_AdditionalInfo";

// Fixes the key at compile time, which gives ShowText the two-parameter form in which EachValue
// calls its Show argument.
template <const char* Name> void ShowNamedText(const HxCrypt::CDirectoryString& v, Rows& rows) {
    ShowText(Name, v.text(), rows);
}

} // namespace

void SubjectDirAttributes(const CertHolder&, const CMemBlob& der, Rows& rows) {
    WithFallback(rows, "IDS_CV_CERT_DETAILS_SUBJDIRATTRS", der, [&](Rows& out) {
        ShowSubjectDirAttributes(HxCrypt::CSubjectDirAttributesExtension(der), out);
    });
}

// Decodes without WithFallback, so an exception from the decoder goes to the caller. The row is
// added last, so none has been added by then.
void CertGenDate(const CertHolder&, const CMemBlob& der, Rows& rows) {
    const HxCrypt::DateOfCertGen date(der);
    const std::string text = CertViewer_DateText(&date);
    Add(rows, S("IDS_OID_CertGenDate"), text, text);
}

// Has no WithFallback either. The temporary extension object lives until ShowProcuration returns,
// so the pointers taken from it there stay valid.
void Procuration(const CertHolder&, const CMemBlob& der, Rows& rows) {
    ShowProcuration(HxCrypt::CProcurationExtension(der), rows);
}

void Admission(const CertHolder&, const CMemBlob& der, Rows& rows) {
    ShowAdmission(HxCrypt::CAdmissionExtension(der), rows);
}

void MonetaryLimit(const CertHolder&, const CMemBlob& der, Rows& rows) {
    WithFallback(rows, kMonetary, der, [&](Rows& out) {
        ShowMonetaryLimit(HxCrypt::CMonetaryLimitExtension(der), out);
    });
}

void Majority(const CertHolder&, const CMemBlob& der, Rows& rows) {
    WithFallback(rows, kMajority, der, [&](Rows& out) {
        ShowMajority(HxCrypt::CDeclarationOfMajorityExtension(der), out);
    });
}

// The text is taken from a temporary that lasts until ShowText returns. Splitting this into two
// statements would need a named extension object if text() returns a reference.
void Restriction(const CertHolder&, const CMemBlob& der, Rows& rows) {
    WithFallback(rows, kRestriction, der, [&](Rows& out) {
        ShowText(kRestriction, HxCrypt::CRestrictionExtension(der).text(), out);
    });
}

void AdditionalInfo(const CertHolder&, const CMemBlob& der, Rows& rows) {
    WithFallback(rows, kAdditional, der, [&](Rows& out) {
        ShowText(kAdditional, HxCrypt::CAdditionalInfoExtension(der).text(), out);
    });
}

void LiabilityFlag(const CertHolder&, const CMemBlob& der, Rows& rows) {
    WithFallback(rows, "IDS_OID_LiabilityLimit", der, [&](Rows& out) {
        const std::string text =
            S(HxCrypt::LiabilityLimitationFlag(der).value() ? "IDS_Yes" : "IDS_No");
        Add(out, S("IDS_OID_LiabilityLimit"), text, text);
    });
}

namespace {

// An attribute's value set read by its attribute class; a set that cannot be read, or that
// holds no value, gives one error row named after the attribute.
template <class Attr, const char* Name>
bool ReadAttribute(const CMemBlob& der, Rows& rows, std::optional<Attr>& attr) {
    // Only the reading is covered by this try block. The callers run Show after it, so an
    // exception thrown while showing a value is not turned into an error row here.
    try {
        attr.emplace(der);
        // Compiles the check only for attribute classes that have size(). The exception for an
        // empty set goes straight to the catch below, which gives it the same error row as a set
        // that cannot be read. `attr` is filled in that case, so callers must go by the return
        // value.
        if constexpr (requires { attr->size(); })
            if (attr->size() == 0) throw HxUtil::SimpleException(BER::kDecodeError, "CertTexts", __LINE__);
        return true;
    } catch (...) {
        ErrorRow(rows, Name, der);
        return false;
    }
}

// A single-valued attribute: its one value shown as the extension shows it.
template <class Attr, const char* Name, auto Show>
void SingleValue(const CertHolder&, const CMemBlob& der, Rows& rows) {
    std::optional<Attr> attr;
    if (ReadAttribute<Attr, Name>(der, rows, attr)) Show(attr->getValue(), rows);
}

// A multi-valued attribute: each value in the set's order.
template <class Attr, const char* Name, auto Show>
void EachValue(const CertHolder&, const CMemBlob& der, Rows& rows) {
    std::optional<Attr> attr;
    if (!ReadAttribute<Attr, Name>(der, rows, attr)) return;
    // begin() and end() hand over iterator objects that the unique_ptrs delete. `attr` has to
    // outlive them, which its earlier declaration ensures.
    std::unique_ptr<HxUtil::IIterator<const typename Attr::Element>> it(attr->begin()), end(attr->end());
    for (; !it->Equals(end.get()); it->Next())
        Show(it->Get(), rows);
}

// Shows the same limit structure as StatementText does, but as a row of its own. When LimitFits
// fails, it writes amount and exponent as separate hex lines instead of the hex of the whole
// value.
void LimitValueAttribute(const CertHolder&, const CMemBlob& der, Rows& rows) {
    WithFallback(rows, "IDS_OID_ETSIQcsLimitValue", der, [&](Rows& out) {
        // `limit` is an object and not a reference, so it stays usable after the temporary
        // attribute is gone.
        const HxCrypt::CQcEuLimitValue limit = HxCrypt::CQcEuLimitValueAttr(der).getValue();
        const std::string currency =
            LimitCurrency(limit.currencyKind, limit.currencyCode, limit.currencyNumber);
        if (LimitFits(limit)) {
            const std::string text = LimitValueText(limit, currency);
            Add(out, S("IDS_OID_ETSIQcsLimitValue"), text,
                text + "\r" +
                    CertViewer_MonetaryDetailText(CertViewer_UnsignedFromBytes(limit.amount),
                                                  CertViewer_UnsignedFromBytes(limit.exponent),
                                                  currency));
        } else {
            Below(out, "IDS_OID_ETSIQcsLimitValue",
                  S("IDS_CV_CERT_DETAILS_MONETARY_AMOUNT") + CertViewer_SpacedHex(limit.amount) +
                      "\r" + S("IDS_CV_CERT_DETAILS_MONETARY_EXPONENT") +
                      CertViewer_SpacedHex(limit.exponent) + "\r" +
                      S("IDS_CV_CERT_DETAILS_MONETARY_CURRENCY") + currency + "\r");
        }
    });
}

HxCrypt::COID Oid(const char* dotted) {
    return HxCrypt::COID::fromDotted(dotted);
}

} // namespace

// The functions here expect an attribute's value set. Several identifiers, such as 1.3.36.8.3.2,
// also occur in the extension map, where the function decodes the bare extension, so entries
// cannot be swapped between the maps. The choice between SingleValue and EachValue settles whether
// one value or every value of the set is shown.
ExtensionDisplayMap AttributeMap() {
    return {
        {Oid("0.4.0.1862.1.2"), LimitValueAttribute},
        {Oid("2.5.29.9"), SingleValue<HxCrypt::CSubjectDirAttributesAttr, kSda, ShowSubjectDirAttributes>},
        {Oid("1.3.36.8.3.2"), EachValue<HxCrypt::CProcurationAttr, kProcuration, ShowProcuration>},
        {Oid("1.3.36.8.3.3"), SingleValue<HxCrypt::CAdmissionsAttr, kAdmission, ShowAdmission>},
        {Oid("1.3.36.8.3.4"), SingleValue<HxCrypt::CMonetaryLimitAttr, kMonetary, ShowMonetaryLimit>},
        {Oid("1.3.36.8.3.5"), SingleValue<HxCrypt::CDeclarationOfMajorityAttr, kMajority, ShowMajority>},
        {Oid("1.3.36.8.3.8"), EachValue<HxCrypt::CRestrictionAttr, kRestriction, ShowNamedText<kRestriction>>},
        {Oid("1.3.36.8.3.15"), EachValue<HxCrypt::CAdditionalInfoAttr, kAdditional, ShowNamedText<kAdditional>>},
    };
}

} // namespace certdisplay
