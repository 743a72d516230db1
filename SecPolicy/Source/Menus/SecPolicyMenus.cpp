// The policy menu items, their sets, and the rebuild of the numbered favourite items.
#include "SecPolicyMenus.h"

#include "CaughtFailure.h"
#include "PolicyCabs.h"
#include "SecPolicyText.h"

#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HostStrings.h"
#include "IconImages.h"

#include <TarvUiViewer.h>

#include <algorithm>
#include <cstring>

namespace secpolicy {
namespace {

constexpr const char* kModule = "SecPolicy_Menus";
// The favourite's number, from 1 to 10, is appended to this, so the third item is found by the
// prefix followed by "3". SecPolicy_BuildMenus and SecPolicy_RemoveApplyItems must form the name
// the same way, or old items stay in the menu.
constexpr const char* kApplyPrefix = "qvkline:SecureUITaskApplySecurityPolicy";
constexpr const char* kKvtMenu = "qvkline:SecPolicyKvtMenu";

namespace M = TarvUiMenus;

// Fetches entry n of the viewer's user-interface function table as a procedure of type F. The
// compiler can't check that F fits n, so each use must pair the type and the number of the same
// procedure.
template <class F> F Menus(unsigned n) {
    return HostEntry<F>(gTarvViewUserInterfaceHFT, n);
}

// The client pointer is the one Bind handed over. Bind is a member of the base class, so its this
// is already a CSecPolicyMenuItem pointer and the cast back from void is exact, whatever the
// derived type.
CSecPolicyMenuItem* ItemOf(void* client) {
    return static_cast<CSecPolicyMenuItem*>(client);
}

// The viewer calls these procedures through C pointers, so no C++ exception may leave them. A test
// that fails answers 0: the item shows as disabled, unmarked or hidden.
extern "C" TarvBool32 ItemEnabled(TarvUiMenuItem, void* client) {
    try {
        return ItemOf(client)->ComputeEnabled() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
extern "C" TarvBool32 ItemMarked(TarvUiMenuItem, void* client) {
    try {
        return ItemOf(client)->ComputeMarked() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
extern "C" TarvBool32 ItemVisible(TarvUiMenuItem, void* client) {
    try {
        return ItemOf(client)->ComputeVisible() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}
// A failed command is reported to the user here, as there is no caller that could handle it. The
// report can fail too, and then the failure is just logged.
extern "C" void ItemExecute(TarvUiMenuItem, void* client) {
    try {
        ItemOf(client)->Execute();
    } catch (...) {
        try {
            CQvkError::Report(__LINE__, kModule);
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "reporting an error");
        }
    }
}
// The client is the set that registered the procedure in its constructor. There is no try block
// here because SecPolicy_RebuildMenus catches what its steps throw.
extern "C" void MenuRebuild(TarvUiMenu, void* client) {
    SecPolicy_RebuildMenus(*static_cast<CSecPolicyMenuItemSet*>(client));
}

// The fixed commands: an enable test and an execute procedure each.
template <bool (*Enabled)(), void (*Run)()> class CSecPolicyCommandItem : public CSecPolicyMenuItem {
public:
    using CSecPolicyMenuItem::CSecPolicyMenuItem;
    // A test that throws counts as disabled. The marked and visible answers aren't overridden, so
    // these commands are unmarked and visible by the base class defaults.
    bool ComputeEnabled() override {
        try {
            return Enabled();
        } catch (...) {
            return false;
        }
    }
    void Execute() override { Run(); }
};

bool Always() {
    return true;
}
bool Never() {
    return false;
}
bool HasActiveDoc() {
    SecPolicyDocContext c;
    return c.doc != nullptr;
}
// Needs three things: an open document, security on it (a crypt handler other than the null atom),
// and the right to change that security. The order matters, as the handler is asked for a document
// that is known to exist.
bool CanRemove() {
    SecPolicyDocContext c;
    return c.doc && DocCryptHandler(c.doc) != kTarvNullAtom && SecPolicy_CanChangeSecurity(c.view);
}
// Without an active view the command stays enabled, since policies can be managed with no document
// open. With a view, its document must allow a security change. ManageForDocumentEnabled has no
// such exception and passes the view on as it is.
bool ManageEnabled() {
    SecPolicyDocContext c;
    return !c.view || SecPolicy_CanChangeSecurity(c.view);
}
bool ManageForDocumentEnabled() {
    SecPolicyDocContext c;
    return SecPolicy_CanChangeSecurity(c.view);
}

using CSecPolicyShowSecurityItem = CSecPolicyCommandItem<&HasActiveDoc, &SecPolicy_ShowDocSecurity>;
using CSecPolicyRemoveSecurityItem = CSecPolicyCommandItem<&CanRemove, &SecPolicy_RemoveDocSecurity>;
using CSecPolicyRefreshPoliciesItem = CSecPolicyCommandItem<&Always, &SecPolicyCmd_RefreshPolicies>;
// The policy-server commands: the rights-management client is not here, so they answer
// disabled.
using CSecPolicySynchronizeOfflineItem =
    CSecPolicyCommandItem<&Never, &SecPolicyCmd_SynchronizeOffline>;
using CSecPolicyRevokeDocumentItem = CSecPolicyCommandItem<&Never, &SecPolicyCmd_RevokeDocument>;
using CSecPolicyViewAuditTrailItem = CSecPolicyCommandItem<&Never, &SecPolicyCmd_ViewAuditTrail>;
using CSecPolicyWebConsoleItem =
    CSecPolicyCommandItem<&SecPolicyCmd_CanOpenWebConsole, &SecPolicyCmd_OpenWebConsole>;
using CSecPolicySecureUsingOrvaneItem =
    CSecPolicyCommandItem<&Always, &SecPolicyCmd_SecureUsingOrvane>;
using CSecPolicyImportSettingsItem = CSecPolicyCommandItem<&Always, &SecPolicyCmd_ImportSettings>;
using CSecPolicyExportSettingsItem = CSecPolicyCommandItem<&Always, &SecPolicyCmd_ExportSettings>;
using CSecPolicySecureEnvelopeItem = CSecPolicyCommandItem<&Always, &SecPolicyCmd_SecureEnvelope>;
using CSecPolicyManagePoliciesItem = CSecPolicyCommandItem<&ManageEnabled, &SecPolicyCmd_Manage>;
using CSecPolicyManagePolicyForDocumentItem =
    CSecPolicyCommandItem<&ManageForDocumentEnabled, &SecPolicyCmd_Manage>;

// String numbers of the fixed items' titles.
constexpr uint16_t kShowSecurity = 631, kRemoveSecurity = 632, kRefresh = 633, kSync = 634,
                   kStudio = 635, kAudit = 636, kRevoke = 637, kWebConsole = 638,
                   kSecureUsing = 639, kImport = 642, kExport = 643, kEnvelope = 644;

// Indexes of the fixed items in the set.
enum Fixed : size_t {
    // The order must be that of the push_back calls in the CSecPolicyMenuItemSet constructor,
    // because BindByName uses these values as indexes into set.fixed. A command added in one place
    // alone would make the viewer's items run the wrong commands.
    kItemShow, kItemRemove, kItemRefresh, kItemSync, kItemRevoke, kItemAudit, kItemWebConsole,
    kItemSecureUsing, kItemImport, kItemExport, kItemEnvelope, kItemManage, kItemManageForDoc
};

// Points an item the viewer already has at one of the set's fixed commands. A name the menu lacks
// is skipped without an error. The item is acquired just for this call and released at the end;
// the procedures stay on it until Unbind takes them away.
void BindByName(CSecPolicyMenuItemSet& set, TarvUiMenu menu, const char* name, size_t fixed,
                bool clearVisible = false) {
    TarvUiMenuItem item =
        HX_HOST_CALL(kModule, Menus<M::AcquireItemProc>(M::kAcquireItem)(menu, name));
    if (!item) return;
    set.fixed[fixed]->Bind(item);
    // Bind has just set all four procedures, the visible one included, so this has to come after
    // it.
    if (clearVisible)
        HX_HOST_CALL(kModule, (Menus<M::SetItemProcProc>(M::kSetItemProc)(item, M::kVisible,
                                                                          nullptr, nullptr),
                               0));
    HX_HOST_CALL(kModule, (Menus<M::ReleaseItemProc>(M::kReleaseItem)(item), 0));
}

// The online service is offered: a supported language, another server configured (or none),
// and the lock-down flag.
bool OnlineServiceOffered() {
    // The configured server is compared as whole text with the address MakeOnlineServiceURL
    // builds, scheme and port included. When both are equal the service is already the configured
    // server, and there is nothing to offer.
    return IsSupportedRmxLocale() && GetRmxServerURL().Compare(MakeOnlineServiceURL()) != 0 &&
           IsProtectPDFShown();
}


} // namespace

// One list for the whole process, made on the first call. Callers get a reference to it, so what
// they append or clear is seen by the others.
std::vector<std::string>& PendingServiceCalls() {
    static std::vector<std::string> calls;
    return calls;
}

CSecPolicyMenuItem::CSecPolicyMenuItem(CSecPolicyMenuItemSet& set, uint16_t title,
                                       const char* name)
    : set_(set) {
    // Zeroed because GetResourceStringByIndex leaves the buffer untouched for an index outside the
    // string table; the title is then empty instead of random bytes.
    char buffer[512] = {};
    GetResourceStringByIndex(title, buffer, sizeof buffer);
    // The copy is terminated within the buffer, as a UTF-16BE or an 8-bit string.
    CHxText text(buffer, static_cast<int32_t>(TextByteLength(buffer)), TextEncoding::PDFText);
    item_ = HX_HOST_CALL(kModule, Menus<M::NewItemProc>(M::kNewItem)(name, text.Text()));
    held_ = true;
    Bind(item_);
}

// The title is used just for a new item; one found in lookIn keeps the title it has. When lookIn
// has no item of that name, item_ stays null and nothing is bound, but the object exists all the
// same, so callers must test HostItem() before using it.
CSecPolicyMenuItem::CSecPolicyMenuItem(CSecPolicyMenuItemSet& set, const CHxText& title,
                                       const char* name, TarvUiMenu lookIn)
    : set_(set) {
    if (lookIn)
        item_ = HX_HOST_CALL(kModule, Menus<M::AcquireItemProc>(M::kAcquireItem)(lookIn, name));
    else
        item_ = HX_HOST_CALL(kModule, Menus<M::NewItemProc>(M::kNewItem)(name, title.Text()));
    held_ = item_ != nullptr;
    if (item_) Bind(item_);
}

CSecPolicyMenuItem::~CSecPolicyMenuItem() {
    try {
        ReleaseHostItem();
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "releasing the menu item");
    }
}

// Can be called more than once: held_ drops before the host call, so neither the destructor nor a
// retry after a failure releases the same use twice. item_ keeps its old value afterwards and no
// longer stands for a use of the host item.
void CSecPolicyMenuItem::ReleaseHostItem() {
    if (!held_) return;
    held_ = false;
    HX_HOST_CALL(kModule, (Menus<M::ReleaseItemProc>(M::kReleaseItem)(item_), 0));
}

// Registers this as the client of all four procedures, so the object must outlive the host item or
// be unbound from it first. One object can serve several host items: a fixed command is bound to
// the item it made and also to the viewer's item that BindByName finds. The loop relies on the
// procedure kinds being consecutive numbers that index set_.procs.
void CSecPolicyMenuItem::Bind(TarvUiMenuItem item) {
    auto set = Menus<M::SetItemProcProc>(M::kSetItemProc);
    for (int32_t kind = M::kEnabled; kind <= M::kExecute; ++kind)
        HX_HOST_CALL(kModule, (set(item, kind, set_.procs[kind], this), 0));
}

// The name is kept so that SecPolicy_RemoveApplyItems can look the host item up again after its
// use was given back. The enterprise flag chooses the icon in SecPolicy_BuildMenus and doesn't
// affect the enable test or the command.
CSecPolicyApplyPolicyItem::CSecPolicyApplyPolicyItem(CSecPolicyMenuItemSet& set,
                                                     const CHxText& title, const char* name,
                                                     std::string id, bool enterprise,
                                                     TarvUiMenu lookIn)
    : CSecPolicyMenuItem(set, title, name, lookIn), id_(std::move(id)), name_(name),
      enterprise_(enterprise) {}

bool CSecPolicyApplyPolicyItem::ComputeEnabled() {
    SecPolicyDocContext c;
    return SecPolicy_CanChangeSecurity(c.view);
}

void CSecPolicyApplyPolicyItem::Execute() {
    SecPolicyCmd_ApplyPolicy(id_);
}

// The callbacks come first because each item's constructor calls Bind, which reads procs. The
// fixed items come next, as SecPolicy_BuildMenus binds them by index. The set takes over the use
// of the menu it is given and releases it in the destructor.
CSecPolicyMenuItemSet::CSecPolicyMenuItemSet(TarvUiMenu m, bool isTask) : task(isTask), menu(m) {
    procs[M::kEnabled] = HostCallback(reinterpret_cast<TarvProc>(&ItemEnabled));
    procs[M::kMarked] = HostCallback(reinterpret_cast<TarvProc>(&ItemMarked));
    procs[M::kVisible] = HostCallback(reinterpret_cast<TarvProc>(&ItemVisible));
    procs[M::kExecute] = HostCallback(reinterpret_cast<TarvProc>(&ItemExecute));
    rebuild = HostCallback(reinterpret_cast<TarvProc>(&MenuRebuild));
    auto& f = fixed;
    f.push_back(std::make_unique<CSecPolicyShowSecurityItem>(
        *this, kShowSecurity, "qvkline:SecureUITaskChangeSecuritySettings"));
    f.push_back(std::make_unique<CSecPolicyRemoveSecurityItem>(
        *this, kRemoveSecurity, "qvkline:SecureUITaskRemoveSecuritySettings"));
    f.push_back(std::make_unique<CSecPolicyRefreshPoliciesItem>(
        *this, kRefresh, "qvkline:SecureUITaskRefreshPolicies"));
    f.push_back(std::make_unique<CSecPolicySynchronizeOfflineItem>(
        *this, kSync, "qvkline:SecureUITaskSynchronizeOffline"));
    f.push_back(std::make_unique<CSecPolicyRevokeDocumentItem>(
        *this, kRevoke, "qvkline:SecureUITaskRevokeDocument"));
    f.push_back(std::make_unique<CSecPolicyViewAuditTrailItem>(
        *this, kAudit, "qvkline:SecureUITaskViewAuditTrail"));
    f.push_back(std::make_unique<CSecPolicyWebConsoleItem>(*this, kWebConsole,
                                                           "qvkline:SecureUITaskLaunchWebConsole"));
    f.push_back(std::make_unique<CSecPolicySecureUsingOrvaneItem>(
        *this, kSecureUsing, "qvkline:SecureUITaskSecureUsingOrvane"));
    f.push_back(std::make_unique<CSecPolicyImportSettingsItem>(
        *this, kImport, "qvkline:SecureUIImportSecuritySettings"));
    f.push_back(std::make_unique<CSecPolicyExportSettingsItem>(
        *this, kExport, "qvkline:SecureUIExportSecuritySettings"));
    f.push_back(std::make_unique<CSecPolicySecureEnvelopeItem>(
        *this, kEnvelope, "qvkline:SecureUITaskSecureEnvelope"));
    f.push_back(std::make_unique<CSecPolicyManagePoliciesItem>(
        *this, kStudio, "qvkline:SecureUITaskLaunchPolicyStudio"));
    // Shares its title and its command with the item before it; the two differ in name and enable
    // test.
    f.push_back(std::make_unique<CSecPolicyManagePolicyForDocumentItem>(
        *this, kStudio, "qvkline:SecureUITaskManagePolicyForDocument"));
    // The viewer keeps this as the client, so the set must stay at its address until the
    // destructor clears the procedure. That is one reason the set can't be copied.
    HX_HOST_CALL(kModule, (Menus<M::SetRebuildProcProc>(M::kSetRebuildProc)(menu, rebuild, this), 0));
    SecPolicy_BuildMenus(*this, true);
}

namespace {

// The viewer's items that got procedures by name.
const char* const kBoundInMenu[] = {
    "qvkline:SecureUITaskLaunchPolicyStudio",    "qvkline:SecureUITaskChangeSecuritySettings",
    "qvkline:SecureUITaskRemoveSecuritySettings", "qvkline:SecureUITaskSecureUsingOrvane",
    "qvkline:SecureUITaskImportSecuritySettings", "qvkline:SecureUITaskExportSecuritySettings",
    "qvkline:SecureUITaskSecureEnvelope"};
// Must list the names that SecPolicy_SetupKvtMenu binds, as kBoundInMenu must for
// SecPolicy_BuildMenus. A name bound there but absent here would keep a pointer to a destroyed
// item once the set is gone.
const char* const kBoundInKvt[] = {
    "qvkline:SecureUITaskRefreshPolicies", "qvkline:SecureUITaskSynchronizeOffline",
    "qvkline:SecureUITaskRevokeDocument", "qvkline:SecureUITaskViewAuditTrail",
    "qvkline:SecureUITaskLaunchWebConsole"};

// Takes the procedures away from the item of that name (when the menu has it).
void Unbind(TarvUiMenu menu, const char* name) {
    TarvUiMenuItem item =
        HX_HOST_CALL(kModule, Menus<M::AcquireItemProc>(M::kAcquireItem)(menu, name));
    if (!item) return;
    for (int32_t kind = M::kEnabled; kind <= M::kExecute; ++kind)
        HX_HOST_CALL(kModule, (Menus<M::SetItemProcProc>(M::kSetItemProc)(item, kind, nullptr,
                                                                          nullptr),
                               0));
    HX_HOST_CALL(kModule, (Menus<M::ReleaseItemProc>(M::kReleaseItem)(item), 0));
}

} // namespace

CSecPolicyMenuItemSet::~CSecPolicyMenuItemSet() {
    // The viewer's menu outlives the set: nothing in it may call the set's items afterwards.
    try {
        // Unbinding goes before the items are destroyed, and the callbacks are destroyed last, so
        // at no point does a menu item refer to something already gone.
        SecPolicy_RemoveApplyItems(*this);
        for (const char* name : kBoundInMenu)
            Unbind(menu, name);
        if (TarvUiMenu kvt = HX_HOST_CALL(kModule, Menus<M::AcquireSubMenuProc>(
                                                       M::kAcquireSubMenu)(menu, kKvtMenu))) {
            for (const char* name : kBoundInKvt)
                Unbind(kvt, name);
            HX_HOST_CALL(kModule, (Menus<M::ReleaseMenuProc>(M::kReleaseMenu)(kvt), 0));
        }
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "releasing the menus");
    }
    // A block of its own, so the rebuild procedure is taken off and the menu released even when
    // the unbinding above failed halfway.
    try {
        HX_HOST_CALL(kModule, (Menus<M::SetRebuildProcProc>(M::kSetRebuildProc)(menu, nullptr,
                                                                                 nullptr),
                               0));
        HX_HOST_CALL(kModule, (Menus<M::ReleaseMenuProc>(M::kReleaseMenu)(menu), 0));
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "releasing the menu");
    }
    // The remaining items release their host items in their destructors, which has to happen while
    // the callbacks those items were given still exist.
    applyItems.clear();
    fixed.clear();
    // The try block is inside the loop, so one callback that can't be destroyed doesn't keep the
    // others alive. A null entry is one that was not created.
    for (TarvCallback cb : {procs[0], procs[1], procs[2], procs[3], rebuild})
        try {
            if (cb) HX_HOST_CALL(kModule, (HostDestroyCallback(cb), 0));
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "destroying a menu callback");
        }
}

// The remainder turns 10 into 0, so each title has a single-digit access key. Number 3 with the
// name "R&D" gives "&3 R&&D", and number 10 gives "&0 R&&D"; the doubled sign shows as a plain "&"
// instead of marking another key.
std::string ApplyItemTitle(int n, const std::string& name) {
    return "&" + std::to_string(n % 10) + " " + DoubleAmpersands(name);
}

// Works in two modes. The initial build adds nothing to the menu: it looks up numbered items
// already there and binds them. A later build makes new items, inserts them at the top with icons
// and a separator, and gives their uses back. Both then bind the viewer's own items by name.
// applyItems is appended to, so a rebuild must empty it first through SecPolicy_RemoveApplyItems.
void SecPolicy_BuildMenus(CSecPolicyMenuItemSet& set, bool initial) {
    SecPolicyDocContext context;
    struct Favourite {
        CHxText name;
        std::string id;
        bool enterprise;
    };
    std::vector<Favourite> favourites;
    // The policy set loads on first need: the first build, at start-up, finds no numbered
    // items of the viewer's to look up unless the store is loaded already.
    CSecPolicyStore& store = SecPolicy_GetPolicyStore();
    if (!initial || !store.notLoaded) {
        SecPolicy_ReloadPolicies(store, false);
        CHxCab filter;
        filter.PutBool("SP_IsFavorite", true);
        CHxCab listed = SecPolicy_GetPolicies(store, filter);
        // The list is a cabinet with the keys "0", "1", "2" and so on, and the first missing
        // number ends it.
        for (int32_t i = 0; listed.HasKey(std::to_string(i).c_str()); ++i) {
            CHxCab p = CHxCab::Borrow(SubCab(listed, std::to_string(i).c_str()));
            favourites.push_back(
                {TextOf(p, "SP_Name"), StringOf(p, "SP_Id"), p.GetInt("SP_Category", 0) == 1});
        }
    }
    // Favourites with equal names keep the order the store listed them in, so their numbers don't
    // change from one rebuild to the next while the store's order stays the same.
    std::stable_sort(favourites.begin(), favourites.end(),
                     [](const Favourite& a, const Favourite& b) {
                         return a.name.Compare(b.name) < 0;
                     });
    // Ten at most, as there are ten digits for access keys. Of twelve favourites, the last two by
    // name get no item.
    for (size_t n = 1; n <= favourites.size() && n <= 10; ++n) {
        const Favourite& f = favourites[n - 1];
        const std::string title = ApplyItemTitle(static_cast<int>(n), Utf8Of(f.name));
        const std::string name = kApplyPrefix + std::to_string(n);
        set.applyItems.push_back(std::make_unique<CSecPolicyApplyPolicyItem>(
            set, TextOfUtf8(title), name.c_str(), f.id, f.enterprise, initial ? set.menu : nullptr));
    }
    if (!initial) {
        auto insert = Menus<M::InsertItemProc>(M::kInsertItem);
        // Counts the items really inserted, not the favourites, so an item the host didn't create
        // leaves no gap. Three items take positions 0 to 2 and the separator goes to 3, ahead of
        // what the menu held before.
        int32_t position = 0;
        for (auto& item : set.applyItems) {
            if (!item->HostItem()) continue;
            const char* icon =
                item->Enterprise() ? "A_EnterprisePolicy_Sm_N.png" : "A_PersonalPolicy_Sm_N.png";
            TarvRtkIcon image = LoadIconImage(icon);
            HX_HOST_CALL(kModule, (Menus<M::SetItemIconProc>(M::kSetItemIcon)(item->HostItem(),
                                                                              image),
                                   0));
            HX_HOST_CALL(kModule, (insert(set.menu, item->HostItem(), position++), 0));
        }
        // With no numbered items there is nothing to set apart, so no separator is made and
        // separatorInserted stays false.
        if (position > 0) {
            CHxText dash("-", TextEncoding::Viewer8Bit);
            TarvUiMenuItem separator = HX_HOST_CALL(
                kModule, Menus<M::NewItemProc>(M::kNewItem)("Separator", dash.Text()));
            HX_HOST_CALL(kModule, (insert(set.menu, separator, position), 0));
            HX_HOST_CALL(kModule, (Menus<M::ReleaseItemProc>(M::kReleaseItem)(separator), 0));
            set.separatorInserted = true;
        }
        // The inserted items now live in the menu, so the uses from their creation are given back.
        // The objects stay in applyItems, because the viewer calls them as clients.
        for (auto& item : set.applyItems)
            item->ReleaseHostItem();
    }
    BindByName(set, set.menu, "qvkline:SecureUITaskLaunchPolicyStudio", kItemManage);
    BindByName(set, set.menu, "qvkline:SecureUITaskChangeSecuritySettings", kItemShow);
    BindByName(set, set.menu, "qvkline:SecureUITaskRemoveSecuritySettings", kItemRemove);
    // Tested at every build, so a changed server setting takes effect the next time the menu is
    // rebuilt. When the service isn't offered, this call leaves the item's procedures as they are.
    if (OnlineServiceOffered())
        BindByName(set, set.menu, "qvkline:SecureUITaskSecureUsingOrvane", kItemSecureUsing, true);
    BindByName(set, set.menu, "qvkline:SecureUITaskImportSecuritySettings", kItemImport);
    BindByName(set, set.menu, "qvkline:SecureUITaskExportSecuritySettings", kItemExport);
    BindByName(set, set.menu, "qvkline:SecureUITaskSecureEnvelope", kItemEnvelope);
    SecPolicy_SetupKvtMenu(set);
}

// The submenu is acquired for this call and released after the binding. A menu without it is left
// as it is.
void SecPolicy_SetupKvtMenu(CSecPolicyMenuItemSet& set) {
    TarvUiMenu kvt =
        HX_HOST_CALL(kModule, Menus<M::AcquireSubMenuProc>(M::kAcquireSubMenu)(set.menu, kKvtMenu));
    if (!kvt) return;
    BindByName(set, kvt, "qvkline:SecureUITaskRefreshPolicies", kItemRefresh);
    BindByName(set, kvt, "qvkline:SecureUITaskSynchronizeOffline", kItemSync);
    BindByName(set, kvt, "qvkline:SecureUITaskRevokeDocument", kItemRevoke);
    BindByName(set, kvt, "qvkline:SecureUITaskViewAuditTrail", kItemAudit);
    BindByName(set, kvt, "qvkline:SecureUITaskLaunchWebConsole", kItemWebConsole);
    HX_HOST_CALL(kModule, (Menus<M::ReleaseMenuProc>(M::kReleaseMenu)(kvt), 0));
}

// Works by name in three passes: it removes the numbered items up to the first missing number,
// unbinds those left over, then removes the separator. With items 1, 2 and 4 in the menu, the
// first pass stops at 3, and item 4 is found through applyItems and loses its procedures.
void SecPolicy_RemoveApplyItems(CSecPolicyMenuItemSet& set) {
    for (int n = 1;; ++n) {
        const std::string name = kApplyPrefix + std::to_string(n);
        TarvUiMenuItem item = HX_HOST_CALL(
            kModule, Menus<M::AcquireItemProc>(M::kAcquireItem)(set.menu, name.c_str()));
        if (!item) break;
        HX_HOST_CALL(kModule, (Menus<M::RemoveItemProc>(M::kRemoveItem)(item), 0));
        HX_HOST_CALL(kModule, (Menus<M::ReleaseItemProc>(M::kReleaseItem)(item), 0));
    }
    // Items left behind a gap in the numbering would call apply items that go now: they keep
    // their place but lose their procedures.
    for (auto& apply : set.applyItems) {
        TarvUiMenuItem stale = HX_HOST_CALL(
            kModule, Menus<M::AcquireItemProc>(M::kAcquireItem)(set.menu, apply->Name().c_str()));
        if (!stale) continue;
        for (int32_t kind = M::kEnabled; kind <= M::kExecute; ++kind)
            HX_HOST_CALL(kModule, (Menus<M::SetItemProcProc>(M::kSetItemProc)(stale, kind, nullptr,
                                                                              nullptr),
                                   0));
        HX_HOST_CALL(kModule, (Menus<M::ReleaseItemProc>(M::kReleaseItem)(stale), 0));
    }
    // The separator made after them goes with them (one is made with every rebuild).
    if (set.separatorInserted) {
        TarvUiMenuItem separator = HX_HOST_CALL(
            kModule, Menus<M::AcquireItemProc>(M::kAcquireItem)(set.menu, "Separator"));
        if (separator) {
            HX_HOST_CALL(kModule, (Menus<M::RemoveItemProc>(M::kRemoveItem)(separator), 0));
            HX_HOST_CALL(kModule, (Menus<M::ReleaseItemProc>(M::kReleaseItem)(separator), 0));
        }
        set.separatorInserted = false;
    }
    // Comes last: until here, items in the menu may still hold pointers to these objects.
    set.applyItems.clear();
}

// Removes the old items before building the new ones, since both use the same names. A failure is
// logged and ends the rebuild there; it doesn't reach the viewer, which calls this through
// MenuRebuild.
void SecPolicy_RebuildMenus(CSecPolicyMenuItemSet& set) {
    try {
        HX_HOST_CALL(kModule, (HostEntry<TarvViewDoc::BusyCursorProc>(
                                   gTarvViewHFT, TarvViewDoc::kBusyCursor)(1, 0),
                               0));
        // Turns the busy cursor off when the block is left, by an exception too. It is declared
        // after the cursor was switched on, so a failure to switch it on doesn't trigger the
        // restore.
        struct Idle {
            ~Idle() {
                try {
                    HX_HOST_CALL(kModule, (HostEntry<TarvViewDoc::BusyCursorProc>(
                                               gTarvViewHFT, TarvViewDoc::kBusyCursor)(0, 0),
                                           0));
                } catch (...) {
                    LogCaughtFailure(kModule, __LINE__, "restoring the cursor");
                }
            }
        } idle;
        SecPolicy_RemoveApplyItems(set);
        SecPolicy_BuildMenus(set, false);
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "rebuilding the menus");
    }
}

} // namespace secpolicy
