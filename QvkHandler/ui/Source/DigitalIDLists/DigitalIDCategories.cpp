#include "QvkHandler/DigitalIDCategories.h"

#include "CaughtFailure.h"
#include "QvkHandler/Engine.h"
#include "Consoles/OpenSecurityConsole.h"
#include "QvkHandler/TSSCategoryHandler.h"

#include "HxPKI/URL.h"

#include "HandlerRecords.h"
#include "UiTexts.h"
#include "SubPluginsHooks.h"

#include <cstring>

namespace QvkHandler {

namespace {

using Children = std::vector<std::unique_ptr<SCCategoryHandler>>;
using ChildPosition =
    HxUtil::CSTLIterator<SCCategoryHandler, Children::const_iterator, HxUtil::double_dereference>;

CHxText Resource(const char* name) {
    const int32_t number = StringTableNumber(name);
    return number >= 0 ? CHxText(static_cast<uint16_t>(number)) : CHxText();
}

HxUtil::CMemBlob KeyOf(const std::string& text) {
    return HxUtil::CMemBlob(text.data(), static_cast<uint32_t>(text.size()));
}


CHxText TextOf(const std::string& utf8) {
    return FromUtf8(utf8);
}

} // namespace

// --- children ---

HxUtil::CIterator<SCCategoryHandler> ParentCategory::beginChildren() {
    return HxUtil::CIterator<SCCategoryHandler>(new ChildPosition(children_.cbegin()));
}

HxUtil::CIterator<SCCategoryHandler> ParentCategory::endChildren() {
    return HxUtil::CIterator<SCCategoryHandler>(new ChildPosition(children_.cend()));
}

void ParentCategory::Insert(std::unique_ptr<SCCategoryHandler> child, bool toConsole) {
    SCCategoryHandler& added = *child;
    children_.push_back(std::move(child));
    if (toConsole) SecurityConsole_AddChildNode(*this, added);
}

void ParentCategory::Retire(SCCategoryHandler& child) {
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == &child) {
            SecurityConsole_RemoveNode(child);
            retired_.push_back(std::move(*it));
            children_.erase(it);
            return;
        }
}

// --- the branch's top ---

AllCredentialsCategoryHandler::AllCredentialsCategoryHandler(CQvkHandlerEngineImpl& engine)
    : ParentCategory(engine) {
    Insert(std::make_unique<RCCategoryHandler>(engine), false);
    Insert(std::make_unique<SCAllFilesCategoryHandler>(engine), false);
    Insert(std::make_unique<SCKeychainCredCategoryHandler>(engine), false);
    Insert(std::make_unique<SCModulesAndTokensCategoryHandler>(engine), false);
}

AllCredentialsCategoryHandler::~AllCredentialsCategoryHandler() = default;

void AllCredentialsCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailsPane) {
    if (!list_) list_ = std::make_unique<SCAllCredListHandler>(engine_, listPane, detailsPane);
    list_->showListHandler();
}

CHxText AllCredentialsCategoryHandler::getTitle() {
    return Resource("IDS_SC_Category_AllCreds");
}

HxUtil::CMemBlob AllCredentialsCategoryHandler::getIdentifier() {
    return KeyOf("DigitalIDs");
}

CHxText RCCategoryHandler::getTitle() {
    return Resource("IDS_SC_RC_CategoryTitle");
}

HxUtil::CMemBlob RCCategoryHandler::getIdentifier() {
    return KeyOf("Roaming Credentials");
}

RCCategoryHandler::RCCategoryHandler(CQvkHandlerEngineImpl& engine)
    : ParentCategory(engine), accounts_(engine) {
    for (RC::IServerAccount* account : accounts_.List())
        Insert(std::make_unique<RCAccountCategoryHandler>(engine, *account), false);
    accounts_.AddObserver(this);
}

RCCategoryHandler::~RCCategoryHandler() {
    accounts_.RemoveObserver(this);
}

void RCCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailsPane) {
    if (!list_) list_ = std::make_unique<RCListHandler>(engine_, listPane, detailsPane);
    list_->Show();
}

