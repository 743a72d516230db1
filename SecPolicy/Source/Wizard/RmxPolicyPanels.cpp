// The server policy's summary panel: what the policy server says the policy does, one line
// each.  The server keeps its policies, so finishing writes nothing back.
#include "PolicyWizardPanels.h"
#include "WizardItems.h"

#include "HandlerProcs.h"
#include "PolicyCabs.h"
#include "SecPolicyText.h"

#include "StringTable.h"

#include <memory>

namespace secpolicy {
namespace {

using namespace wizard;

constexpr int32_t kSummaryResource = 20528;

// A line of the description: a string naming a string resource gives that resource's text,
// any other string itself, a text its UTF-8.
std::string LineOf(const CHxCab& shown, const char* key) {
    const std::string s = StringOf(shown, key);
    if (!s.empty()) {
        const int32_t n = StringTableNumber(s.c_str());
        return n >= 0 ? TextOfIds(static_cast<uint16_t>(n)) : s;
    }
    return Utf8Of(TextOf(shown, key));
}

class RmxPolicySummaryPanel : public IRtkPluginPanel {
public:
    RmxPolicySummaryPanel(CHxCab& policy, int32_t mode)
        : policy_(policy), mode_(mode), title_(Ids("IDS_SECPOLICY_SUMMARY_PANEL")) {}
    void setContainer(IRtkPluginPanelContainer*) override {}
    int32_t getResourceID() override { return kSummaryResource; }
    TarvText getTitle() override { return title_.Text(); }
    void createItems(CTarvRtkDialog& d) override {
        std::string text;
        for (const std::string& row : RmxPolicySummaryRows(policy_))
            text += (text.empty() ? "" : "\n") + row;
        SetItem(d, Code("smry"), text);
    }
    bool validate(CTarvRtkDialog&) override { return true; }
    void commit(CTarvRtkDialog&) override {}
    void destroyItems(CTarvRtkDialog&) override {}

private:
    CHxCab& policy_;
    [[maybe_unused]] int32_t mode_; // every mode shows the same summary
    CHxText title_;
};

} // namespace

std::vector<std::string> RmxPolicySummaryRows(const CHxCab& policy) {
    CHxCab shown;
    shown.EnsureCab();
    if (!policy.Cab() || KvtHandler_DescribePolicy(nullptr, policy.Cab(), 1, shown.Cab()) != 0)
        return {};
    std::vector<std::string> rows;
    for (const char* key : {"SP_Name", "SP_Comments", "SP_AuditingText", "SP_ExpirationText",
                            "SP_ChangeText", "SP_CopyText", "SP_PrintingText", "SP_AccessibleText"}) {
        if (!shown.HasKey(key)) continue;
        std::string line = LineOf(shown, key);
        if (!line.empty()) rows.push_back(std::move(line));
    }
    return rows;
}

void SecPolicy_AddRmxSummaryPanel(IPolicyPanelSink& panels, int32_t mode, CHxCab& policy, int32_t) {
    panels.Add(std::make_unique<RmxPolicySummaryPanel>(policy, mode));
}

} // namespace secpolicy
