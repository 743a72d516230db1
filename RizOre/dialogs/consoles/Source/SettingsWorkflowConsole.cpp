#include "Consoles/SettingsWorkflowConsole.h"

#include "CaughtFailure.h"
#include "ConsoleParts.h"

#include <CUtil.h>
#include <ErrorReport.h>
#include <RizOreDialogs/DialogUtils.h>

using consoles::StringNamed;

namespace {

constexpr int32_t kWidth = 800, kHeight = 580, kVerticalBar = 175, kHorizontalBar = 150;
constexpr uint32_t kFlags = 0xCA000000u;
constexpr const char* kSource = "SecuritySettingsWorkflowConsole";

bool Set(const ISettingsValue* v) {
    return v && v->isSet();
}

TarvBool32 AlwaysEnabled(TarvToolButton, void*) {
    return 1;
}

} // namespace

SecuritySettingsWorkflowConsole::SecuritySettingsWorkflowConsole(const char* name,
                                                                 const char* title,
                                                                 const char* empty)
    : settings_(std::make_unique<BasicContainerSetting<ISecuritySettings>>()), name_(name),
      title_(title), empty_(empty) {}

SecuritySettingsWorkflowConsole::~SecuritySettingsWorkflowConsole() {
    try {
        destroyWindow();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "closing the console window");
    }
}

void SecuritySettingsWorkflowConsole::addListItem(SecuritySettingsHandler& handler,
                                                  ISettingsValue* setting) {
    if (!Set(setting)) return;
    std::unique_ptr<SecuritySettingsItem> item(CreateSettingsItem(setting));
    if (!item) return;
    listItems_.push_back(std::move(item));
    handler.addItem(listItems_.back().get());
}

void SecuritySettingsWorkflowConsole::addListItems(SecuritySettingsHandler& handler,
                                                   IArraySetting* list) {
    if (!list) return;
    for (ISettingsValue* entry : list->elements)
        addListItem(handler, entry);
}

template <class H>
SecuritySettingsHandler& SecuritySettingsWorkflowConsole::addChildHandler(
    SecuritySettingsHandler& handler) {
    handler.addChildHandler(std::make_unique<H>(handler.mode, &handler));
    return *handler.children.back();
}

void SecuritySettingsWorkflowConsole::buildItems(bool importForm) {
    const uint32_t mode = importForm ? 0 : 1;
    SecuritySettingsHandler* parent = nullptr;
    if (importForm) {
        items_.push_back(std::make_unique<SummaryHandler>());
        parent = items_.back().get();
    }
    auto add = [&]<class H>(H*) -> SecuritySettingsHandler& {
        items_.push_back(std::make_unique<H>(mode, parent)); // a parent hears of it itself
        return *items_.back();
    };
    ISecuritySettings& s = *settings_;
    if (Set(s.getOrvaneAutoUpdateSettings()) || Set(s.getCustomAutoUpdateSettings())) {
        SecuritySettingsHandler& h = add(static_cast<AutomaticUpdateSettingsHandler*>(nullptr));
        addListItem(h, s.getOrvaneAutoUpdateSettings());
        addListItem(h, s.getCustomAutoUpdateSettings());
    }
    if (Set(s.getTrustedIdentities()))
        addListItems(add(static_cast<TrustSettingsHandler*>(nullptr)), s.getTrustedIdentities());
    if (Set(s.getSignatureCreationGeneral()))
        addListItem(add(static_cast<SigningPreferenceSettingsHandler*>(nullptr)),
                    s.getSignatureCreationGeneral());
    if (Set(s.getSignatureValidationGeneral()) || Set(s.getSignatureValidationProviders()) ||
        Set(s.getSignatureValidationOCSP()) || Set(s.getSignatureValidationCRL()) ||
        Set(s.getSignatureValidationChainBuild())) {
        SecuritySettingsHandler& h =
            add(static_cast<SignatureValidationSettingsHandler*>(nullptr));
        addListItem(h, s.getSignatureValidationGeneral());
        addListItem(h, s.getSignatureValidationProviders());
        addListItem(h, s.getSignatureValidationOCSP());
        addListItem(h, s.getSignatureValidationCRL());
        addListItem(h, s.getSignatureValidationChainBuild());
    }
    if (Set(s.getPasswordPolicies()) || Set(s.getCertificatePolicies())) {
        SecuritySettingsHandler& h = add(static_cast<SecurityPolicySettingsHandler*>(nullptr));
        if (Set(s.getPasswordPolicies()))
            addListItems(addChildHandler<PasswordSecurityPolicySettingsHandler>(h),
                         s.getPasswordPolicies());
        if (Set(s.getCertificatePolicies()))
            addListItems(addChildHandler<CertificateSecurityPolicySettingsHandler>(h),
                         s.getCertificatePolicies());
    }
    if (Set(s.getDigitalIDsGeneral()) || Set(s.getDigitalIDFiles()) ||
        Set(s.getAttributeCertFiles())) {
        SecuritySettingsHandler& h = add(static_cast<DigitalIDSettingsHandler*>(nullptr));
        addListItem(h, s.getDigitalIDsGeneral());
        if (Set(s.getDigitalIDFiles()))
            addListItems(addChildHandler<DigitalIDFileHandler>(h), s.getDigitalIDFiles());
        if (Set(s.getAttributeCertFiles()))
            addListItems(addChildHandler<DigitalIDAttributeHandler>(h), s.getAttributeCertFiles());
    }
    if (Set(s.getRoamingIDsGeneral()) || Set(s.getRoamingIDsAccounts())) {
        SecuritySettingsHandler& h = add(static_cast<RoamingIDSettingsHandler*>(nullptr));
        addListItem(h, s.getRoamingIDsGeneral());
        addListItems(h, s.getRoamingIDsAccounts());
    }
    if (Set(s.getOrvanePolicyServers()) || Set(s.getDefaultKvtServer()) ||
        Set(s.getTimeStampServers()) || Set(s.getDefaultTimeStampServer())) {
        SecuritySettingsHandler& h =
            add(static_cast<ServerConnectionsSettingsHandler*>(nullptr));
        if (Set(s.getOrvanePolicyServers()) || Set(s.getDefaultKvtServer())) {
            SecuritySettingsHandler& policy = addChildHandler<SolvaneServerSettingsHandler>(h);
            addListItem(policy, s.getDefaultKvtServer());
            addListItems(policy, s.getOrvanePolicyServers());
        }
        if (Set(s.getTimeStampServers()) || Set(s.getDefaultTimeStampServer())) {
            SecuritySettingsHandler& stamps = addChildHandler<TimestampServerSettingsHandler>(h);
            addListItem(stamps, s.getDefaultTimeStampServer());
            addListItems(stamps, s.getTimeStampServers());
        }
    }
}

