#include "Consoles/SettingsExportConsole.h"

#include "Consoles/SettingsExportDialogs.h"
#include "ConsoleParts.h"

#include <CUtil.h>
#include <IconDrawer.h>
#include <ErrorReport.h>
#include <RizOre/Settings/CabSecuritySettings.h>
#include <RizOre/Settings/ExportProtection.h>
#include <RizOre/SettingsDocuments.h>
#include <RizOreDialogs/DialogUtils.h>

using consoles::StringNamed;

namespace {

constexpr int32_t kWidth = 800, kHeight = 580, kVerticalBar = 175, kHorizontalBar = 150;
constexpr uint32_t kFlags = 0xCA000000u;
constexpr uint32_t kExportMode = 1;

void Alert(const char* name) {
    const CHxText text = StringNamed(name);
    ShowConsoleAlert(2, 1, text.Text());
}

template <class H> void AddHandler(std::vector<std::unique_ptr<SecuritySettingsHandler>>& to) {
    to.push_back(std::make_unique<H>(kExportMode, nullptr));
}

bool Set(const ISettingsValue* v) {
    return v && v->isSet();
}

} // namespace

SecuritySettingsExportConsole::SecuritySettingsExportConsole()
    : settings_(std::make_unique<BasicContainerSetting<ISecuritySettings>>()) {
    CRtkExportSecSettings categories;
    if (!RunRtkExportSecSettingsDialog(categories)) {
        cancelled_ = true;
        return;
    }
    CabSecuritySettings prefs(categories.Mask());
    prefs.loadFromPreferences();
    settings_->mergeFrom(prefs);
    buildItems();
}

SecuritySettingsExportConsole::~SecuritySettingsExportConsole() {
    try {
        destroyWindow();
    } catch (...) {
    }
}

void SecuritySettingsExportConsole::buildItems() {
    ISecuritySettings& s = *settings_;
    if (Set(s.getOrvaneAutoUpdateSettings()) || Set(s.getCustomAutoUpdateSettings()))
        AddHandler<AutomaticUpdateSettingsHandler>(items_);
    if (Set(s.getTrustedIdentities())) AddHandler<TrustSettingsHandler>(items_);
    if (Set(s.getSignatureCreationGeneral())) AddHandler<SigningPreferenceSettingsHandler>(items_);
    if (Set(s.getSignatureValidationGeneral()) || Set(s.getSignatureValidationProviders()) ||
        Set(s.getSignatureValidationOCSP()) || Set(s.getSignatureValidationCRL()) ||
        Set(s.getSignatureValidationChainBuild()))
        AddHandler<SignatureValidationSettingsHandler>(items_);
    if (Set(s.getPasswordPolicies()) || Set(s.getCertificatePolicies()))
        AddHandler<SecurityPolicySettingsHandler>(items_);
    if (Set(s.getDigitalIDsGeneral()) || Set(s.getDigitalIDFiles()) ||
        Set(s.getAttributeCertFiles()))
        AddHandler<DigitalIDSettingsHandler>(items_);
    if (Set(s.getRoamingIDsGeneral()) || Set(s.getRoamingIDsAccounts()))
        AddHandler<RoamingIDSettingsHandler>(items_);
    if (Set(s.getOrvanePolicyServers()) || Set(s.getDefaultKvtServer()) ||
        Set(s.getTimeStampServers()) || Set(s.getDefaultTimeStampServer()))
        AddHandler<ServerConnectionsSettingsHandler>(items_);
}

bool SecuritySettingsExportConsole::run() {
    if (cancelled_) return true;
    if (!settings_->isSet()) {
        Alert("IDS_SEC_SETTINGS_EXPORT_FAIL_NO_SETTINGS");
        return true;
    }
    runModal();
    destroyWindow();
    return true;
}

