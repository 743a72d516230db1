// The policy manager's list of policies (favourite mark, name with its origin's icon, comment,
// date) and the policy texts the list and the manager's details share.
#pragma once
#include "CHxCab.h"
#include "NukListViews.h"

#include <TarvDialogRtk.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace secpolicy::studio {

// The text with its line breaks made blanks.
std::string Flattened(std::string text);
// The policy's modification date as the manager shows it.
std::string DateText(const CHxCab& policy);
// Whether the policy came from the policy server.
bool Enterprise(const CHxCab& policy);

class CPolicyMCLV : public CNukMultiColumnListView {
public:
    static constexpr int32_t kFavourite = 100, kEnterprise = 101, kPersonal = 102;

    // The list of the item, with several rows selectable or one.
    CPolicyMCLV(TarvRtkItem item, bool several);
    void Clear();
    // A row for the policy under its key in the dialog's policies.
    void Add(const std::string& key, const CHxCab& policy);
    void Fill(uint32_t row, const CHxCab& policy);
    // The keys in the dialog's policies of the selected rows, in selection order.
    std::vector<std::pair<uint32_t, std::string>> Selected() const;
    // The row of the key; 0 when it has none.
    uint32_t RowOf(const std::string& key) const;

private:
    uint32_t favourite_ = 0, name_ = 0, comment_ = 0, date_ = 0;
    std::map<uint32_t, std::string> rows_;
};

} // namespace secpolicy::studio
