// The digital-ID branch of the security settings console:
//
//   AllCredentialsCategoryHandler        "DigitalIDs"
//     RCCategoryHandler                  "Roaming Credentials"
//     SCAllFilesCategoryHandler          "FileDigitalIDs"      one SCFileCredCategoryHandler per file
//     SCKeychainCredCategoryHandler      "KeychainDigitalIDs"
//     SCModulesAndTokensCategoryHandler  "P11DigitalIDs"       one SCModuleCategoryHandler per module,
//                                                              one SCTokenCategoryHandler per token
//
// Every category reaches the PKI layer through the engine's context.  The categories whose
// children come from a changing source (files, tokens of a module) watch it and add or remove
// child nodes in the open console; a child whose item went away is detached and kept among
// the retired children until its parent goes (the console may still hold it).
#pragma once
#include <QvkHandler/CredentialViews.h>
#include <QvkHandler/FileAndModuleViews.h>
#include <QvkHandler/RoamingViews.h>
#include <Consoles/SCCategoryHandler.h>

#include <HxPKI/Providers/FileCredentialProvider.h>
#include <HxPKI/Providers/PKCS11Provider.h>
#include <HxUtil/Base.h>

#include <memory>
#include <string>
#include <vector>

class CQvkHandlerEngineImpl;

namespace QvkHandler {

// A category with children: its live children in order and the retired ones.
class ParentCategory : public HxUtil::CBase, public SCCategoryHandler {
public:
    explicit ParentCategory(CQvkHandlerEngineImpl& engine) : engine_(engine) {}
    HxUtil::CIterator<SCCategoryHandler> beginChildren() override;
    HxUtil::CIterator<SCCategoryHandler> endChildren() override;
    // A category without a list of its own shows nothing.
    void activate(CWyBaseView&, CWyBaseView&) override {}

    const std::vector<std::unique_ptr<SCCategoryHandler>>& Children() const { return children_; }
    const std::vector<std::unique_ptr<SCCategoryHandler>>& Retired() const { return retired_; }

protected:
    // Appends the child and puts its node under this one in the open console.
    void Insert(std::unique_ptr<SCCategoryHandler> child, bool toConsole);
    // Takes the child out of the open console and moves it to the retired children.
    void Retire(SCCategoryHandler& child);

    CQvkHandlerEngineImpl& engine_;
    std::vector<std::unique_ptr<SCCategoryHandler>> children_, retired_;
};

class AllCredentialsCategoryHandler : public ParentCategory {
public:
    explicit AllCredentialsCategoryHandler(CQvkHandlerEngineImpl& engine);
    ~AllCredentialsCategoryHandler() override;
    CHxText getTitle() override;
    HxUtil::CMemBlob getIdentifier() override;
    // Every digital ID: the list is made on the first show.
    void activate(CWyBaseView& listPane, CWyBaseView& detailsPane) override;
    SCCredListHandler* ListHandler() const { return list_.get(); }

private:
    std::unique_ptr<SCAllCredListHandler> list_;
};

// One roaming account: its digital IDs.
class RCAccountCategoryHandler : public HxUtil::CBase, public SCCategoryHandler {
public:
    RCAccountCategoryHandler(CQvkHandlerEngineImpl& engine, RC::IServerAccount& account)
        : engine_(engine), account_(&account) {}
    ~RCAccountCategoryHandler() override;
    // The account's name ("IDS_SC_RC_NameColEmpty" without one); empty once detached.
    CHxText getTitle() override;
    void activate(CWyBaseView& listPane, CWyBaseView& detailsPane) override;
    // The name and the server URL run together; empty once detached.
    HxUtil::CMemBlob getIdentifier() override;
    void Detach();
    RC::IServerAccount* Account() const { return account_; }

private:
    CQvkHandlerEngineImpl& engine_;
    RC::IServerAccount* account_;
    std::unique_ptr<RCAccountListHandler> list_;
};

// The roaming-credential accounts, one child per account; without the roaming provider it
// has none.
class RCCategoryHandler : public ParentCategory, public RC::IServerAccountObserver {
public:
    explicit RCCategoryHandler(CQvkHandlerEngineImpl& engine);
    ~RCCategoryHandler() override;
    CHxText getTitle() override;
    HxUtil::CMemBlob getIdentifier() override;
    void activate(CWyBaseView& listPane, CWyBaseView& detailsPane) override;
    RCListHandler* ListHandler() const { return list_.get(); }

    void AccountAdded(RC::IServerAccount& account) override;
    void AccountRemoved(RC::IServerAccount& account) override;

private:
    RCAccountCategoryHandler* ChildFor(RC::IServerAccount& account) const;
    RoamingAccounts accounts_;
    std::unique_ptr<RCListHandler> list_;
};

class SCFileCredCategoryHandler : public HxUtil::CBase, public SCCategoryHandler {
public:
    SCFileCredCategoryHandler(CQvkHandlerEngineImpl& engine, HxCrypt::ICredentialFile& file);
    // The file's name as its accessor presents it; empty once detached.
    CHxText getTitle() override;
    // The file's IDs; nothing once detached before its list was made.
    void activate(CWyBaseView& listPane, CWyBaseView& detailsPane) override;
    // The file's full path in UTF-8; empty once detached.
    HxUtil::CMemBlob getIdentifier() override;
    // Forgets the file (the provider dropped it); its list accepts nothing more.
    void Detach();
    SCCredListHandler* ListHandler() const { return list_.get(); }
    HxCrypt::ICredentialFile* File() const { return file_; }
    bool IsSameFile(const HxCrypt::IBinaryFileAccessor& other) const;

private:
    CQvkHandlerEngineImpl& engine_;
    HxCrypt::ICredentialFile* file_;
    std::unique_ptr<HxCrypt::IBinaryFileAccessor> accessor_;
    std::unique_ptr<SCFileCredListHandler> list_;
};

class SCAllFilesCategoryHandler : public ParentCategory, public HxCrypt::ICredentialFileObserver {
public:
    explicit SCAllFilesCategoryHandler(CQvkHandlerEngineImpl& engine);
    ~SCAllFilesCategoryHandler() override;
    CHxText getTitle() override;
    HxUtil::CMemBlob getIdentifier() override;