void SecuritySettingsExportConsole::build() {
    if (window()) return;
    const bool rtl = IsRightToLeftUI();
    setWindow(createWindow(TarvUiWindows::kDialogKind, kFlags, "SecuritySettingsExportConsole"));
    const CHxText title = StringNamed("IDS_EXPORT_SETTINGS_DMB_BUTTON_PROPS");
    setTitle(title.Text());
    CWyTableContainerView table(CreateTableContainerView(window()));
    table.tableProc0(1);
    table.containerProc15(3);
    CWyTableContainerView header(CWyTableContainerView::create1(table.getHandle(), 3, 2));
    header.tableProc0(2);
    buildHeader(header.getHandle());

    splitter_.attachHandle(CreateSplitterView(table.getHandle()));
    splitter_.splitterProc9(rtl ? kWidth - kVerticalBar : kVerticalBar);
    splitter_.splitterProc10(kHorizontalBar);
    resize(kWidth, kHeight);
    consoles::AddCloseRow(table.getHandle());

    tree_.attachHandle(CreateTreeView(splitter_.getHandle()));
    if (rtl)
        splitter_.splitterProc3(tree_.getHandle());
    else
        splitter_.splitterProc2(tree_.getHandle());
    const int32_t root = tree_.treeProc0();
    for (auto& item : items_)
        nodes_[tree_.treeProc8(1, root)] = item.get();
    tree_.treeProc88(this);
    tree_.treeProc34(&labelProc);
    tree_.treeProc42(&selectionProc);

    top_.attachHandle(CWyFlipContainerView::create(splitter_.getHandle(), 0));
    top_.containerProc15(3);
    CWyScrollView scroll(CWyScrollView::create(splitter_.getHandle(), 0));
    bottom_.attachHandle(CWyFlipContainerView::create(scroll.getHandle(), 0));
    bottom_.containerProc15(3);
    scroll.scrollProc2(bottom_.getHandle());
    summary_.attachHandle(CWyHTMLView::create(bottom_.getHandle(), 0));
    if (rtl) {
        splitter_.splitterProc4(top_.getHandle());
        splitter_.splitterProc6(scroll.getHandle());
    } else {
        splitter_.splitterProc5(top_.getHandle());
        splitter_.splitterProc7(scroll.getHandle());
    }
    top_.viewProc3(1);
    bottom_.viewProc3(1);
    if (!nodes_.empty()) tree_.treeProc26(nodes_.begin()->first, 1);
}

void SecuritySettingsExportConsole::buildHeader(TarvView header) {
    CWyStaticIconView icon(CreateStaticIconView(header));
    icon.iconProc0(HostIconByName("A_PDS_32x32_N.png"));
    CWyStaticTextView text(CreateStaticTextView(header));
    const CHxText description = StringNamed("IDS_EXPORT_SETTINGS_DMB_DESCRIPTION");
    text.textProc0(description.Text());
    TarvToolBar bar = WyToolBar::ByName("Qvkline:ExportDMBNewToolBar");
    const CHxText label = StringNamed("IDS_SC_ExportServerButton");
    TarvToolButton button = WyToolBar::EnsureButton(bar, "Qvkline:ExportSettings", label.Text(),
                                                    "A_ExportCertificate_Lg_N.png");
    WyToolBar::SetProcs(button, &exportProc, &enabledProc, this);
    CWyTableContainerView row(CWyTableContainerView::create1(header, 0, 0));
    row.tableProc0(2);
    CreateGapView(row.getHandle(), 5, 5, -1);
    CWyToolBarView::create(row.getHandle(), bar);
}

void SecuritySettingsExportConsole::onCommand(int32_t kind, TarvViewEvent event) {
    if (kind == TarvUiWindows::kCommandEvent && commandOf(event) == consoles::kClose)
        endDialog(consoles::kClose);
}

bool SecuritySettingsExportConsole::exportFile() {
    CPDDoc doc = CreateSettingsDocument(*settings_);
    if (doc.IsEmpty()) return false;
    bool written = false;
    try {
        written = EncryptExportedSecuritySettings(doc.Doc()) == 1;
        if (written) Alert("IDS_SEC_SETTINGS_POLICY_EXPORT_SUCCESS");
    } catch (...) {
        doc.Close();
        throw;
    }
    doc.Close();
    return written;
}

void SecuritySettingsExportConsole::exportProc(TarvToolButton, void* client) {
    auto* self = static_cast<SecuritySettingsExportConsole*>(client);
    try {
        if (self->exportFile()) self->endDialog(consoles::kClose);
    } catch (...) {
        CQvkError::Report(__LINE__, "SecuritySettingsWorkflowConsole");
    }
}

TarvBool32 SecuritySettingsExportConsole::enabledProc(TarvToolButton, void*) {
    return 1;
}

TarvText SecuritySettingsExportConsole::labelProc(int32_t node, void* client) {
    try {
        auto* self = static_cast<SecuritySettingsExportConsole*>(client);
        auto it = self->nodes_.find(node);
        if (it == self->nodes_.end()) return nullptr;
        CHxText title = it->second->getTitle();
        TarvText text = title.Text();
        title.Detach();
        return text;
    } catch (...) {
        return nullptr;
    }
}

void SecuritySettingsExportConsole::selectionProc(int32_t node, void* client) {
    auto* self = static_cast<SecuritySettingsExportConsole*>(client);
    try {
        auto it = self->nodes_.find(node);
        if (it != self->nodes_.end()) it->second->showList(self->top_, self->summary_);
    } catch (...) {
        CQvkError::Report(__LINE__, "SecuritySettingsWorkflowConsole");
    }
}

void RunSecuritySettingsExport() {
    SecuritySettingsExportConsole console;
    console.run();
}
