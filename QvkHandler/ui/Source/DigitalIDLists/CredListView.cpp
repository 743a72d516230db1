#include "CredListView.h"

#include "CUtil.h"
#include "DialogTexts.h"
#include "QvkHandler/DigitalIDCollections.h"
#include "IconDrawer.h"
#include "ToolkitSuites.h"

#include <CertPredicates.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>
#include <Jq_MemImpl.h>
#include <Jq_TimeDate.h>

#include <cstring>

namespace {

namespace L = TarvNukListViewSuite;

constexpr int32_t kColumnMaximum = 400, kColumnMinimum = 30, kDateStyle = 2;

std::u16string Title(const char* name) {
    CHxText text = qvkui::BundleText(name);
    int32_t n = 0;
    const char* units = text.GetBytesRef(&n, TextEncoding::Utf16);
    return units ? std::u16string(reinterpret_cast<const char16_t*>(units),
                                  static_cast<size_t>(n) / 2)
                 : std::u16string();
}

std::string ExpiryText(const HxCrypt::CCert& cert) {
    HxUtil::CTime end = cert.getNotAfter();
    char* text = end.Date() ? end.Date()->Format(kDateStyle) : nullptr;
    std::string out = text ? text : "";
    if (text) Jq_MemFree(text);
    return out;
}

std::string IssuerText(const HxCrypt::CCert& cert) {
    std::string cn = ToUtf8(HxCrypt::getPartyCN(cert, false));
    if (!cn.empty()) return cn;
    const HxCrypt::CPartyNameParts parts = HxCrypt::getPartyNameParts(cert, false);
    std::string org = ToUtf8(parts.orgName), unit = ToUtf8(parts.orgUnit);
    if (!org.empty() && !unit.empty()) return org + ", " + unit;
    return org.empty() ? unit : org;
}

} // namespace

std::vector<int32_t> CRtkCredMCLV::ColumnWidths(int32_t listWidth) {
    int32_t w = listWidth - 21;
    if (w < 0) w = 60;
    return {w >> 2, w >> 2, w * 30 / 100, w / 5};
}

bool CRtkCredMCLV::UsableNow(const HxCrypt::CCert& cert) {
    CHxText reason;
    return ValidityDatePredicate().test(cert, reason);
}

CRtkCredMCLV::CRtkCredMCLV(TarvRtkItem item, QvkHandler::HxPKIDigitalIDs& collection,
                           bool severalRows)
    : CNukMultiColumnListView(item), collection_(collection) {
    if (!list_) return;
    const TarvRtkRect r = getRect(true);
    const std::vector<int32_t> widths = ColumnWidths(r.right - r.left);
    const char* titles[] = {"IDS_CredMCLV_Name", "IDS_CredMCLV_Issuer", "IDS_CredMCLV_Storage",
                            "IDS_CredMCLV_Expires"};
    uint32_t* columns[] = {&name_, &issuer_, &storage_, &expires_};
    for (int32_t i = 0; i < 4; ++i)
        addColumn(i, Title(titles[i]), 0, widths[static_cast<size_t>(i)], kColumnMaximum,
                  kColumnMinimum, i == 0 ? 3 : 1, columns[i]);
    int32_t height = 0;
    NukListViewSuiteEntry<L::GetRowHeightProc>(L::kGetRowHeight)(list_, &height);
    if (height < kMinimumRowHeight)
        NukListViewSuiteEntry<L::SetRowHeightProc>(L::kSetRowHeight)(list_, kMinimumRowHeight);
    if (severalRows) NukListViewSuiteEntry<L::SetMultipleProc>(L::kSetMultiple)(list_, 1);
    LoadImages();
}

// The image set is prepared with the first image; an image that does not load stays out.
void CRtkCredMCLV::LoadImages() {
    static const std::pair<int32_t, const char*> kImages[] = {
        {kLastUsedForSigning, "A_Sign_Sm_N.png"},
        {kLastUsedForEncryption, "A_Secure_Sm_N.png"},
        {kLastUsedForBoth, "C_DigitalIDuse_Md_N.png"},
        {kNotUsable, "A_Alert2_Sm_N.png"},
    };
    for (const auto& [number, name] : kImages) {
        TarvRtkIcon icon = HostIconByName(name);
        if (!icon) continue;
        if (number == kLastUsedForSigning)
            NukListViewSuiteEntry<L::SetImageSizeProc>(L::kSetImageSize)(list_, 16, 16);
        NukListViewSuiteEntry<L::AddImageProc>(L::kAddImage)(list_, number, icon);
    }
}

void CRtkCredMCLV::Clear() {
    for (const auto& [row, position] : rows_)
        removeRow(row);
    rows_.clear();
}

uint32_t CRtkCredMCLV::AddRow(const HxPKI::Credential& id, size_t position) {
    uint32_t row = 0;
    if (addRow(&row) != 0) return 0;
    rows_[row] = position;
    const HxCrypt::CCert& cert = id.GetCertificate();
    int32_t image = kNotUsable;
    if (UsableNow(cert)) {
        const bool signing = collection_.IsLastUsed(id, 0);
        const bool encryption = collection_.IsLastUsed(id, 1);
        image = signing && encryption ? kLastUsedForBoth
                : signing             ? kLastUsedForSigning
                : encryption          ? kLastUsedForEncryption
                                      : 0;
    }
    if (image)
        NukListViewSuiteEntry<L::SetCellImageProc>(L::kSetCellImage)(list_, name_, row, image);
    setCellText(name_, row, ToUtf8(HxCrypt::getPartyCN(cert, true)).c_str());
    setCellText(issuer_, row, IssuerText(cert).c_str());
    const std::string storage = qvkui::Utf8Of(CUtil::GetStoreKindText(id.GetStoreType()));
    if (!storage.empty()) setCellText(storage_, row, storage.c_str());
    setCellText(expires_, row, ExpiryText(cert).c_str());
    return row;
}

int64_t CRtkCredMCLV::PositionOf(uint32_t row) const {
    auto it = rows_.find(row);
    return it == rows_.end() ? -1 : static_cast<int64_t>(it->second);
}

uint32_t CRtkCredMCLV::RowOf(size_t position) const {
    for (const auto& [row, at] : rows_)
        if (at == position) return row;
    return 0;
}

std::vector<uint32_t> CRtkCredMCLV::SelectedRows() const {
    return selectedRows();
}