RCAccountCategoryHandler* RCCategoryHandler::ChildFor(RC::IServerAccount& account) const {
    for (const auto& child : children_) {
        auto* a = static_cast<RCAccountCategoryHandler*>(child.get());
        if (a->Account() == &account) return a;
    }
    return nullptr;
}

void RCCategoryHandler::AccountAdded(RC::IServerAccount& account) {
    if (!ChildFor(account)) Insert(std::make_unique<RCAccountCategoryHandler>(engine_, account), true);
}

void RCCategoryHandler::AccountRemoved(RC::IServerAccount& account) {
    if (RCAccountCategoryHandler* child = ChildFor(account)) {
        child->Detach();
        Retire(*child);
    }
}

RCAccountCategoryHandler::~RCAccountCategoryHandler() = default;

CHxText RCAccountCategoryHandler::getTitle() {
    if (!account_) return CHxText();
    const std::string name = RoamingAccounts::NameOf(*account_);
    if (!name.empty()) return TextOf(name);
    // Without a name the server's host stands for the account.
    try {
        const HxPKI::URL url(RoamingAccounts::URLOf(*account_).c_str());
        return TextOf(std::string(url.GetHost().c_str()));
    } catch (...) {
        return CHxText();
    }
}

HxUtil::CMemBlob RCAccountCategoryHandler::getIdentifier() {
    return account_ ? KeyOf(RoamingAccounts::URLOf(*account_)) : HxUtil::CMemBlob();
}

void RCAccountCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailsPane) {
    if (!list_ && account_)
        list_ = std::make_unique<RCAccountListHandler>(engine_, account_, listPane, detailsPane);
    if (list_) list_->showListHandler();
}

void RCAccountCategoryHandler::Detach() {
    account_ = nullptr;
    if (list_) list_->ForgetItem();
}

SCKeychainCredCategoryHandler::~SCKeychainCredCategoryHandler() = default;

void SCKeychainCredCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailsPane) {
    if (!list_) list_ = std::make_unique<SCKeychainCredListHandler>(engine_, listPane, detailsPane);
    list_->showListHandler();
}

CHxText SCKeychainCredCategoryHandler::getTitle() {
    return Resource("IDS_SC_Category_KeychainCreds");
}

HxUtil::CMemBlob SCKeychainCredCategoryHandler::getIdentifier() {
    return KeyOf("KeychainDigitalIDs");
}

// --- digital-ID files ---

SCFileCredCategoryHandler::SCFileCredCategoryHandler(CQvkHandlerEngineImpl& engine,
                                                     HxCrypt::ICredentialFile& file)
    : engine_(engine), file_(&file), accessor_(file.getAccessor()->Clone()) {}

CHxText SCFileCredCategoryHandler::getTitle() {
    if (!file_) return CHxText();
    const std::string path = ToUtf8(accessor_->GetPathText());
    const size_t slash = path.find_last_of('/');
    return TextOf(slash == std::string::npos ? path : path.substr(slash + 1));
}

void SCFileCredCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailsPane) {
    if (!list_ && file_)
        list_ = std::make_unique<SCFileCredListHandler>(engine_, file_, listPane, detailsPane);
    if (list_) list_->showListHandler();
}

void SCFileCredCategoryHandler::Detach() {
    file_ = nullptr;
    if (list_) list_->ForgetItem();
}

HxUtil::CMemBlob SCFileCredCategoryHandler::getIdentifier() {
    return file_ ? KeyOf(ToUtf8(accessor_->GetPathText())) : HxUtil::CMemBlob();
}

bool SCFileCredCategoryHandler::IsSameFile(const HxCrypt::IBinaryFileAccessor& other) const {
    return other.IsSameFile(*accessor_);
}

