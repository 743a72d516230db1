// What the display functions share: the row helpers and the decoding fallback.
#pragma once
#include "QvkHandler/CertTexts.h"

#include "UiTexts.h"

#include <HxUtil/Text.h>

#include <string>
#include <vector>

namespace certrows {

inline std::string S(const char* name) {
    return CertViewer_String(name);
}
inline void Add(std::vector<ExtensionRow>& rows, const std::string& name, const std::string& value,
                const std::string& details) {
    rows.push_back({name, value, details});
}
// One row with the see-below value.
inline void Below(std::vector<ExtensionRow>& rows, const char* name, const std::string& details) {
    Add(rows, S(name), S("IDS_CV_CERT_DETAILS_SEEBELOW"), details);
}
// The error row: the name, the error text and the whole value in hexadecimal.
inline void ErrorRow(std::vector<ExtensionRow>& rows, const char* name,
                     const HxUtil::IConstMem& der) {
    Add(rows, S(name), S("IDS_CV_CERT_DETAILS_ERROR"), CertViewer_SpacedHex(der));
}

// Runs fill; when it fails, the rows it made are dropped for the error row.
template <class F>
void WithFallback(std::vector<ExtensionRow>& rows, const char* name, const HxUtil::IConstMem& der,
                  F&& fill) {
    std::vector<ExtensionRow> made;
    try {
        fill(made);
    } catch (...) {
        made.clear();
        ErrorRow(made, name, der);
    }
    rows.insert(rows.end(), made.begin(), made.end());
}

// The currency of a limit value: its code, or its number in decimal.
std::string LimitCurrency(int32_t kind, const HxUtil::CText& code, int32_t number);

} // namespace certrows

// The display functions of the German and qualified-certificate extensions and of the
// attribute certificates' attributes (CertDisplayAttributes.cpp).
namespace certdisplay {
void QCStatements(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
void SubjectDirAttributes(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
void CertGenDate(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
void Procuration(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
void Admission(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
void MonetaryLimit(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
void Majority(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
void Restriction(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
void AdditionalInfo(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
void LiabilityFlag(const CertHolder&, const HxUtil::CMemBlob&, std::vector<ExtensionRow>&);
ExtensionDisplayMap AttributeMap();
} // namespace certdisplay
