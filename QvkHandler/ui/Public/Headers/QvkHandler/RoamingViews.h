// The roaming-credential accounts in the settings console: the accounts list (add, remove,
// import, export, log in and out, refresh) and one digital-ID list per account, over the
// roaming provider of the engine's context.  The wizards the list starts are reached through
// the seams below (the add-account and FDF export wizards when none is set; a test puts
// recording doubles in).
#pragma once
#include <QvkHandler/CredentialViews.h>

#include <HxPKI/Credential.h>
#include <HxUtil/Base.h>
#include <RC/RCCredentialProvider.h>

#include "CHxCab.h"
#include "CHxText.h"
#include "IFDFExportWizardClient.h"

#include <TarvViewsHFT.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QvkHandler {

// The roaming provider of the engine's context as the console uses it: the session's accounts
// in the provider's order, their events, their removal; without a provider or a session it
// has no accounts and tells nothing.
class RoamingAccounts {
public:
    explicit RoamingAccounts(CQvkHandlerEngineImpl& engine);
    std::vector<RC::IServerAccount*> List() const;
    // Stored accounts not loaded yet are added; force asks the servers again.
    void Refresh(bool force);
    // Walks the accounts to the one given and removes it (its event removes the rows).
    void Remove(RC::IServerAccount& account);
    void AddObserver(RC::IServerAccountObserver* observer);
    void RemoveObserver(RC::IServerAccountObserver* observer);
    // The account that holds a digital ID of this provider, or null.
    static RC::IServerAccount* AccountOf(const HxPKI::Credential& id);
    // The account's name and the text of its server URL, in UTF-8.
    static std::string NameOf(const RC::IServerAccount& account);
    static std::string URLOf(const RC::IServerAccount& account);

private:
    // The context's roaming session, looked up each time: it may close before the console.
    RC::RCPSession* Session() const;

    HxPKI::Context* context_;
};

// What the FDF export wizard is handed for one account's server settings.
class myFDFExportWizardClient : public IFDFExportWizardClient {
public:
    myFDFExportWizardClient(std::string name, std::string url) : name_(std::move(name)), url_(std::move(url)) {}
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

    // The wizard's client operations over the answers above.
    CHxText GetWizardTitle() override { return getWizardTitle(); }
    bool CanSign() override { return canSignFDF(); }
    bool HasRequest() override { return canIncludeSenderCertificates(); }
    void RequestOperation() override { (void)getCMSContent(); }
    CHxCab GetRequestData() override { return getCMSContent(); }
    CHxText GetDataTypeNote() override { return getDataTypeText(); }
    CHxText GetContentsText() override;
    CHxText GetFileBaseName() override { return getDefaultFileName(); }
    CHxText GetSignReason() override { return getSignReason(); }
    CHxText GetMessageParagraph() override { return getMailBody(); }
    uint32_t GetRequiredVersion() override { return static_cast<uint32_t>(getRequiredViewerVersion()); }
    CHxText GetPacketID() override;
    bool SupportsMode(int32_t mode) override { return supportsExportFormat(mode); }
    // The account under the FDF's "Tqrv".
    void AddToFDF(CFDFEncoder& fdfData) override;
    void AddCertificates(HxCrypt::CMSSignedData&) override { (void)getCMSContent(); }
    void GetCertificateData(HxUtil::CMemBlob&) override { (void)getCertificateFileContent(); }

private:
    std::string name_, url_;
};

// Runs the add-account wizard with the name and URL filled in (both may be empty); false when
// the user cancelled it.
bool RCAccountCategoryHandler_AddAccount(CQvkHandlerEngineImpl& engine, const std::string& name,
                                         const std::string& url);

struct RoamingServices {
    // The add-account wizard; RCAccountCategoryHandler_AddAccount when none is set.
    std::function<bool(const std::string& name, const std::string& url)> addAccountWizard;
    // The FDF export wizard; the dialog layer's when none is set.
    std::function<void(myFDFExportWizardClient& client)> exportWizard;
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
    // The account went away: the list accepts nothing more.
    void ForgetItem() { account_ = nullptr; }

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
    void AccountAdded(RC::IServerAccount& account) override;
    void AccountRemoved(RC::IServerAccount& account) override;
    void AccountChanged(RC::IServerAccount& account) override;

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
    RoamingAccounts accounts_;
    std::unique_ptr<lists::ListFrame> frame_;
    TarvListColumn name_ = nullptr, host_ = nullptr, status_ = nullptr;
    std::map<TarvListRow, RC::IServerAccount*> rows_;
};

} // namespace QvkHandler
