#include "QvkHandler/PropertyPages.h"

#include "CHxText.h"
#include "CUtil.h"
#include "CWyViews.h"
#include "Jq_TimeDate.h"
#include "UiTexts.h"

#include <RizOre/SigDict/SigVerSessionQueries.h>

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/Algorithms/OIDRows.h>

namespace QvkHandler {

namespace {

using uitext::Str;

const char kHead[] =
    "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";

std::string Open(bool rightToLeft) {
    return std::string(rightToLeft ? "<html dir=RTL>" : "<html>") + kHead;
}

std::string DateText(const HxUtil::CTime* time) {
    if (!time || !time->Date()) return CSign_FormatDate(nullptr);
    const TarvDateRec record = time->Date()->GetRecord();
    return CSign_FormatDate(&record);
}

// A party's name and organisation line: without a name the organisation takes its place,
// without either the name is "IDS_UNKNOWN".
std::pair<std::string, std::string> Party(const HxCrypt::CCert& cert, bool subject) {
    std::string name = ToUtf8(HxCrypt::getPartyPersonName(cert, subject));
    std::string org = ToUtf8(HxCrypt::getPartyOrgName(cert, subject));
    if (name.empty()) {
        if (org.empty()) {
            name = Str("IDS_UNKNOWN");
        } else {
            name = org;
            org.clear();
        }
    }
    return {name, org};
}

std::string Row(const std::string& label, const std::string& value) {
    return "<tr> <td align=right valign=middle><b>" + label +
           "</b></td> <td align=left valign=middle>" + value + "</td> </tr>";
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += Str("IDS_KeyUsage_separator");
        out += p;
    }
    return out;
}

} // namespace

std::string EscapeHTML(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ReplacePlaceholders(const std::string& fragment, const Placeholders& values) {
    std::string out;
    out.reserve(fragment.size());
    size_t at = 0;
    while (at < fragment.size()) {
        const Placeholders::value_type* hit = nullptr;
        if (fragment[at] == '%')
            for (const auto& entry : values)
                if (fragment.compare(at, entry.first.size(), entry.first) == 0) {
                    hit = &entry;
                    break;
                }
        if (hit) {
            out += hit->second;
            at += hit->first.size();
        } else {
            out += fragment[at++];
        }
    }
    return out;
}

std::string WrapPage(const std::string& body, bool rightToLeft) {
    return Open(rightToLeft) + "<body>" + body + "</body></html>";
}

std::string UsageText(const HxCrypt::CCert& cert) {
    static const struct {
        int bit;
        const char* name;
    } kBits[] = {{0, "IDS_KeyUsage_digitalSignature"}, {1, "IDS_KeyUsage_nonRepudiation"},
                 {2, "IDS_KeyUsage_keyEncipherment"},  {3, "IDS_KeyUsage_dataEncipherment"},
                 {4, "IDS_KeyUsage_keyAgreement"},     {5, "IDS_KeyUsage_keyCertSign"},
                 {6, "IDS_KeyUsage_cRLSign"},          {7, "IDS_KeyUsage_encipherOnly"},
                 {8, "IDS_KeyUsage_decipherOnly"}};
    static const struct {
        uint32_t row;
        const char* name;
    } kPurposes[] = {{HxCrypt::OIDRow::kIdKpServerAuth, "IDS_ExtKeyUsage_ServerAuth"},
                     {HxCrypt::OIDRow::kIdKpClientAuth, "IDS_ExtKeyUsage_ClientAuth"},
                     {HxCrypt::OIDRow::kIdKpCodeSigning, "IDS_ExtKeyUsage_CodeSigning"},
                     {HxCrypt::OIDRow::kIdKpEmailProtection, "IDS_ExtKeyUsage_EmailProtection"},
                     {HxCrypt::OIDRow::kIdKpTimeStamping, "IDS_ExtKeyUsage_TimeStamp"},
                     {HxCrypt::OIDRow::kIdKpOCSPSigning, "IDS_ExtKeyUsage_OCSP"}};
    std::vector<std::string> usages, purposes;
    if (const auto* bits = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert))
        for (const auto& b : kBits)
            if (bits->isSet(b.bit)) usages.push_back(Str(b.name));
    if (const auto* eku = HxCrypt::getCertExtension<HxCrypt::CExtendedKeyUsage>(cert))
        for (const auto& p : kPurposes)
            if (eku->contains(HxCrypt::COID(p.row))) purposes.push_back(Str(p.name));
    if (usages.empty()) return Str("IDS_KeyUsage_none");
    if (purposes.empty()) return Joined(usages);
    return Joined(usages) + Str("IDS_KeyUsage_separator") + Joined(purposes);
}

