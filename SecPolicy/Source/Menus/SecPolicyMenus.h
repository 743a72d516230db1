// The security-policy menu and UI task: their thirteen fixed commands, the numbered items
// that apply a favourite policy each (rebuilt from the store whenever the viewer shows the
// menu), the items of the viewer's own that get the commands by name, and the commands with
// their enable tests.
#pragma once
#include "SecPolicy/SecPolicyStore.h"

#include <TarvUiMenusHFT.h>
#include <TarvViewDocHFT.h>

#include <memory>
#include <string>
#include <vector>

namespace secpolicy {

// The active view and its document when a command or enable test starts; both null without
// one and in the library host.
struct SecPolicyDocContext {
    SecPolicyDocContext();
    TarvWyDoc view = nullptr;
    TarvPDDoc doc = nullptr;
    CHxText text;
    std::string scratch;
};

// The document's crypt handler atom (the null atom without security).
TarvAtom DocCryptHandler(TarvPDDoc doc);

// Enable tests (never throw).
bool SecPolicy_CanChangeSecurity(TarvWyDoc view);
bool SecPolicy_CanApplyToDocument(TarvWyDoc view);
bool SecPolicy_CanShowDocSecurity();

// Commands: each reports its failures itself.
void SecPolicy_ShowDocSecurity();
void SecPolicy_RemoveDocSecurity();
void SecPolicyCmd_ApplyPolicy(const std::string& id);
void CheckPolicyApplicable(TarvWyDoc view);
void SecPolicyCmd_RefreshPolicies();
void SecPolicyCmd_SynchronizeOffline();
void SecPolicyCmd_RevokeDocument();
void SecPolicyCmd_ViewAuditTrail();
bool SecPolicyCmd_CanOpenWebConsole();
void SecPolicyCmd_OpenWebConsole();
void SecPolicyCmd_SecureUsingOrvane();
void SecPolicyCmd_ImportSettings();
void SecPolicyCmd_ExportSettings();
void SecPolicyCmd_SecureEnvelope();
void SecPolicyCmd_ManagePolicies();
void SecPolicyCmd_ManagePoliciesForDocument();
// The manager command of items 12 and 13: by whether there is an active view.
void SecPolicyCmd_Manage();

// The policy manager over the context's document: 1 when the user chose a policy (its
// identifier in id), 0 otherwise.
int32_t SecPolicy_ManagePolicies(SecPolicyDocContext& context, std::string* id);
// Applies the chosen policy as the interactive apply's last steps do.
void ApplyChosenPolicy(SecPolicyDocContext& context, const std::string& id);

class CSecPolicyMenuItemSet;

class CSecPolicyMenuItem {
public:
    // A new host item titled by string number title.
    CSecPolicyMenuItem(CSecPolicyMenuItemSet& set, uint16_t title, const char* name);
    // Titled by a ready text; with lookIn, the item of that name there (none when missing).
    CSecPolicyMenuItem(CSecPolicyMenuItemSet& set, const CHxText& title, const char* name,
                       TarvUiMenu lookIn);
    virtual ~CSecPolicyMenuItem();
    CSecPolicyMenuItem(const CSecPolicyMenuItem&) = delete;
    CSecPolicyMenuItem& operator=(const CSecPolicyMenuItem&) = delete;

    virtual bool ComputeEnabled() { return false; }
    virtual bool ComputeMarked() { return false; }
    virtual bool ComputeVisible() { return true; }
    virtual void Execute() {}

    TarvUiMenuItem HostItem() const { return item_; }
    // Gives the host item's use back; the item object stays as the menu's item's client.
    void ReleaseHostItem();
    // The four procedures on host item, calling this object.
    void Bind(TarvUiMenuItem item);

protected:
    CSecPolicyMenuItemSet& set_;
    TarvUiMenuItem item_ = nullptr;
    bool held_ = false;
};

class CSecPolicyApplyPolicyItem : public CSecPolicyMenuItem {
public:
    CSecPolicyApplyPolicyItem(CSecPolicyMenuItemSet& set, const CHxText& title, const char* name,
                              std::string id, bool enterprise, TarvUiMenu lookIn);
    bool ComputeEnabled() override;
    void Execute() override;
    const std::string& Id() const { return id_; }
    bool Enterprise() const { return enterprise_; }
    const std::string& Name() const { return name_; }

private:
    std::string id_;
    std::string name_;
    bool enterprise_;
};

class CSecPolicyMenuItemSet {
public:
    CSecPolicyMenuItemSet(TarvUiMenu menu, bool task);
    ~CSecPolicyMenuItemSet();
    CSecPolicyMenuItemSet(const CSecPolicyMenuItemSet&) = delete;
    CSecPolicyMenuItemSet& operator=(const CSecPolicyMenuItemSet&) = delete;

    bool task;
    TarvUiMenu menu;
    std::vector<std::unique_ptr<CSecPolicyMenuItem>> fixed; // the thirteen, in table order
    std::vector<std::unique_ptr<CSecPolicyApplyPolicyItem>> applyItems;
    TarvCallback procs[4] = {nullptr, nullptr, nullptr, nullptr}; // by TarvUiMenus::ProcKind
    TarvCallback rebuild = nullptr;
    bool separatorInserted = false; // the rebuild put a separator after the numbered items
};

void SecPolicy_BuildMenus(CSecPolicyMenuItemSet& set, bool initial);
void SecPolicy_RebuildMenus(CSecPolicyMenuItemSet& set);
void SecPolicy_RemoveApplyItems(CSecPolicyMenuItemSet& set);
void SecPolicy_SetupKvtMenu(CSecPolicyMenuItemSet& set);

// The title of favourite n (1 to 10): "&n " ("&0 " for 10) and the name with "&" doubled.
std::string ApplyItemTitle(int n, const std::string& name);

// Recorded calls of services that are not here yet (hosted-services links, the envelope
// wizard), in order.
std::vector<std::string>& PendingServiceCalls();

} // namespace secpolicy
