// The list of attached digital-ID files and what its tool bar does to the selected file.
#include "QvkHandler/FileAndModuleViews.h"

#include "QvkHandler/Engine.h"
#include "QvkHandler/LoginWorkflows.h"
#include "QvkHandler/PasswordChecks.h"
#include "QvkHandler/PasswordTimeoutDlg.h"
#include "QvkHandler/ProviderImports.h"
#include "QvkHandler/Workflows.h"

#include "DialogTexts.h"
#include "ListFrame.h"
#include "UiTexts.h"

#include <HxPKI/Context.h>
#include <HxPKI/Providers/CredentialFile.h>

#include <array>
#include <limits>

namespace QvkHandler {

using lists::ButtonSpec;

namespace {

using F = SCFileListHandler;

const std::array<lists::ButtonDef, 7> kButtons = {{
    {{"SCFileListHandler:AttachFile", "IDS_SC_FileAttach_Button", nullptr},
     &lists::Execute<F, &F::AttachFile>, &lists::Enabled<F, &F::Always>},
    {{"SCFileListHandler:DetachFile", "IDS_SC_FileDetach_Button", nullptr},
     &lists::Execute<F, &F::DetachFile>, &lists::Enabled<F, &F::OneSelected>},
    {{"SCFileListHandler:ChangePassword", "IDS_SC_FileChangePwd_Button", nullptr},
     &lists::Execute<F, &F::ChangePassword>, &lists::Enabled<F, &F::OneSelected>},
    {{"SCFileListHandler:PasswordPolicy", "IDS_SC_FilePwdPolicy_Button", "C_Timeout_Md_N.png"},
     &lists::Execute<F, &F::PasswordPolicy>, &lists::Enabled<F, &F::OneSelected>},
    {{"SCFileListHandler:Login", "IDS_SC_FileLogin_Button", nullptr},
     &lists::Execute<F, &F::Login>, &lists::Enabled<F, &F::CanLogin>},
    {{"SCFileListHandler:Logout", "IDS_SC_FileLogout_Button", nullptr},
     &lists::Execute<F, &F::Logout>, &lists::Enabled<F, &F::CanLogout>},
    {{"SCFileListHandler:Refresh", "IDS_SC_Refresh_Button", "A_RefreshPolicies_Lg_N.png"},
     &lists::Execute<F, &F::Refresh>, &lists::Enabled<F, &F::Always>},
}};

std::string PathOf(HxCrypt::ICredentialFile& file) {
    return ToUtf8(file.getAccessor()->GetPathText());
}

bool SameFile(HxCrypt::ICredentialFile& a, HxCrypt::ICredentialFile& b) {
    return &a == &b || a.getAccessor()->IsSameFile(*b.getAccessor());
}

// A read-only file is reported and refused.
bool ReadOnly(HxCrypt::ICredentialFile& file) {
    auto* held = dynamic_cast<HxCrypt::FCPFile*>(&file);
    return held && CheckCredentialFileWritable(held->Impl());
}

HxCrypt::CSecData PasswordForm(const osutil::SecretBytes& password) {
    qvkui::WipedText text(password);
    return HxCrypt::MakeP12PasswordKey(HxUtil::CConstText((*text).Text()));
}

} // namespace

SCFileListHandler::SCFileListHandler(CQvkHandlerEngineImpl& engine, CWyBaseView& listPane,
                                     CWyBaseView& detailsPane)
    : engine_(engine) {
    frame_ = std::make_unique<lists::ListFrame>(listPane, detailsPane, "SCFileListHandler:ToolBar");
    lists::Register(this);
    frame_->BindAll(kButtons, this);
    CWyListBoxView& list = frame_->list;
    name_ = list.listProc0(lists::Str("IDS_SC_FileMCLV_Name").Text());
    folder_ = list.listProc2(name_, 0, lists::Str("IDS_SC_FileMCLV_Folder").Text(), 0);
    status_ = list.listProc2(folder_, 0, lists::Str("IDS_SC_TokenMCLV_Status").Text(), 0);
    list.listProc7(&CellText, this);
    list.listProc9([](TarvView, TarvListRow, int32_t, void*) {}, this);
    HxPKI::Context& context = engine_.Context();
    HxCrypt::FileCredentialProvider& files = HxCrypt::FileCredentialProvider::FindProvider(context);
    for (auto it = files.FilesBegin(context), end = files.FilesEnd(context); !(it == end); ++it)
        FileAdded(*it);
    if (frame_->SelectionCount() == 0 && !rows_.empty()) list.listProc6(rows_.begin()->first);
    frame_->ShowNote(lists::NotePage("IDS_SC_DigitalIDFilesNote"));
    files.AddFileObserver(context, this);
}

SCFileListHandler::~SCFileListHandler() {
    lists::Unregister(this);
    lists::Quietly([&] {
        HxPKI::Context& context = engine_.Context();
        HxCrypt::FileCredentialProvider::FindProvider(context).RemoveFileObserver(context, this);
    });
}

void SCFileListHandler::Show() {
    frame_->ShowContainer();
    frame_->BindAll(kButtons, this);
    frame_->ShowNote(lists::NotePage("IDS_SC_DigitalIDFilesNote"));
}

TarvListRow SCFileListHandler::RowOf(HxCrypt::ICredentialFile& file) const {
    for (const auto& [row, held] : rows_)
        if (SameFile(*held, file)) return row;
    return nullptr;
}

void SCFileListHandler::FileAdded(HxCrypt::ICredentialFile& file) {
    lists::Quietly([&] {
        if (!RowOf(file)) rows_[frame_->AppendRow()] = &file;
    });
}

void SCFileListHandler::FileRemoved(HxCrypt::ICredentialFile& file) {
    lists::Quietly([&] {
        if (const TarvListRow row = RowOf(file)) {
            rows_.erase(row);
            frame_->list.listProc4(row);
        }
    });
}

void SCFileListHandler::CellText(TarvView, TarvListRow row, TarvListColumn column, TarvText text,
                                 void* client) {
    lists::Quietly([&] {
        if (!lists::IsLive(client)) return;
        auto* self = static_cast<SCFileListHandler*>(client);
        const auto found = self->rows_.find(row);
        if (found == self->rows_.end()) return;
        const std::string path = PathOf(*found->second);
        const size_t slash = path.find_last_of('/');
        std::string cell;
        if (column == self->name_)
            cell = slash == std::string::npos ? path : path.substr(slash + 1);
        else if (column == self->folder_)
            cell = slash == std::string::npos ? "" : path.substr(0, slash);
        else if (column == self->status_)
            cell = uitext::Str(found->second->isLoggedIn() ? "IDS_LoggedIn" : "IDS_LoggedOut");
        lists::FillCell(text, cell);
    });
}

HxCrypt::ICredentialFile* SCFileListHandler::Selected() {
    const auto found = rows_.find(frame_->FirstSelected());
    return found == rows_.end() ? nullptr : found->second;
}

bool SCFileListHandler::OneSelected() {
    return frame_->SelectionCount() == 1;
}

bool SCFileListHandler::CanLogin() {
    return OneSelected() && Selected() && !Selected()->isLoggedIn();
}

bool SCFileListHandler::CanLogout() {
    return OneSelected() && Selected() && Selected()->isLoggedIn();
}

void SCFileListHandler::RedrawSelected() {
    frame_->list.listProc12(frame_->FirstSelected());
    frame_->RedrawBar();
}

void SCFileListHandler::AttachFile() {
    std::string path;
    if (!QvkHandlerWorkflows_ChooseProfileFile(CUIContext(), path)) return;
    SCCredPropHandler_AddDigitalID(path, engine_); // the row comes through FileAdded
}

void SCFileListHandler::DetachFile() {
    HxCrypt::ICredentialFile* file = Selected();
    if (!file) return;
    HxPKI::Context& context = engine_.Context();
    HxCrypt::FileCredentialProvider& files = HxCrypt::FileCredentialProvider::FindProvider(context);
    for (auto it = files.FilesBegin(context), end = files.FilesEnd(context); !(it == end); ++it)
        if (SameFile(*it, *file)) {
            files.RemoveFile(context, it); // the row goes through FileRemoved
            return;
        }
}

void SCFileListHandler::ChangePassword() {
    HxCrypt::ICredentialFile* file = Selected();
    if (!file || ReadOnly(*file)) return;
    const PasswordChecker<HxCrypt::ICredentialFile> current(file);
    osutil::SecretBytes fresh;
    if (!QvkHandlerWorkflows_ChangePassword(CUIContext(), uitext::Str("IDS_ChangePwd_CredFileTitle"),
                                            current, PasswordQualifier(), fresh))
        return;
    file->changePassword(PasswordForm(fresh));
}

void SCFileListHandler::PasswordPolicy() {
    HxCrypt::ICredentialFile* file = Selected();
    if (!file || ReadOnly(*file)) return;
    // A locked file keeps its time-out to itself: it is read once the file is open.
    const bool wasLoggedIn = file->isLoggedIn();
    if (!wasLoggedIn && !QvkHandlerWorkflows_UnlockCredentialFile(*file)) return;
    const int32_t timeout = static_cast<int32_t>(
        std::clamp<int64_t>(file->getPasswordTimeout(), -1, std::numeric_limits<int32_t>::max()));
    int32_t chosen;
    if (!wasLoggedIn) {
        chosen = RunRtkPasswordTimeoutDialog(CUIContext(), 0, timeout);
    } else {
        const PasswordChecker<HxCrypt::ICredentialFile> check(file);
        chosen = RunRtkPasswordTimeoutDialog(CUIContext(), 0, timeout, check);
    }
    if (chosen != timeout) file->setPasswordTimeout(chosen);
    RedrawSelected();
}

void SCFileListHandler::Login() {
    HxCrypt::ICredentialFile* file = Selected();
    if (file && QvkHandlerWorkflows_UnlockCredentialFile(*file)) RedrawSelected();
}

void SCFileListHandler::Logout() {
    if (HxCrypt::ICredentialFile* file = Selected()) {
        file->logout();
        RedrawSelected();
    }
}

void SCFileListHandler::Refresh() {
    lists::Busy([&] {
        HxPKI::Context& context = engine_.Context();
        HxCrypt::FileCredentialProvider::FindProvider(context).Refresh(context, false);
    });
}

} // namespace QvkHandler
