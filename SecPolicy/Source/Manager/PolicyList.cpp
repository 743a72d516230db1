// The policy manager's list of policies and the policy texts it shares with the details.
#include "PolicyList.h"
#include "WizardItems.h"

#include "HandlerProcs.h"
#include "PolicyCabs.h"
#include "PolicyStudio.h"
#include "SecPolicyText.h"

#include "IconImages.h"
#include "RtkUtils.h"
#include "ToolkitSuites.h"

#include <TarvDialogNuk.h>

namespace secpolicy::studio {
namespace {

namespace L = TarvNukListViewSuite;
using wizard::Ids;
using wizard::NarrowOf;

} // namespace

std::string Flattened(std::string text) {
    SecPolicy_FlattenLineBreaks(text);
    return text;
}

std::string DateText(const CHxCab& policy) {
    CHxText text;
    SecPolicy_ModifiedDateText(text, policy);
    return Utf8Of(text);
}

bool Enterprise(const CHxCab& policy) {
    return policy.GetInt("SP_Category", 0) == 1;
}

CPolicyMCLV::CPolicyMCLV(TarvRtkItem item, bool several)
    : CNukMultiColumnListView(item) {
    if (!list_) return;
    if (TarvRtkIcon star = LoadIconImage("C_Favorite_Sm_N.png")) {
        NukListViewSuiteEntry<L::SetImageSizeProc>(L::kSetImageSize)(list_, 16, 16);
        NukListViewSuiteEntry<L::AddImageProc>(L::kAddImage)(list_, kFavourite, star);
    }
    if (TarvRtkIcon e = LoadIconImage("A_EnterprisePolicy_Sm_N.png"))
        NukListViewSuiteEntry<L::AddImageProc>(L::kAddImage)(list_, kEnterprise, e);
    if (TarvRtkIcon p = LoadIconImage("A_PersonalPolicy_Sm_N.png"))
        NukListViewSuiteEntry<L::AddImageProc>(L::kAddImage)(list_, kPersonal, p);
    int32_t height = 0;
    if (NukListViewSuiteEntry<L::GetRowHeightProc>(L::kGetRowHeight)(list_, &height) == 0 &&
        height < 17)
        NukListViewSuiteEntry<L::SetRowHeightProc>(L::kSetRowHeight)(list_, 17);
    const TarvRtkRect r = getRect(true);
    const uint32_t w = static_cast<uint32_t>(r.right - r.left);
    const int32_t third = static_cast<int32_t>((w - 20) / 3);
    addColumn(0, u"", 0, 40, 400, 40, 1, &favourite_);
    addColumn(1, UnitsOfString(Ids("IDS_SECPOLICY_NAME_HEADER")), 0, third, 400, 30, 1, &name_);
    addColumn(2, UnitsOfString(Ids("IDS_SECPOLICY_COMMENT_HEADER")), 0, third, 400, 30, 1,
              &comment_);
    addColumn(3, UnitsOfString(Ids("IDS_SECPOLICY_DATE_HEADER")), 0, third - 3, 400, 30, 1,
              &date_);
    NukListViewSuiteEntry<L::SetMultipleProc>(L::kSetMultiple)(list_, several ? 1 : 0);
}

void CPolicyMCLV::Clear() {
    for (const auto& [row, key] : rows_)
        removeRow(row);
    rows_.clear();
}

void CPolicyMCLV::Add(const std::string& key, const CHxCab& policy) {
    uint32_t row = 0;
    if (addRow(&row) != 0) return;
    rows_[row] = key;
    Fill(row, policy);
}

void CPolicyMCLV::Fill(uint32_t row, const CHxCab& policy) {
    NukListViewSuiteEntry<L::SetCellImageProc>(L::kSetCellImage)(
        list_, favourite_, row, policy.GetBool("SP_IsFavorite", false) ? kFavourite : 0);
    const std::string name = Utf8Of(TextOf(policy, "SP_Name"));
    setCellText(name_, row, NarrowOf(name.empty() ? Utf8Of(CHxText(Ids("IDS_SECPOLICY_NOT_AVAILABLE")))
                                               : Flattened(name))
                                .c_str());
    NukListViewSuiteEntry<L::SetCellImageProc>(L::kSetCellImage)(
        list_, name_, row, Enterprise(policy) ? kEnterprise : kPersonal);
    const std::string comment = Utf8Of(TextOf(policy, "SP_Comments"));
    setCellText(comment_, row,
                NarrowOf(comment.empty() ? Utf8Of(CHxText(Ids("IDS_SECPOLICY_NOT_AVAILABLE")))
                                      : Flattened(comment))
                    .c_str());
    setCellText(date_, row, NarrowOf(DateText(policy)).c_str());
}

std::vector<std::pair<uint32_t, std::string>> CPolicyMCLV::Selected() const {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (uint32_t row : selectedRows()) {
        auto it = rows_.find(row);
        if (it != rows_.end()) out.emplace_back(row, it->second);
    }
    return out;
}

uint32_t CPolicyMCLV::RowOf(const std::string& key) const {
    for (const auto& [row, k] : rows_)
        if (k == key) return row;
    return 0;
}

} // namespace secpolicy::studio
