#include "SearchResultsList.h"

#include "CHxText.h"
#include "CaughtFailure.h"
#include "CertPredicates.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "TextConversion.h"
#include "ToolkitSuites.h"

#include <HxCrypt/Certificates/Cert.h>

#include <algorithm>
#include <string>

namespace {

namespace L = TarvNukListViewSuite;

} // namespace

CSearchResultsMCLV::CSearchResultsMCLV(TarvRtkItem item) : CNukMultiColumnListView(item) {
    if (!list_) return;
    const TarvRtkRect r = getRect(true);
    const int32_t width = (r.right - r.left - 22) / 2;
    addColumn(0, UnitsOfString(StringTableNumber("IDS_Name")), 0, width, 400, 30, 1, &name_);
    addColumn(1, UnitsOfString(StringTableNumber("IDS_EMail")), 0, width, 400, 30, 1, &email_);
    NukListViewSuiteEntry<L::SetMultipleProc>(L::kSetMultiple)(list_, 1);
}

CSearchResultsMCLV::~CSearchResultsMCLV() {
    try {
        Clear();
    } catch (...) {
        LogCaughtFailure("SearchResults", __LINE__, "emptying the results list");
    }
}

const CHxCab* CSearchResultsMCLV::EntryOf(uint32_t row) const {
    for (const auto& [r, entry] : rows_)
        if (r == row) return &entry;
    return nullptr;
}

void CSearchResultsMCLV::Add(const CHxCab& entry) {
    uint32_t row = 0;
    if (addRow(&row) != 0) return;
    rows_.emplace_back(row, entry);
    TarvText name = entry.GetTextRef("fullName");
    if (!name) name = entry.GetTextRef("firstName");
    setCellText(name_, row, ToUtf8(name).c_str());
    setCellText(email_, row, ToUtf8(entry.GetTextRef("email")).c_str());
}

void CSearchResultsMCLV::Clear() {
    for (const auto& [row, entry] : rows_)
        removeRow(row);
    rows_.clear();
}

size_t CSearchResultsMCLV::SelectedCount() const {
    int32_t n = 0;
    NukListViewSuiteEntry<L::SelectedCountProc>(L::kSelectedCount)(list_, &n);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

std::vector<CHxCab> CSearchResultsMCLV::TakeSelected() {
    std::vector<uint32_t> selected;
    for (size_t i = 0; i < SelectedCount(); ++i) {
        uint32_t row = 0;
        if (NukListViewSuiteEntry<L::SelectedRowAtProc>(L::kSelectedRowAt)(
                list_, static_cast<int32_t>(i), &row) == 0)
            selected.push_back(row);
    }
    std::vector<CHxCab> out;
    for (auto& [row, entry] : rows_)
        if (std::find(selected.begin(), selected.end(), row) != selected.end())
            out.push_back(std::move(entry));
    return out;
}

bool HasEncryptionCertificate(const CHxCab& entry) {
    if (entry.GetType("certificates") != kTarvCabCab) return false;
    CHxCab certs = entry.GetCab("certificates");
    bool fit = false;
    for (int32_t i = 0; !fit && certs.HasKey(i); ++i) {
        if (certs.GetType(i) != kTarvCabBinary) continue;
        try {
            const HxCrypt::CCert cert(certs.GetBinary(i));
            CHxText reason;
            fit = EncryptionCertPredicate().test(cert, reason);
        } catch (const HxUtil::CErr&) {
            // A certificate that does not decode does not fit.
        }
    }
    return fit;
}