std::string CredentialPage(const HxCrypt::CCert& cert, bool rightToLeft, const HxUtil::CTime& now) {
    const auto [subject, subjectOrg] = Party(cert, true);
    const auto [issuer, issuerOrg] = Party(cert, false);
    std::string page = Open(rightToLeft) + "<center> <table> <tbody>";
    page += "<tr> <td></td> <td align=left valign=middle><b>%SUBJECTNAME%</b></td></tr>";
    if (!subjectOrg.empty())
        page += "<tr> <td></td> <td align=left valign=middle><b>%SUBJECTORG%</b></td></tr>";
    page += Row("%ISSUERNAMELABEL%", "%ISSUERNAME%");
    if (!issuerOrg.empty()) page += "<tr> <td></td> <td align=left valign=middle>%ISSUERORG%</td> </tr>";
    page += Row("%VALIDFROMLABEL%", "%VALIDFROM%");
    page += Row("%VALIDTOLABEL%", "%VALIDTO%");
    if (const auto* period = HxCrypt::getCertExtension<HxCrypt::CPrivateKeyUsagePeriod>(cert)) {
        if (period->notBefore() && now < *period->notBefore())
            page += Row(Str("IDS_CERT_PKU_ValidStart"), DateText(period->notBefore()));
        if (period->notAfter() && *period->notAfter() < now)
            page += Row(Str("IDS_CERT_PKU_ValidEnd"), DateText(period->notAfter()));
    }
    page += Row("%USAGELABEL%", "%USAGE%");
    page += "</tbody> </table> </center> </html>";
    const HxUtil::CTime from = cert.getNotBefore(), to = cert.getNotAfter();
    return ReplacePlaceholders(page, {{"%SUBJECTNAME%", EscapeHTML(subject)},
                                      {"%SUBJECTORG%", EscapeHTML(subjectOrg)},
                                      {"%ISSUERNAMELABEL%", Str("IDS_CERT_Issuer")},
                                      {"%ISSUERNAME%", EscapeHTML(issuer)},
                                      {"%ISSUERORG%", EscapeHTML(issuerOrg)},
                                      {"%VALIDFROMLABEL%", Str("IDS_CERT_ValidityStart")},
                                      {"%VALIDFROM%", DateText(&from)},
                                      {"%VALIDTOLABEL%", Str("IDS_CERT_ValidityEnd")},
                                      {"%VALIDTO%", DateText(&to)},
                                      {"%USAGELABEL%", Str("IDS_CERT_Usages")},
                                      {"%USAGE%", EscapeHTML(UsageText(cert))}});
}

std::string VersionText(PKCS11::IModule::Version version) {
    return std::to_string(version.first) + "." + std::to_string(version.second);
}

std::string ModulePageBody(PKCS11::IModule& module) {
    std::string body = "<center> <table> <tbody>";
    for (const char* name : {"MANUFACTURER_ID", "LIB_DESCRIPTION", "LIB_VERSION", "CRYPTOKI_VERSION",
                             "LIB_PATH"})
        body += Row(std::string("%") + name + "_LABEL%:", std::string("%") + name + "%");
    body += "</tbody> </table> </center>";
    return ReplacePlaceholders(
        body, {{"%MANUFACTURER_ID_LABEL%", Str("IDS_SC_P11Module_ManufacturerID")},
               {"%LIB_DESCRIPTION_LABEL%", Str("IDS_SC_P11Module_Description")},
               {"%LIB_VERSION_LABEL%", Str("IDS_SC_P11Module_LibVersion")},
               {"%CRYPTOKI_VERSION_LABEL%", Str("IDS_SC_P11Module_CryptokiVersion")},
               {"%LIB_PATH_LABEL%", Str("IDS_SC_P11Module_Path")},
               {"%MANUFACTURER_ID%", EscapeHTML(ToUtf8(module.GetManufacturerID()))},
               {"%LIB_DESCRIPTION%", EscapeHTML(ToUtf8(module.GetLibraryDescription()))},
               {"%LIB_VERSION%", VersionText(module.GetLibraryVersion())},
               {"%CRYPTOKI_VERSION%", VersionText(module.GetCryptokiVersion())},
               {"%LIB_PATH%", EscapeHTML(ToUtf8(module.GetPath()))}});
}

std::string TokenPageBody(PKCS11::IToken& token) {
    std::string body = "<center> <table> <tbody>";
    for (const char* name : {"TOKEN_LABEL", "MANUFACTURER_ID", "MODEL", "SERIAL_NUMBER"})
        body += Row(std::string("%") + name + "_LABEL%:", std::string("%") + name + "%");
    body += "</tbody> </table> </center>";
    return ReplacePlaceholders(
        body, {{"%TOKEN_LABEL_LABEL%", Str("IDS_SC_TokenMCLV_Label")},
               {"%MANUFACTURER_ID_LABEL%", Str("IDS_SC_P11Module_ManufacturerID")},
               {"%MODEL_LABEL%", Str("IDS_SC_TokenMCLV_Model")},
               {"%SERIAL_NUMBER_LABEL%", Str("IDS_SC_TokenMCLV_SerialNumber")},
               {"%TOKEN_LABEL%", EscapeHTML(ToUtf8(token.GetLabel()))},
               {"%MANUFACTURER_ID%", EscapeHTML(ToUtf8(token.GetManufacturerID()))},
               {"%MODEL%", EscapeHTML(ToUtf8(token.GetModel()))},
               {"%SERIAL_NUMBER%", EscapeHTML(ToUtf8(token.GetSerialNumber()))}});
}

void SetPage(CWyHTMLView& view, const std::string& page) {
    view.setPageUTF8(page);
}

SCCredPropHandler::SCCredPropHandler(const HxPKI::Credential& id, CQvkHandlerEngineImpl& engine,
                                     CWyBaseView& detailPane)
    : view_(std::make_unique<CWyHTMLView>()), id_(id), engine_(engine) {
    view_->attachHandle(CWyHTMLView::create(detailPane.getHandle(), 0));
    page_ = CredentialPage(id_.GetCertificate(), IsRightToLeftUI(), HxUtil::CTime());
    SetPage(*view_, page_);
}

SCCredPropHandler::~SCCredPropHandler() = default;

} // namespace QvkHandler
