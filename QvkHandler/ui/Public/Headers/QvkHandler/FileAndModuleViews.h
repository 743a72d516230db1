// The lists above the digital IDs in the settings console: the attached digital-ID files (attach,
// detach, change the password, set the password time-out, log in and out), the loaded PKCS#11
// modules (load, unload) and the tokens of one module (change the PIN, log in and out).  Each
// kind has one tool bar, bound to the list shown last.
#pragma once
#include <HxPKI/Providers/FileCredentialProvider.h>
#include <HxPKI/Providers/PKCS11Provider.h>
#include <HxUtil/Base.h>

#include <TarvUiViewer.h>
#include <TarvViewsHFT.h>

#include <map>
#include <memory>
#include <string>

class CQvkHandlerEngineImpl;
class CWyBaseView;

namespace QvkHandler {

namespace lists {
class ListFrame;
}
class SCModulesAndTokensCategoryHandler;

class SCFileListHandler : public HxUtil::CBase, public HxCrypt::ICredentialFileObserver {
public:
    SCFileListHandler(CQvkHandlerEngineImpl& engine, CWyBaseView& listPane, CWyBaseView& detailsPane);
    virtual ~SCFileListHandler();
    SCFileListHandler(const SCFileListHandler&) = delete;
    SCFileListHandler& operator=(const SCFileListHandler&) = delete;

    void Show();
    void FileAdded(HxCrypt::ICredentialFile& file) override;
    void FileRemoved(HxCrypt::ICredentialFile& file) override;

    void AttachFile();
    void DetachFile();
    void ChangePassword();
    void PasswordPolicy();
    void Login();
    void Logout();
    void Refresh();
    bool Always() { return true; }
    bool OneSelected();
    bool CanLogin();
    bool CanLogout();

private:
    HxCrypt::ICredentialFile* Selected();
    TarvListRow RowOf(HxCrypt::ICredentialFile& file) const;
    void RedrawSelected();
    static void CellText(TarvView, TarvListRow row, TarvListColumn column, TarvText text,
                         void* client);

    CQvkHandlerEngineImpl& engine_;
    std::unique_ptr<lists::ListFrame> frame_;
    TarvListColumn name_ = nullptr, folder_ = nullptr, status_ = nullptr;
    std::map<TarvListRow, HxCrypt::ICredentialFile*> rows_;
};

// Asks, in a modal dialog over parent, for the library path of a PKCS#11 module; empty when
// the user cancels.
std::string MacP11ModuleBrowser(TarvUiWindow parent = nullptr);

class SCModulesAndTokensListHandler : public HxUtil::CBase {
public:
    SCModulesAndTokensListHandler(CQvkHandlerEngineImpl& engine,
                                  SCModulesAndTokensCategoryHandler& category,
                                  CWyBaseView& listPane, CWyBaseView& detailsPane);
    virtual ~SCModulesAndTokensListHandler();

    void Show();
    void AddModule();
    void RemoveModule();
    void Refresh();
    void UpdateDetails();
    bool Always() { return true; }
    bool OneSelected();

private:
    void AppendRow(const PKCS11::ModuleViewIterator& module);
    static void CellText(TarvView, TarvListRow row, TarvListColumn column, TarvText text,
                         void* client);

    CQvkHandlerEngineImpl& engine_;
    SCModulesAndTokensCategoryHandler& category_;
    std::unique_ptr<lists::ListFrame> frame_;
    TarvListColumn manufacturer_ = nullptr, path_ = nullptr;
    std::map<TarvListRow, PKCS11::ModuleViewIterator> rows_;
};

class SCModuleListHandler : public HxUtil::CBase, public PKCS11::ITokenObserver {
public:
    SCModuleListHandler(CQvkHandlerEngineImpl& engine, const PKCS11::ModuleViewIterator& module,
                        CWyBaseView& listPane, CWyBaseView& detailsPane);
    ~SCModuleListHandler() override;

    void Show();
    void TokenAdded(PKCS11::IToken& token) override;
    void TokenRemoved(PKCS11::IToken& token) override;

    void ChangePIN();
    void Login();
    void Logout();
    void Refresh();
    void UpdateDetails();
    bool Always() { return true; }
    bool CanChangePIN();
    bool CanLogin();
    bool CanLogout();

private:
    PKCS11::IToken* Selected();
    static void CellText(TarvView, TarvListRow row, TarvListColumn column, TarvText text,
                         void* client);

    CQvkHandlerEngineImpl& engine_;
    PKCS11::ModuleViewIterator module_;
    std::unique_ptr<lists::ListFrame> frame_;
    TarvListColumn label_ = nullptr, status_ = nullptr;
    std::map<TarvListRow, PKCS11::IToken*> rows_;
};

} // namespace QvkHandler
