// The lists of digital IDs in the security settings console: every ID of the engine's
// context, the key store's, one digital-ID file's and one token's.  Each list follows the
// context's IDs through its observer registration (hidden lists too), shows the note or the
// selected ID's property page in the details pane, and acts through the kind's one tool bar
// "SCCredListHandler:ToolBar" and its "MoreOptions" menu, both bound to the list shown last.
#pragma once
#include <HxPKI/Credential.h>
#include <HxPKI/Providers/FileCredentialProvider.h>
#include <HxPKI/Providers/PKCS11Provider.h>
#include <HxUtil/Base.h>

#include <TarvViewsHFT.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CQvkHandlerEngineImpl;
class CWyBaseView;

namespace QvkHandler {

namespace lists {
class ListFrame;
}
class SCCredPropHandler;

class SCCredListHandler : public HxUtil::CBase, public HxPKI::ICredObserver {
public:
    ~SCCredListHandler() override;
    SCCredListHandler(const SCCredListHandler&) = delete;
    SCCredListHandler& operator=(const SCCredListHandler&) = delete;

    // Shows the container, rebinds the tool bar and its menu to this list, updates the pane.
    void showListHandler();

    void CredentialAdded(const HxPKI::Credential& id) override;
    void CredentialRemoved(const HxPKI::Credential& id) override;
    void CredentialChanged(const HxPKI::Credential& id) override;

    virtual bool acceptsCredential(const HxPKI::Credential& id);
    virtual void updateDetailsPane();
    virtual void buildToolBar();
    virtual void buildColumns();
    virtual std::string getCellText(TarvListRow row, TarvListColumn column);
    virtual std::string getCellIcon(TarvListRow row, TarvListColumn column);
    virtual const char* getNoteText() { return ""; }
    virtual void addDigitalID();
    virtual bool canAddDigitalID() { return true; }
    virtual void removeDigitalID();
    virtual bool canRemoveDigitalID();
    virtual void personalize();
    virtual bool canPersonalize();
    virtual void exportDigitalIDs();
    virtual bool canExportDigitalIDs();
    virtual bool canShowOptions();
    virtual void toggleDefaultForSigning() { ToggleDefault(0); }
    virtual bool isSigningCapable();
    virtual bool isDefaultForSigning() { return IsDefault(0); }
    virtual void toggleDefaultForCertifying() { ToggleDefault(2); }
    virtual bool isCertifyingCapable() { return isSigningCapable(); }
    virtual bool isDefaultForCertifying() { return IsDefault(2); }
    virtual void toggleDefaultForEncryption() { ToggleDefault(1); }
    virtual bool isEncryptionCapable();
    virtual bool isDefaultForEncryption() { return IsDefault(1); }
    virtual void showCertificateDetails();
    virtual bool canShowCertificateDetails();
    virtual void chooseAttributeCertificates();
    virtual bool canChooseAttributeCertificates();
    virtual void refresh() = 0;
    virtual bool canRefresh() { return true; }
    virtual void rowDoubleClicked(TarvListRow row);

    // The ID of a row (null for none) and the rows in list order.
    const HxPKI::Credential* IDOf(TarvListRow row) const;
    size_t RowCount() const { return rows_.size(); }
    lists::ListFrame& Frame() { return *frame_; }
    CQvkHandlerEngineImpl& Engine() const { return engine_; }

protected:
    SCCredListHandler(CQvkHandlerEngineImpl& engine, CWyBaseView& listPane,
                      CWyBaseView& detailsPane, bool showStorage);
    // Rows for every accepted ID of the context; the kind's constructor calls it.
    void fillCredentialList();
    void addCredentialRow(const HxPKI::Credential& id);
    const HxPKI::Credential* Selected();
    HxPKI::Context& Context() const;

private:
    struct Row;
    void ToggleDefault(int32_t use);
    bool IsDefault(int32_t use);
    TarvListRow RowHolding(const HxPKI::Credential& id) const;
    void ShowDetails(CWyBaseView* view);

    CQvkHandlerEngineImpl& engine_;
    std::unique_ptr<lists::ListFrame> frame_;
    bool showStorage_;
    TarvListColumn name_ = nullptr, issuer_ = nullptr, expires_ = nullptr, storage_ = nullptr;
    std::map<TarvListRow, std::unique_ptr<Row>> rows_;
    CWyBaseView* shown_ = nullptr; // the details view shown last
};

class SCAllCredListHandler : public SCCredListHandler {
public:
    SCAllCredListHandler(CQvkHandlerEngineImpl& engine, CWyBaseView& listPane,
                         CWyBaseView& detailsPane);
    const char* getNoteText() override { return "IDS_SC_DigitalIDNote"; }
    void refresh() override;
};

class SCKeychainCredListHandler : public SCCredListHandler {
public:
    SCKeychainCredListHandler(CQvkHandlerEngineImpl& engine, CWyBaseView& listPane,
                              CWyBaseView& detailsPane);
    bool acceptsCredential(const HxPKI::Credential& id) override;
    const char* getNoteText() override { return "IDS_SC_KeychainDigitalIDNote"; }
    void refresh() override;
};

class SCFileCredListHandler : public SCCredListHandler {
public:
    SCFileCredListHandler(CQvkHandlerEngineImpl& engine, HxCrypt::ICredentialFile* file,
                          CWyBaseView& listPane, CWyBaseView& detailsPane);
    bool acceptsCredential(const HxPKI::Credential& id) override;
    const char* getNoteText() override { return "IDS_SC_DigitalIDFileNote"; }
    void addDigitalID() override;
    bool canAddDigitalID() override { return file_ != nullptr; }
    void refresh() override;
    // The file went away: the list accepts nothing more.
    void ForgetItem() { file_ = nullptr; }

private:
    HxCrypt::ICredentialFile* file_;
};

class SCTokenListHandler : public SCCredListHandler {
public:
    SCTokenListHandler(CQvkHandlerEngineImpl& engine, PKCS11::IToken* token,
                       CWyBaseView& listPane, CWyBaseView& detailsPane);
    bool acceptsCredential(const HxPKI::Credential& id) override;
    const char* getNoteText() override { return "IDS_SC_P11TokenNote"; }
    void addDigitalID() override;
    bool canAddDigitalID() override { return token_ != nullptr; }
    void refresh() override;
    // The token went away: the list accepts nothing more.
    void ForgetItem() { token_ = nullptr; }

private:
    PKCS11::IToken* token_;
};

} // namespace QvkHandler
