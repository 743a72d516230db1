// The roaming-credential accounts in the settings console: the accounts list (add, remove,
// import, export, log in and out, refresh) and one digital-ID list per account.  The roaming
// provider, its accounts and the wizards the lists start come from the roaming layer; until it
// is part of the handler the console reaches them through the seams below (a test puts
// recording doubles in).
#pragma once
#include <QvkHandler/CredentialViews.h>

#include <HxPKI/Credential.h>
#include <HxUtil/Base.h>

#include "CHxCab.h"
#include "CHxText.h"

#include <TarvViewsHFT.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace RC {

// An account on a roaming-credential signing server; its login states are those of the PKI
// layer's logins.
class IServerAccount : public HxPKI::IAuthenticatable {
public:
    virtual std::string GetName() = 0;      // UTF-8; may be empty
    virtual std::string GetServerURL() = 0; // UTF-8
    // Asks the server for the account's digital IDs again.
    virtual void RefreshCredentials(int32_t value) = 0;
};

class IServerAccountObserver {
public:
    virtual ~IServerAccountObserver() = default;
    virtual void accountAdded(IServerAccount&) {}
    virtual void accountRemoved(IServerAccount&) {}
    virtual void accountChanged(IServerAccount&) {}
};

// The roaming provider of the engine's context, as the console uses it.
class IRoamingProvider {
public:
    virtual ~IRoamingProvider() = default;
    virtual void Refresh(int32_t value) = 0;
    virtual std::vector<IServerAccount*> Accounts() = 0;
    virtual void RemoveAccount(size_t position) = 0;
    virtual void AddObserver(IServerAccountObserver* observer) = 0;
    virtual void RemoveObserver(IServerAccountObserver* observer) = 0;
    // The account that holds a digital ID of this provider, or null.
    virtual IServerAccount* AccountOf(const HxPKI::Credential& id) = 0;
};

} // namespace RC

namespace QvkHandler {

// What the FDF export wizard is handed for one account's server settings.
class RCExportClient {
public:
    RCExportClient(std::string name, std::string url) : name_(std::move(name)), url_(std::move(url)) {}
    CHxText getWizardTitle() const;
    bool canSignFDF() const { return true; }
    bool canIncludeSenderCertificates() const { return false; }
    CHxText getDataTypeText() const;
    // The name, " (", the URL, ")" and a carriage return.
    std::string getContentText() const;
    CHxText getDefaultFileName() const;
    CHxText getSignReason() const;
    CHxText getMailBody() const;
    int32_t getRequiredViewerVersion() const { return 7; }
    // "qvkline:tqrvConfig:<date>:<8 upper-case hex digits>", a new random part every call.
    std::string getFDFIdentifier() const;
    // 4 (an FDF file) and 5 (an FDF by e-mail) only.
    bool supportsExportFormat(int32_t format) const { return format == 4 || format == 5; }
    // Entry "0": "Name", "Type" DirSettings, "SubType" Orvane.Tqrv.v0, "Attr" {"URL"}.
    CHxCab writeFDFData() const;
    // The CMS and certificate-file contents are not supported: they throw.
    CHxCab getCMSContent() const;
    CHxCab getCertificateFileContent() const;

private:
    std::string name_, url_;
};

struct RoamingServices {
    RC::IRoamingProvider* provider = nullptr;
    std::function<void(const std::string& name, const std::string& url)> addAccountWizard;
    std::function<void(const RCExportClient& client)> exportWizard;
    // Opens a chosen FDF of server settings (the host's open, then the signing-server import).
    std::function<void(const std::string& path)> openServerSettings;
};
RoamingServices& RoamingListServices();

// One account's digital IDs.
class RCAccountListHandler : public SCCredListHandler {
public:
    RCAccountListHandler(CQvkHandlerEngineImpl& engine, RC::IServerAccount* account,
                         CWyBaseView& listPane, CWyBaseView& detailsPane);
    bool acceptsCredential(const HxPKI::Credential& id) override;
    const char* getNoteText() override { return "IDS_SC_RCNote"; }
    void refresh() override;
    void Detach() { account_ = nullptr; }

private:
    RC::IServerAccount* account_;
};

class RCListHandler : public HxUtil::CBase, public RC::IServerAccountObserver {
public:
    RCListHandler(CQvkHandlerEngineImpl& engine, CWyBaseView& listPane, CWyBaseView& detailsPane);
    ~RCListHandler() override;
    RCListHandler(const RCListHandler&) = delete;
    RCListHandler& operator=(const RCListHandler&) = delete;

    void Show();
    void accountAdded(RC::IServerAccount& account) override;
    void accountRemoved(RC::IServerAccount& account) override;
    void accountChanged(RC::IServerAccount& account) override;

    void AddAccount();
    void RemoveAccount();
    void ImportSettings();
    void exportButtonProc();
    void Login();
    void Logout();
    void Refresh();
    bool Always() { return true; }
    bool OneSelected();
    bool CanLogout();

private:
    RC::IServerAccount* Selected();
    TarvListRow RowOf(RC::IServerAccount& account) const;
    static void CellText(TarvView, TarvListRow row, TarvListColumn column, TarvText text,
                         void* client);

    CQvkHandlerEngineImpl& engine_;
    std::unique_ptr<lists::ListFrame> frame_;
    TarvListColumn name_ = nullptr, host_ = nullptr, status_ = nullptr;
    std::map<TarvListRow, RC::IServerAccount*> rows_;
};

} // namespace QvkHandler