    void FileAdded(HxCrypt::ICredentialFile& file) override { OnCredentialFileAdded(file); }
    void FileRemoved(HxCrypt::ICredentialFile& file) override { OnCredentialFileRemoved(file); }
    void OnCredentialFileAdded(HxCrypt::ICredentialFile& file);
    void OnCredentialFileRemoved(HxCrypt::ICredentialFile& file);
    // The attached files: the list is made on the first show.
    void activate(CWyBaseView& listPane, CWyBaseView& detailsPane) override;
    SCFileListHandler* ListHandler() const { return list_.get(); }

private:
    SCFileCredCategoryHandler* ChildFor(HxCrypt::ICredentialFile& file) const;
    std::unique_ptr<SCFileListHandler> list_;
};

class SCKeychainCredCategoryHandler : public HxUtil::CBase, public SCCategoryHandler {
public:
    explicit SCKeychainCredCategoryHandler(CQvkHandlerEngineImpl& engine) : engine_(engine) {}
    ~SCKeychainCredCategoryHandler() override;
    CHxText getTitle() override;
    void activate(CWyBaseView& listPane, CWyBaseView& detailsPane) override;
    HxUtil::CMemBlob getIdentifier() override;
    SCCredListHandler* ListHandler() const { return list_.get(); }

private:
    CQvkHandlerEngineImpl& engine_;
    std::unique_ptr<SCKeychainCredListHandler> list_;
};

class SCTokenCategoryHandler : public HxUtil::CBase, public SCCategoryHandler {
public:
    SCTokenCategoryHandler(CQvkHandlerEngineImpl& engine, PKCS11::IToken& token)
        : engine_(engine), token_(&token) {}
    ~SCTokenCategoryHandler() override;
    // The token's label; empty once detached.
    CHxText getTitle() override;
    // The token's IDs; nothing once detached before its list was made.
    void activate(CWyBaseView& listPane, CWyBaseView& detailsPane) override;
    // Label, manufacturer, model and serial number run together; empty once detached.
    HxUtil::CMemBlob getIdentifier() override;
    void Detach();
    PKCS11::IToken* Token() const { return token_; }
    SCCredListHandler* ListHandler() const { return list_.get(); }

private:
    CQvkHandlerEngineImpl& engine_;
    PKCS11::IToken* token_;
    std::unique_ptr<SCTokenListHandler> list_;
};

class SCModuleCategoryHandler : public ParentCategory, public PKCS11::ITokenObserver {
public:
    SCModuleCategoryHandler(CQvkHandlerEngineImpl& engine, PKCS11::ModuleViewIterator module);
    ~SCModuleCategoryHandler() override;
    // The library description, else the manufacturer.
    CHxText getTitle() override;
    // The library path in UTF-8.
    HxUtil::CMemBlob getIdentifier() override;
    PKCS11::IModule& Module() const { return *module_; }

    void TokenAdded(PKCS11::IToken& token) override { OnTokenAdded(token); }
    void TokenRemoved(PKCS11::IToken& token) override { OnTokenRemoved(token); }
    void OnTokenAdded(PKCS11::IToken& token);
    void OnTokenRemoved(PKCS11::IToken& token);
    // The module's tokens: the list is made on the first show.
    void activate(CWyBaseView& listPane, CWyBaseView& detailsPane) override;
    SCModuleListHandler* ListHandler() const { return list_.get(); }

private:
    SCTokenCategoryHandler* ChildFor(PKCS11::IToken& token) const;
    PKCS11::ModuleViewIterator module_;
    std::unique_ptr<SCModuleListHandler> list_;
};

class SCModulesAndTokensCategoryHandler : public ParentCategory {
public:
    explicit SCModulesAndTokensCategoryHandler(CQvkHandlerEngineImpl& engine);
    CHxText getTitle() override;
    HxUtil::CMemBlob getIdentifier() override;
    // After a module was loaded: its node, with its tokens.
    void AddModuleNode(PKCS11::ModuleViewIterator module);
    // After a module was unloaded: its node leaves the tree (a child of another: nothing).
    void RemoveModuleNode(SCCategoryHandler& child);
    // The live node of the module, or null.
    SCCategoryHandler* ChildFor(PKCS11::IModule& module) const;
    // The loaded modules: the list is made on the first show.
    void activate(CWyBaseView& listPane, CWyBaseView& detailsPane) override;
    SCModulesAndTokensListHandler* ListHandler() const { return list_.get(); }

private:
    std::unique_ptr<SCModulesAndTokensListHandler> list_;
};

// The settings-category factory of the digital IDs: one AllCredentialsCategoryHandler over
// the registered handler's engine into the console's sink (an SCCategorySink); nothing when
// the engine is not the default handler's.
void QvkHandler_AddDigitalIDCategories(void* sink);
// Installs the digital-ID and time-stamp-server factories behind the settings-category hooks.
void InstallSettingsCategories();

} // namespace QvkHandler
