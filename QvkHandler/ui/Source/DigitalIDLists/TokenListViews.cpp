// The lists of loaded PKCS#11 modules and of one module's tokens, and what their tool bars do.
#include "QvkHandler/FileAndModuleViews.h"

#include "QvkHandler/DigitalIDCategories.h"
#include "QvkHandler/Engine.h"
#include "QvkHandler/LoginWorkflows.h"
#include "QvkHandler/PasswordChecks.h"
#include "QvkHandler/PropertyPages.h"

#include "AlertRecord.h"
#include "CUtil.h"
#include "DialogTexts.h"
#include "ListFrame.h"
#include "UiTexts.h"

#include <HxPKI/Context.h>

#include <array>

namespace QvkHandler {

using lists::ButtonSpec;

namespace {

using M = SCModulesAndTokensListHandler;
using T = SCModuleListHandler;

const ButtonSpec kRefresh = {nullptr, "IDS_SC_Refresh_Button", "A_RefreshPolicies_Lg_N.png"};

const std::array<lists::ButtonDef, 3> kModuleButtons = {{
    {{"SCModulesAndTokensListHandler:Add", "IDS_SC_P11AddButton", nullptr},
     &lists::Execute<M, &M::AddModule>, &lists::Enabled<M, &M::Always>},
    {{"SCModulesAndTokensListHandler:Remove", "IDS_SC_P11RemoveButton", nullptr},
     &lists::Execute<M, &M::RemoveModule>, &lists::Enabled<M, &M::OneSelected>},
    {{"SCModulesAndTokensListHandler:Refresh", kRefresh.label, kRefresh.icon},
     &lists::Execute<M, &M::Refresh>, &lists::Enabled<M, &M::Always>},
}};
const std::array<lists::ButtonDef, 4> kTokenButtons = {{
    {{"SCModuleListHandler:ChangePassword", "IDS_SC_FileChangePwd_Button", nullptr},
     &lists::Execute<T, &T::ChangePIN>, &lists::Enabled<T, &T::CanChangePIN>},
    {{"SCModuleListHandler:Login", "IDS_SC_FileLogin_Button", nullptr},
     &lists::Execute<T, &T::Login>, &lists::Enabled<T, &T::CanLogin>},
    {{"SCModuleListHandler:Logout", "IDS_SC_FileLogout_Button", nullptr},
     &lists::Execute<T, &T::Logout>, &lists::Enabled<T, &T::CanLogout>},
    {{"SCModuleListHandler:Refresh", kRefresh.label, kRefresh.icon},
     &lists::Execute<T, &T::Refresh>, &lists::Enabled<T, &T::Always>},
}};

template <class L> void SelectionChanged(TarvView, TarvListRow, int32_t, void* client) {
    lists::Reported(__LINE__, [&] {
        if (lists::IsLive(client)) static_cast<L*>(client)->UpdateDetails();
    });
}

PKCS11::CredentialProvider& P11(HxPKI::Context& context) {
    return PKCS11::CredentialProvider::FromContext(context);
}

} // namespace

// --- the modules ---

SCModulesAndTokensListHandler::SCModulesAndTokensListHandler(
    CQvkHandlerEngineImpl& engine, SCModulesAndTokensCategoryHandler& category,
    CWyBaseView& listPane, CWyBaseView& detailsPane)
    : engine_(engine), category_(category) {
    frame_ = std::make_unique<lists::ListFrame>(listPane, detailsPane,
                                                "SCModulesAndTokensListHandler:ToolBar");
    lists::Register(this);
    frame_->BindAll(kModuleButtons, this);
    CWyListBoxView& list = frame_->list;
    manufacturer_ = list.listProc0(lists::Str("IDS_SC_P11Module_ManufacturerID").Text());
    path_ = list.listProc2(manufacturer_, 0, lists::Str("IDS_SC_P11Module_Path").Text(), 0);
    list.listProc7(&CellText, this);
    list.listProc9(&SelectionChanged<M>, this);
    HxPKI::Context& context = engine_.Context();
    for (auto it = P11(context).ModulesBegin(context), end = P11(context).ModulesEnd(context);
         !(it == end); ++it)
        AppendRow(it);
}

SCModulesAndTokensListHandler::~SCModulesAndTokensListHandler() {
    lists::Unregister(this);
}

void SCModulesAndTokensListHandler::AppendRow(const PKCS11::ModuleViewIterator& module) {
    rows_.emplace(frame_->AppendRow(), module);
}

void SCModulesAndTokensListHandler::Show() {
    frame_->ShowContainer();
    frame_->BindAll(kModuleButtons, this);
    UpdateDetails();
}

void SCModulesAndTokensListHandler::UpdateDetails() {
    const std::vector<TarvListRow> selected = frame_->Selection();
    const auto found = selected.size() == 1 ? rows_.find(selected.front()) : rows_.end();
    frame_->ShowPage(found == rows_.end()
                         ? lists::NotePage("IDS_SC_P11ModulesNote")
                         : WrapPage(ModulePageBody(*found->second), IsRightToLeftUI()));
    frame_->RedrawBar();
}

void SCModulesAndTokensListHandler::CellText(TarvView, TarvListRow row, TarvListColumn column,
                                             TarvText text, void* client) {
    lists::Quietly([&] {
        if (!lists::IsLive(client)) return;
        auto* self = static_cast<SCModulesAndTokensListHandler*>(client);
        const auto found = self->rows_.find(row);
        if (found == self->rows_.end()) return;
        PKCS11::IModule& module = *found->second;
        lists::FillCell(text, column == self->path_ ? ToUtf8(module.GetPath())
                                                    : ToUtf8(module.GetManufacturerID()));
    });
}

bool SCModulesAndTokensListHandler::OneSelected() {
    return frame_->SelectionCount() == 1;
}

void SCModulesAndTokensListHandler::AddModule() {
    const std::string path = MacP11ModuleBrowser();
    if (path.empty()) return;
    HxPKI::Context& context = engine_.Context();
    PKCS11::CredentialProvider& p11 = P11(context);
    for (auto it = p11.ModulesBegin(context), end = p11.ModulesEnd(context); !(it == end); ++it)
        if (ToUtf8(it->GetPath()) == path) {
            QuickOKAlert(nullptr, lists::Str("IDS_SC_P11ModuleAlreadyLoaded").Text(), nullptr, 0, 0,
                         false);
            return;
        }
    lists::Busy([&] {
        p11.AddModule(context, HxUtil::CText(path.c_str()));
        for (auto it = p11.ModulesBegin(context), end = p11.ModulesEnd(context); !(it == end); ++it)
            if (ToUtf8(it->GetPath()) == path) {
                AppendRow(it);
                category_.AddModuleNode(it);
                break;
            }
    });
    UpdateDetails();
}

void SCModulesAndTokensListHandler::RemoveModule() {
    const TarvListRow row = frame_->FirstSelected();
    const auto found = rows_.find(row);
    if (found == rows_.end()) return;
    HxPKI::Context& context = engine_.Context();
    SCCategoryHandler* node = category_.ChildFor(*found->second);
    P11(context).RemoveModule(context, *found->second);
    rows_.erase(found);
    frame_->list.listProc4(row);
    if (node) category_.RemoveModuleNode(*node);
    UpdateDetails();
}

void SCModulesAndTokensListHandler::Refresh() {
    lists::Busy([&] {
        HxPKI::Context& context = engine_.Context();
        P11(context).Refresh(context, false);
    });
}

// --- one module's tokens ---

SCModuleListHandler::SCModuleListHandler(CQvkHandlerEngineImpl& engine,
                                         const PKCS11::ModuleViewIterator& module,
                                         CWyBaseView& listPane, CWyBaseView& detailsPane)
    : engine_(engine), module_(module) {
    frame_ = std::make_unique<lists::ListFrame>(listPane, detailsPane, "SCModuleListHandler:ToolBar");
    lists::Register(this);
    frame_->BindAll(kTokenButtons, this);
    CWyListBoxView& list = frame_->list;
    label_ = list.listProc0(lists::Str("IDS_SC_TokenMCLV_Label").Text());
    status_ = list.listProc2(label_, 0, lists::Str("IDS_SC_TokenMCLV_Status").Text(), 0);
    list.listProc7(&CellText, this);
    list.listProc9(&SelectionChanged<T>, this);
    for (auto it = module_->TokensBegin(), end = module_->TokensEnd(); !(it == end); ++it)
        TokenAdded(*it);
    HxPKI::Context& context = engine_.Context();
    P11(context).AddTokenObserver(context, this);
}

SCModuleListHandler::~SCModuleListHandler() {
    lists::Unregister(this);
    lists::Quietly([&] {
        HxPKI::Context& context = engine_.Context();
        P11(context).RemoveTokenObserver(context, this);
    });
}

void SCModuleListHandler::Show() {
    frame_->ShowContainer();
    frame_->BindAll(kTokenButtons, this);
    UpdateDetails();
}

void SCModuleListHandler::TokenAdded(PKCS11::IToken& token) {
    lists::Quietly([&] {
        if (!token.GetModule().Equals(*module_)) return;
        for (const auto& [row, held] : rows_)
            if (held == &token) return;
        rows_[frame_->AppendRow()] = &token;
    });
}

void SCModuleListHandler::TokenRemoved(PKCS11::IToken& token) {
    lists::Quietly([&] {
        if (!token.GetModule().Equals(*module_)) return;
        for (auto it = rows_.begin(); it != rows_.end(); ++it)
            if (it->second == &token) {
                const TarvListRow row = it->first;
                rows_.erase(it);
                frame_->list.listProc4(row);
                return;
            }
    });
}

void SCModuleListHandler::UpdateDetails() {
    const std::vector<TarvListRow> selected = frame_->Selection();
    const auto found = selected.size() == 1 ? rows_.find(selected.front()) : rows_.end();
    frame_->ShowPage(found == rows_.end()
                         ? lists::NotePage("IDS_SC_P11ModuleNote")
                         : WrapPage(TokenPageBody(*found->second), IsRightToLeftUI()));
    frame_->RedrawBar();
}

void SCModuleListHandler::CellText(TarvView, TarvListRow row, TarvListColumn column, TarvText text,
                                   void* client) {
    lists::Quietly([&] {
        if (!lists::IsLive(client)) return;
        auto* self = static_cast<SCModuleListHandler*>(client);
        const auto found = self->rows_.find(row);
        if (found == self->rows_.end()) return;
        PKCS11::IToken& token = *found->second;
        if (column == self->label_)
            lists::FillCell(text, ToUtf8(token.GetLabel()));
        else
            lists::FillCell(text, uitext::Str(token.GetLoginState() == HxPKI::kLoggedIn
                                                  ? "IDS_LoggedIn"
                                                  : "IDS_LoggedOut"));
    });
}

PKCS11::IToken* SCModuleListHandler::Selected() {
    if (frame_->SelectionCount() != 1) return nullptr;
    const auto found = rows_.find(frame_->FirstSelected());
    return found == rows_.end() ? nullptr : found->second;
}

bool SCModuleListHandler::CanChangePIN() {
    PKCS11::IToken* token = Selected();
    return token && !token->IsWriteProtected() && !token->HasProtectedAuthPath();
}

bool SCModuleListHandler::CanLogin() {
    PKCS11::IToken* token = Selected();
    return token && token->GetLoginState() != HxPKI::kLoggedIn;
}

bool SCModuleListHandler::CanLogout() {
    PKCS11::IToken* token = Selected();
    return token && token->GetLoginState() == HxPKI::kLoggedIn;
}

void SCModuleListHandler::ChangePIN() {
    PKCS11::IToken* token = Selected();
    if (!token) return;
    const PasswordChecker<PKCS11::IToken> current(token);
    osutil::SecretBytes fresh;
    if (!QvkHandlerWorkflows_ChangePassword(CUIContext(), uitext::Str("IDS_ChangePwd_CredFileTitle"),
                                            current, PasswordQualifier(), fresh))
        return;
    qvkui::WipedText pin(fresh);
    token->ChangePassword(HxUtil::CConstText((*pin).Text()));
}

void SCModuleListHandler::Login() {
    PKCS11::IToken* token = Selected();
    if (token && QvkHandlerWorkflows_LoginCredential(*token, ToUtf8(token->GetLabel()))) {
        frame_->list.listProc12(frame_->FirstSelected());
        frame_->RedrawBar();
    }
}

void SCModuleListHandler::Logout() {
    if (PKCS11::IToken* token = Selected()) {
        token->Logout();
        frame_->list.listProc12(frame_->FirstSelected());
        frame_->RedrawBar();
    }
}

void SCModuleListHandler::Refresh() {
    lists::Busy([&] {
        HxPKI::Context& context = engine_.Context();
        P11(context).Refresh(context, false);
    });
}

} // namespace QvkHandler
