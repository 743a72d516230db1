// The roaming accounts list, one account's digital IDs, and the export of an account's server
// settings.
#include "QvkHandler/RoamingViews.h"

#include "QvkHandler/Engine.h"
#include "QvkHandler/LoginWorkflows.h"

#include "CSubPluginPrefs.h"
#include "CUIOpenDlg.h"
#include "DialogTexts.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "CFDFEncoder.h"
#include "FDFExport/FDFExportWizard.h"
#include "FDFImport.h"
#include "ListFrame.h"
#include "StringTable.h"
#include "UiTexts.h"
#include "SafeFormat.h"

#include <HxCrypt/Algorithms/Random.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Time.h>
#include <Jq_MemImpl.h>
#include <Jq_TimeDate.h>

#include <QvkHandler/WorkflowDrivers.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <typeinfo>

namespace QvkHandler {

using lists::ButtonSpec;

namespace {

using R = RCListHandler;

const std::array<lists::ButtonDef, 7> kButtons = {{
    {{"RCListHandler:Add", "IDS_SC_RC_AddAccount_Button", "A_AddServer_Lg_N.png"},
     &lists::Execute<R, &R::AddAccount>, &lists::Enabled<R, &R::Always>},
    {{"RCListHandler:Remove", "IDS_SC_RC_RemoveAccount_Button", "A_Delete_Lg_N.png"},
     &lists::Execute<R, &R::RemoveAccount>, &lists::Enabled<R, &R::OneSelected>},
    {{"RCListHandler:Import", "IDS_SC_ImportServerButton", "A_ImportCertificate_Lg_N.png"},
     &lists::Execute<R, &R::ImportSettings>, &lists::Enabled<R, &R::Always>},
    {{"RCListHandler:Export", "IDS_SC_ExportServerButton", "A_ExportCertificate_Lg_N.png"},
     &lists::Execute<R, &R::exportButtonProc>, &lists::Enabled<R, &R::OneSelected>},
    {{"RCListHandler:Login", "IDS_SC_RC_Login_Button", nullptr}, &lists::Execute<R, &R::Login>,
     &lists::Enabled<R, &R::OneSelected>},
    {{"RCListHandler:Logout", "IDS_SC_RC_Logout_Button", nullptr}, &lists::Execute<R, &R::Logout>,
     &lists::Enabled<R, &R::CanLogout>},
    {{"RCListHandler:Refresh", "IDS_SC_Refresh_Button", "A_RefreshPolicies_Lg_N.png"},
     &lists::Execute<R, &R::Refresh>, &lists::Enabled<R, &R::Always>},
}};

[[noreturn]] void Unsupported(int32_t line) {
    throw HxUtil::CErr(lists::kModule, line);
}

const char* StatusKey(uint32_t state) {
    if (state <= 1) return "IDS_SC_RC_AuthStatusLoggedIn";
    if (state == 2) return "IDS_SC_RC_AuthStatusNotLoggedIn";
    if (state <= 7) return "IDS_SC_RC_AuthStatusInProgress";
    return nullptr;
}

} // namespace

RoamingServices& RoamingListServices() {
    static RoamingServices services;
    return services;
}

// --- the provider's accounts ---

RoamingAccounts::RoamingAccounts(CQvkHandlerEngineImpl& engine) : context_(&engine.Context()) {}

RC::RCPSession* RoamingAccounts::Session() const {
    return RC::CredentialProvider::FromContext(*context_) ? RC::CredentialProvider::FindSession(*context_)
                                                          : nullptr;
}

std::vector<RC::IServerAccount*> RoamingAccounts::List() const {
    std::vector<RC::IServerAccount*> out;
    RC::CredentialProvider* provider = RC::CredentialProvider::FromContext(*context_);
    if (!provider || !Session()) return out;
    for (auto it = provider->AccountsBegin(*context_); it != provider->AccountsEnd(*context_); ++it)
        out.push_back(it->get());
    return out;
}

void RoamingAccounts::Refresh(bool force) {
    if (RC::CredentialProvider* provider = RC::CredentialProvider::FromContext(*context_))
        if (Session()) provider->Refresh(*context_, force);
}

void RoamingAccounts::Remove(RC::IServerAccount& account) {
    RC::CredentialProvider* provider = RC::CredentialProvider::FromContext(*context_);
    if (!provider || !Session()) return;
    for (auto it = provider->AccountsBegin(*context_); it != provider->AccountsEnd(*context_); ++it)
        if (it->get() == &account) {
            if ((*it)->Id()) provider->RemoveAccount(*context_, RC::AccountID(*(*it)->Id()));
            return;
        }
}

void RoamingAccounts::AddObserver(RC::IServerAccountObserver* observer) {
    RC::CredentialProvider* provider = RC::CredentialProvider::FromContext(*context_);
    if (provider && Session()) provider->AddAccountObserver(*context_, observer);
}

void RoamingAccounts::RemoveObserver(RC::IServerAccountObserver* observer) {
    RC::CredentialProvider* provider = RC::CredentialProvider::FromContext(*context_);
    if (provider && Session()) provider->RemoveAccountObserver(*context_, observer);
}

RC::IServerAccount* RoamingAccounts::AccountOf(const HxPKI::Credential& id) {
    if (!id.GetProvider() || std::strcmp(id.GetProvider()->GetID(), RC::CredentialProvider::kID) != 0)
        return nullptr;
    try {
        return &RC::RCPCredential::AccountOf(id);
    } catch (const std::bad_cast&) {
        return nullptr;
    }
}

std::string RoamingAccounts::NameOf(const RC::IServerAccount& account) {
    return HxUtil::ToString(account.GetFriendlyName()).c_str();
}

std::string RoamingAccounts::URLOf(const RC::IServerAccount& account) {
    return account.GetServerURL().GetText().c_str();
}

// --- the export client ---

CHxText myFDFExportWizardClient::getWizardTitle() const {
    return lists::Str("IDS_FDFEXPORT_WIZARD_TITLE_Tqrv");
}
CHxText myFDFExportWizardClient::getDataTypeText() const {
    return lists::Str("IDS_ImportDataType_RoamingIDServer");
}
std::string myFDFExportWizardClient::getContentText() const {
    return name_ + " (" + url_ + ")\r";
}
CHxText myFDFExportWizardClient::getDefaultFileName() const {
    return lists::Str("IDS_ExportTqrvFileName");
}
CHxText myFDFExportWizardClient::getSignReason() const {
    return lists::Str("IDS_ExportSigReason_Generic");
}
CHxText myFDFExportWizardClient::getMailBody() const {
    return lists::Str("IDS_ExportBodyContainsTqrvConfig");
}
CHxCab myFDFExportWizardClient::getCMSContent() const {
    Unsupported(__LINE__);
}
CHxCab myFDFExportWizardClient::getCertificateFileContent() const {
    Unsupported(__LINE__);
}

std::string myFDFExportWizardClient::getFDFIdentifier() const {
    HxUtil::CTime now;
    char* date = now.Date() ? now.Date()->Format(5) : nullptr;
    std::string out = std::string("qvkline:tqrvConfig:") + (date ? date : "") + ":";
    if (date) Jq_MemFree(date);
    uint8_t random[4] = {};
    HxCrypt::generateRandom(random, sizeof random);
    char hex[9];
    SafeSnprintf(hex, sizeof hex, "%02X%02X%02X%02X", random[0], random[1], random[2], random[3]);
    return out + hex;
}

CHxText myFDFExportWizardClient::GetContentsText() {
    return qvkui::Utf8Text(getContentText());
}

CHxText myFDFExportWizardClient::GetPacketID() {
    return CHxText(getFDFIdentifier().c_str(), TextEncoding::PDFText);
}

void myFDFExportWizardClient::AddToFDF(CFDFEncoder& fdfData) {
    fdfData.SetTqrvSettings(writeFDFData());
}

CHxCab myFDFExportWizardClient::writeFDFData() const {
    CHxCab data, entry, attr;
    data.EnsureCab();
    entry.PutText("Name", qvkui::Utf8Text(name_).Text());
    entry.PutAtom("Type", CHxText("DirSettings", TextEncoding::PDFText).ToAtom());
    entry.PutAtom("SubType", CHxText("Orvane.Tqrv.v0", TextEncoding::PDFText).ToAtom());
    attr.PutText("URL", qvkui::Utf8Text(url_).Text());
    attr.EnsureCab();
    entry.PutCab("Attr", attr.Handover());
    data.PutCab("0", entry.Handover());
    return data;
}

// --- one account's IDs ---

RCAccountListHandler::RCAccountListHandler(CQvkHandlerEngineImpl& engine,
                                           RC::IServerAccount* account, CWyBaseView& listPane,
                                           CWyBaseView& detailsPane)
    : SCCredListHandler(engine, listPane, detailsPane, false), account_(account) {
    fillCredentialList();
}

bool RCAccountListHandler::acceptsCredential(const HxPKI::Credential& id) {
    return account_ && RoamingAccounts::AccountOf(id) == account_;
}

void RCAccountListHandler::refresh() {
    if (account_) account_->Refresh(false);
}

// --- the accounts ---

RCListHandler::RCListHandler(CQvkHandlerEngineImpl& engine, CWyBaseView& listPane,
                             CWyBaseView& detailsPane)
    : engine_(engine), accounts_(engine) {
    frame_ = std::make_unique<lists::ListFrame>(listPane, detailsPane, "RCListHandler:ToolBar");
    lists::Register(this);
    frame_->BindAll(kButtons, this);
    CWyListBoxView& list = frame_->list;
    name_ = list.listProc0(lists::Str("IDS_SC_RC_NameCol").Text());
    host_ = list.listProc2(name_, 0, lists::Str("IDS_SC_RC_HostCol").Text(), 0);
    status_ = list.listProc2(host_, 0, lists::Str("IDS_SC_RC_AuthStatusCol").Text(), 0);
    list.listProc7(&CellText, this);
    list.listProc9(
        [](TarvView, TarvListRow, int32_t, void* client) {
            lists::Quietly([&] {
                if (lists::IsLive(client)) static_cast<RCListHandler*>(client)->frame_->RedrawBar();
            });
        },
        this);
    accounts_.Refresh(false);
    for (RC::IServerAccount* account : accounts_.List())
        AccountAdded(*account);
    accounts_.AddObserver(this);
    frame_->ShowNote(lists::NotePage("IDS_SC_RCNote"));
}

RCListHandler::~RCListHandler() {
    lists::Unregister(this);
    lists::Quietly([&] { accounts_.RemoveObserver(this); });
}

void RCListHandler::Show() {
    frame_->ShowContainer();
    frame_->BindAll(kButtons, this);
    frame_->ShowNote(lists::NotePage("IDS_SC_RCNote"));
}

TarvListRow RCListHandler::RowOf(RC::IServerAccount& account) const {
    for (const auto& [row, held] : rows_)
        if (held == &account) return row;
    return nullptr;
}

void RCListHandler::AccountAdded(RC::IServerAccount& account) {
    lists::Quietly([&] {
        if (!RowOf(account)) rows_[frame_->AppendRow()] = &account;
    });
}

void RCListHandler::AccountRemoved(RC::IServerAccount& account) {
    lists::Quietly([&] {
        if (const TarvListRow row = RowOf(account)) {
            rows_.erase(row);
            frame_->list.listProc4(row);
        }
    });
}

void RCListHandler::AccountChanged(RC::IServerAccount& account) {
    lists::Quietly([&] {
        if (const TarvListRow row = RowOf(account)) frame_->list.listProc12(row);
    });
}

void RCListHandler::CellText(TarvView, TarvListRow row, TarvListColumn column, TarvText text,
                             void* client) {
    lists::Quietly([&] {
        if (!lists::IsLive(client)) return;
        auto* self = static_cast<RCListHandler*>(client);
        const auto found = self->rows_.find(row);
        if (found == self->rows_.end()) return;
        RC::IServerAccount& account = *found->second;
        std::string cell;
        if (column == self->name_) {
            cell = RoamingAccounts::NameOf(account);
            if (cell.empty()) cell = uitext::Str("IDS_SC_RC_NameColEmpty");
        } else if (column == self->host_) {
            cell = RoamingAccounts::URLOf(account);
        } else if (const char* key = StatusKey(account.GetLoginState())) {
            cell = uitext::Str(key);
        }
        lists::FillCell(text, cell);
    });
}

RC::IServerAccount* RCListHandler::Selected() {
    if (frame_->SelectionCount() != 1) return nullptr;
    const auto found = rows_.find(frame_->FirstSelected());
    return found == rows_.end() ? nullptr : found->second;
}

bool RCListHandler::OneSelected() {
    return frame_->SelectionCount() == 1;
}

bool RCListHandler::CanLogout() {
    RC::IServerAccount* account = Selected();
    return account && account->GetLoginState() == HxPKI::kLoggedIn;
}

void RCListHandler::AddAccount() {
    if (RoamingListServices().addAccountWizard)
        RoamingListServices().addAccountWizard("", "");
    else
        RCAccountCategoryHandler_AddAccount(engine_, "", "");
}

void RCListHandler::RemoveAccount() {
    // The row goes through AccountRemoved.
    if (RC::IServerAccount* account = Selected()) accounts_.Remove(*account);
}

void RCListHandler::ImportSettings() {
    CHxPathName folder;
    CQvkHandlerPrefs().GetPathName("RizOre:ImportPath", folder, 0, TarvStandardFolder::kDocuments);
    if (folder.IsEmpty()) folder.SetToStandardFolder(0, TarvStandardFolder::kDocuments, true);
    CUIOpenFileDlg dialog(1, 1);
    dialog.SetStartingPath(folder, nullptr);
    dialog.SetTitle(static_cast<uint16_t>(StringTableNumber("IDS_IMPORT_SERVER_INFO")));
    dialog.AddFilter(static_cast<uint16_t>(StringTableNumber("IDS_FileType_FDFServerSettings")),
                     "fdf", 0, 0);
    if (!dialog.Run() || dialog.PathCount() == 0) return;
    // The host's import hands the FDF to the signing-server client, whose wizard adds the
    // account: its row comes with the provider's event.
    HostImportFDF(dialog.GetPath(0), dialog.Title());
    Show();
}

void RCListHandler::exportButtonProc() {
    RC::IServerAccount* account = Selected();
    if (!account) return;
    myFDFExportWizardClient client(RoamingAccounts::NameOf(*account), RoamingAccounts::URLOf(*account));
    if (RoamingListServices().exportWizard)
        RoamingListServices().exportWizard(client);
    else
        RunFDFExportWizard(CUIContext(), client);
}

void RCListHandler::Login() {
    RC::IServerAccount* account = Selected();
    if (!account) return;
    QvkHandlerWorkflows_LoginAccount(&engine_.Context(), *account,
                                     uitext::Str("IDS_SC_RC_PasswordTitle"),
                                     uitext::Str("IDS_SC_RC_PasswordPrompt"), CUIContext());
    accounts_.Refresh(false);
}

void RCListHandler::Logout() {
    RC::IServerAccount* account = Selected();
    if (account && account->GetLoginState() == HxPKI::kLoggedIn) account->Logout();
    frame_->list.listProc12(frame_->FirstSelected());
}

void RCListHandler::Refresh() {
    accounts_.Refresh(true);
}

bool RCAccountCategoryHandler_AddAccount(CQvkHandlerEngineImpl& engine, const std::string& name,
                                         const std::string& url) {
    return RunAddRoamingAccountWizard(engine.Context(), name, url) != 2;
}

} // namespace QvkHandler
