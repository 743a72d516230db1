// The texts the certificate viewer shows about a certificate: dates, trouble flags, usages,
// names, monetary values, and one display function per extension or attribute it understands,
// which turns the value into rows of the details list.  Texts are UTF-8; names of the
// plug-in's string table are looked up when a text is composed.  Nothing here keeps state.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace HxCrypt {
class CAdmissions;
class CProfessionInfo;
} // namespace HxCrypt

namespace HxPKI {
class ICertChain;
class IChainLink;
} // namespace HxPKI

// One certificate of a chain link: an attribute certificate when the link's kind is "AC",
// a public-key certificate otherwise.
class CertHolder {
public:
    CertHolder(const std::string& kind, const HxUtil::IConstMem& der);
    explicit CertHolder(const HxPKI::IChainLink& link);
    explicit CertHolder(const HxCrypt::CCert& cert);
    bool IsAttributeCert() const { return attr_ != nullptr; }
    const HxCrypt::IBaseCert& Cert() const;
    // Null for the other kind.
    const HxCrypt::CCert* PublicKeyCert() const { return cert_.get(); }
    const HxCrypt::CAttrCert* AttributeCert() const { return attr_.get(); }

private:
    std::shared_ptr<HxCrypt::CCert> cert_;
    std::shared_ptr<HxCrypt::CAttrCert> attr_;
};

// One row of the details list: name, one-line value, and the full text under the list.
struct ExtensionRow {
    std::string name, value, details;
};

using ExtensionDisplayFn = void (*)(const CertHolder&, const HxUtil::CMemBlob&,
                                    std::vector<ExtensionRow>&);
using ExtensionDisplayMap = std::map<HxCrypt::COID, ExtensionDisplayFn>;

// The display functions of a public-key certificate's extensions and of an attribute
// certificate's attributes, by identifier.
ExtensionDisplayMap CertViewer_ExtensionMap();
ExtensionDisplayMap CertViewer_AttributeMap();

// The display name of a digest, signature or key algorithm; the dotted identifier of others.
std::string GetAlgorithmDisplayName(const HxCrypt::COID& algorithm);
// The issuer's common name, " - " and the serial number in spaced hexadecimal.
std::string GetAttrCertLabel(const HxCrypt::CAttrCert& cert);
// The plug-in's string of that name.
std::string CertViewer_String(const char* name);
// Two upper-case hexadecimal digits per byte, with one blank between bytes or none.  A text
// shows at most the first kCertViewerHexBytes bytes, then kCertViewerHexCut: a value of
// megabytes is no text a list or a field can show, and would hold its size several times over.
constexpr uint32_t kCertViewerHexBytes = 256u << 10;
constexpr char kCertViewerHexCut[] = " \u2026";
std::string CertViewer_SpacedHex(const HxUtil::IConstMem& bytes);
std::string CertViewer_PlainHex(const HxUtil::IConstMem& bytes);
// Every occurrence of token replaced by value.
std::string CertViewer_Replace(std::string text, const std::string& token, const std::string& value);

// "YYYY/MM/DD HH:MM:SS +HH:MM", or the unknown text for no time or no host date.
std::string CertViewer_DateText(const HxUtil::CTime* time);
// The host's date text with both separators of the day made '/': positions 4 and 7 of a text
// longer than 11 bytes.
std::string CertViewer_SlashDate(std::string hostText);
std::string CertViewer_TroubleFlagsText(uint32_t flags);
// The problems the viewer's status names for the selected certificate: the trouble text of its
// chain's flags (or of its own, when it has any), then revoked and not trusted (its chain has
// no trust anchor); IDS_CV_CTF_NoErrors when there is none.  problems tells whether any is named.
std::string CertViewer_ProblemsText(uint32_t chainTrouble, uint32_t linkTrouble, bool revoked,
                                    bool untrusted, bool& problems);
std::string CertViewer_KeyUsageText(const CertHolder& cert, const std::string& separator);
std::string CertViewer_KeyUsageText(const HxCrypt::CCert& cert, const std::string& separator);
std::string CertViewer_ExtKeyUsageText(const CertHolder& cert, const std::string& separator);
std::string CertViewer_ExtKeyUsageText(const HxCrypt::CCert& cert, const std::string& separator);
std::string CertViewer_AttributeTypeName(const HxCrypt::COID& type);
void CertViewer_GeneralNameText(const HxCrypt::CGeneralName& name, std::string& out);
template <class Range> void CertViewer_GeneralNamesText(const Range& names, std::string& out);
void CertViewer_GeneralNameEntry(const HxCrypt::CGeneralName& name, std::string& out);
// The subject's (or issuer's) alternative names; null without the extension.
const HxCrypt::CGeneralNames* CertViewer_AltNames(const HxCrypt::IBaseCert& cert, bool subject);
// One text per alternative name of the issuer (subject false) or subject; true when any.
bool CertViewer_AltNamesToCab(const HxCrypt::IBaseCert& cert, bool subject,
                              std::vector<std::string>& list);
// amount x 10^exponent with two decimals, a blank and the currency; a value that is not
// finite or does not fit the text's buffer raises.
std::string CertViewer_MonetaryValueText(double amount, int32_t exponent,
                                         const std::string& currency);
std::string CertViewer_MonetaryDetailText(int64_t amount, int64_t exponent,
                                          const std::string& currency);
// The admission texts: one profession info, one admissions entry, and every profession item
// of an entry appended with the separator.
std::string CertViewer_ProfessionInfoText(const HxCrypt::CProfessionInfo& info);
std::string CertViewer_AdmissionsText(const HxCrypt::CAdmissions& entry);
void CertViewer_JoinProfessionItems(const HxCrypt::CAdmissions& entry, std::string& out,
                                    const std::string& separator);
uint32_t CertViewer_UnsignedFromBytes(const HxUtil::IConstMem& bytes);
// Whether one of the values under "0", "1", ... of the list cabinet equals the text.
bool CertViewer_ListCabinetContains(const HxUtil::CCab& list, const std::string& text);
// The user notice and CPS address of the link's valid policies; true when either is set.
bool CertViewer_FindPolicyNoticeAndUrl(HxPKI::ICertChain* chain, HxPKI::IChainLink* link,
                                       std::string& notice, std::string& address);
// The address as an address text: dotted IPv4, or IPv6 groups; with a mask half when the
// bytes are an address and a mask.
std::pair<std::string, std::string> CertViewer_IPAddressText(const HxUtil::IConstMem& bytes);

template <class Range> void CertViewer_GeneralNamesText(const Range& names, std::string& out) {
    for (const HxCrypt::CGeneralName* name : names)
        CertViewer_GeneralNameEntry(*name, out);
}