void SecuritySettingsWorkflowConsole::showEmptyMessage() {
    const CHxText text = StringNamed(empty_);
    ShowConsoleAlert(2, 1, text.Text());
}

void SecuritySettingsWorkflowConsole::build() {
    if (window()) return;
    const bool rtl = IsRightToLeftUI();
    setWindow(createWindow(TarvUiWindows::kDialogKind, kFlags, name_));
    const CHxText title = StringNamed(title_);
    setTitle(title.Text());
    CWyTableContainerView table(CreateTableContainerView(window()));
    table.tableProc0(1);
    table.containerProc6(3);
    table.containerProc7(3);
    CWyTableContainerView header(CWyTableContainerView::create1(table.getHandle(), 0, 0));
    header.tableProc0(3);
    header.containerProc6(3);
    header.containerProc7(2);
    header.containerProc15(1);
    header.containerProc18(1);
    buildHeader(header.getHandle());

    splitter_.attachHandle(CreateSplitterView(table.getHandle()));
    splitter_.splitterProc9(rtl ? kWidth - kVerticalBar : kVerticalBar);
    splitter_.splitterProc10(kHorizontalBar);
    resize(kWidth, kHeight);
    consoles::AddCloseRow(table.getHandle());

    consoles::PlaceTree(splitter_, tree_, rtl);
    const int32_t root = tree_.treeProc0();
    for (auto& item : items_)
        if (!item->parent) addItemNode(*item, root);
    consoles::InstallTreeProcs(tree_, this, &labelProc, &selectionProc);
    consoles::PlaceContentPanes(splitter_, top_, bottom_, rtl, &summary_);
    if (!nodes_.empty()) tree_.treeProc26(nodes_.begin()->first, 1);
}

void SecuritySettingsWorkflowConsole::addItemNode(SecuritySettingsHandler& item, int32_t parent) {
    const int32_t node = tree_.treeProc8(1, parent);
    nodes_[node] = &item;
    for (auto it = item.childrenBegin(); it != item.childrenEnd(); ++it)
        addItemNode(**it, node);
    for (auto& other : items_)
        if (other->parent == &item) addItemNode(*other, node);
}

void SecuritySettingsWorkflowConsole::addToolButton(TarvView header, const char* barName,
                                                    const char* buttonName, const char* label,
                                                    const char* icon,
                                                    TarvToolButtonExecuteProc execute) {
    TarvToolBar bar = WyToolBar::ByName(barName);
    const CHxText text = StringNamed(label);
    TarvToolButton button = WyToolBar::EnsureButton(bar, buttonName, text.Text(), icon);
    WyToolBar::SetProcs(button, execute, &AlwaysEnabled, this);
    if (headerRow_) return; // one row shows the bar with all its buttons
    CWyTableContainerView row(CWyTableContainerView::create1(header, 0, 0));
    row.tableProc0(2);
    row.containerProc6(1);
    row.containerProc7(2);
    row.containerProc15(1);
    CreateGapView(row.getHandle(), 5, 5, -1);
    CWyToolBarView::create(row.getHandle(), bar);
    headerRow_ = row.getHandle();
}

void SecuritySettingsWorkflowConsole::onCommand(int32_t kind, TarvViewEvent event) {
    if (kind == TarvUiWindows::kCommandEvent && commandOf(event) == consoles::kClose)
        endDialog(consoles::kClose);
}

std::vector<SecuritySettingsHandler*> SecuritySettingsWorkflowConsole::shownHandlers() const {
    std::vector<SecuritySettingsHandler*> out;
    for (auto& [node, item] : nodes_)
        out.push_back(item);
    return out;
}

TarvText SecuritySettingsWorkflowConsole::labelProc(int32_t node, void* client) {
    try {
        auto* self = static_cast<SecuritySettingsWorkflowConsole*>(client);
        auto it = self->nodes_.find(node);
        if (it == self->nodes_.end()) return nullptr;
        CHxText title = it->second->getTitle();
        TarvText text = title.Handover();
        return text;
    } catch (...) {
        return nullptr;
    }
}

void SecuritySettingsWorkflowConsole::selectionProc(int32_t node, void* client) {
    auto* self = static_cast<SecuritySettingsWorkflowConsole*>(client);
    try {
        auto it = self->nodes_.find(node);
        if (it == self->nodes_.end()) return;
        if (!self->tree_.treeProc101(node)) self->tree_.treeProc23(node, 1, 0);
        it->second->showList(self->top_, self->summary_);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}