SCAllFilesCategoryHandler::SCAllFilesCategoryHandler(CQvkHandlerEngineImpl& engine)
    : ParentCategory(engine) {
    HxPKI::Context& context = engine.Context();
    HxCrypt::FileCredentialProvider& files = HxCrypt::FileCredentialProvider::FindProvider(context);
    for (const HxPKI::Credential& id : engine.DigitalIDs())
        if (std::strcmp(id.GetProvider()->GetID(), files.GetID()) == 0) {
            HxCrypt::ICredentialFile& file =
                files.GetCredentialFile(context, id.GetCredentialObject());
            if (!ChildFor(file))
                Insert(std::make_unique<SCFileCredCategoryHandler>(engine, file), false);
        }
    files.AddFileObserver(context, this);
}

SCAllFilesCategoryHandler::~SCAllFilesCategoryHandler() {
    try {
        HxPKI::Context& context = engine_.Context();
        HxCrypt::FileCredentialProvider::FindProvider(context).RemoveFileObserver(context, this);
    } catch (...) {
        LogCaughtFailure("DigitalIDCategories", __LINE__, "removing the file observer");
    }
}

void SCAllFilesCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailsPane) {
    if (!list_) list_ = std::make_unique<SCFileListHandler>(engine_, listPane, detailsPane);
    list_->Show();
}

CHxText SCAllFilesCategoryHandler::getTitle() {
    return Resource("IDS_SC_Category_FileCreds");
}

HxUtil::CMemBlob SCAllFilesCategoryHandler::getIdentifier() {
    return KeyOf("FileDigitalIDs");
}

SCFileCredCategoryHandler* SCAllFilesCategoryHandler::ChildFor(HxCrypt::ICredentialFile& file) const {
    for (const auto& child : children_) {
        auto* f = static_cast<SCFileCredCategoryHandler*>(child.get());
        if (f->File() == &file || f->IsSameFile(*file.getAccessor())) return f;
    }
    return nullptr;
}

void SCAllFilesCategoryHandler::OnCredentialFileAdded(HxCrypt::ICredentialFile& file) {
    if (!ChildFor(file)) Insert(std::make_unique<SCFileCredCategoryHandler>(engine_, file), true);
}

void SCAllFilesCategoryHandler::OnCredentialFileRemoved(HxCrypt::ICredentialFile& file) {
    if (SCFileCredCategoryHandler* child = ChildFor(file)) {
        child->Detach();
        Retire(*child);
    }
}

// --- PKCS#11 modules and tokens ---

CHxText SCTokenCategoryHandler::getTitle() {
    return token_ ? TextOf(ToUtf8(token_->GetLabel())) : CHxText();
}

SCTokenCategoryHandler::~SCTokenCategoryHandler() = default;

void SCTokenCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailsPane) {
    if (!list_ && token_)
        list_ = std::make_unique<SCTokenListHandler>(engine_, token_, listPane, detailsPane);
    if (list_) list_->showListHandler();
}

void SCTokenCategoryHandler::Detach() {
    token_ = nullptr;
    if (list_) list_->ForgetItem();
}

HxUtil::CMemBlob SCTokenCategoryHandler::getIdentifier() {
    if (!token_) return HxUtil::CMemBlob();
    return KeyOf(ToUtf8(token_->GetLabel()) + ToUtf8(token_->GetManufacturerID()) +
                 ToUtf8(token_->GetModel()) + ToUtf8(token_->GetSerialNumber()));
}

SCModuleCategoryHandler::SCModuleCategoryHandler(CQvkHandlerEngineImpl& engine,
                                                 PKCS11::ModuleViewIterator module)
    : ParentCategory(engine), module_(std::move(module)) {
    for (auto it = module_->TokensBegin(), end = module_->TokensEnd(); !(it == end); ++it)
        Insert(std::make_unique<SCTokenCategoryHandler>(engine, *it), false);
    HxPKI::Context& context = engine.Context();
    PKCS11::CredentialProvider::FromContext(context).AddTokenObserver(context, this);
}

SCModuleCategoryHandler::~SCModuleCategoryHandler() {
    try {
        HxPKI::Context& context = engine_.Context();
        PKCS11::CredentialProvider::FromContext(context).RemoveTokenObserver(context, this);
    } catch (...) {
        LogCaughtFailure("DigitalIDCategories", __LINE__, "removing the token observer");
    }
}

void SCModuleCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailsPane) {
    if (!list_) list_ = std::make_unique<SCModuleListHandler>(engine_, module_, listPane, detailsPane);
    list_->Show();
}

CHxText SCModuleCategoryHandler::getTitle() {
    const std::string description = ToUtf8(module_->GetLibraryDescription());
    return TextOf(description.empty() ? ToUtf8(module_->GetManufacturerID()) : description);
}

HxUtil::CMemBlob SCModuleCategoryHandler::getIdentifier() {
    return KeyOf(ToUtf8(module_->GetPath()));
}

SCTokenCategoryHandler* SCModuleCategoryHandler::ChildFor(PKCS11::IToken& token) const {
    for (const auto& child : children_) {
        auto* t = static_cast<SCTokenCategoryHandler*>(child.get());
        if (t->Token() == &token) return t;
    }
    return nullptr;
}

void SCModuleCategoryHandler::OnTokenAdded(PKCS11::IToken& token) {
    if (!token.GetModule().Equals(*module_) || ChildFor(token)) return;
    Insert(std::make_unique<SCTokenCategoryHandler>(engine_, token), true);
}

void SCModuleCategoryHandler::OnTokenRemoved(PKCS11::IToken& token) {
    if (!token.GetModule().Equals(*module_)) return;
    if (SCTokenCategoryHandler* child = ChildFor(token)) {
        child->Detach();
        Retire(*child);
    }
}

SCModulesAndTokensCategoryHandler::SCModulesAndTokensCategoryHandler(CQvkHandlerEngineImpl& engine)
    : ParentCategory(engine) {
    HxPKI::Context& context = engine.Context();
    PKCS11::CredentialProvider& tokens = PKCS11::CredentialProvider::FromContext(context);
    for (auto it = tokens.ModulesBegin(context), end = tokens.ModulesEnd(context); !(it == end);
         ++it)
        Insert(std::make_unique<SCModuleCategoryHandler>(engine, it), false);
}

CHxText SCModulesAndTokensCategoryHandler::getTitle() {
    return Resource("IDS_SC_Category_TokenCreds");
}

HxUtil::CMemBlob SCModulesAndTokensCategoryHandler::getIdentifier() {
    return KeyOf("P11DigitalIDs");
}

void SCModulesAndTokensCategoryHandler::AddModuleNode(PKCS11::ModuleViewIterator module) {
    Insert(std::make_unique<SCModuleCategoryHandler>(engine_, std::move(module)), true);
}

void SCModulesAndTokensCategoryHandler::RemoveModuleNode(SCCategoryHandler& child) {
    Retire(child);
}

SCCategoryHandler* SCModulesAndTokensCategoryHandler::ChildFor(PKCS11::IModule& module) const {
    for (const auto& child : children_)
        if (static_cast<SCModuleCategoryHandler*>(child.get())->Module().Equals(module))
            return child.get();
    return nullptr;
}

void SCModulesAndTokensCategoryHandler::activate(CWyBaseView& listPane, CWyBaseView& detailsPane) {
    if (!list_)
        list_ = std::make_unique<SCModulesAndTokensListHandler>(engine_, *this, listPane, detailsPane);
    list_->Show();
}

// --- the factories ---

void QvkHandler_AddDigitalIDCategories(void* sink) {
    auto* engine = dynamic_cast<CQvkHandlerEngineImpl*>(QvkHandlerEngine());
    if (!sink || !engine) return;
    auto category = std::make_unique<AllCredentialsCategoryHandler>(*engine);
    static_cast<SCCategorySink*>(sink)->Put(category.get());
    category.release(); // the console's now
}

namespace {

void AddTimeStampServerCategories(void* sink) {
    if (sink) TSSCategoryHandler_Factory(*static_cast<SCCategorySink*>(sink));
}

} // namespace

void InstallSettingsCategories() {
    SetDigitalIDCategoryFactory(&QvkHandler_AddDigitalIDCategories);
    SetTimeStampServerCategoryFactory(&AddTimeStampServerCategories);
}

} // namespace QvkHandler
