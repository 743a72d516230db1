// The PKCS#11 credential provider: its sessions, the module views, the module list in the
// preferences, token discovery at refresh, and the operations the PKI services call.
#include "PKCS11Internal.h"
#include "SigFactoryDecl.h"

#include <HxPKI/Context.h>
#include <HxPKI/Errors.h>

#include <HxUtil/Logger.h>

#include <Jq_PrefsImpl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace PKCS11 {

namespace {

constexpr const char* kSource = "Common/HxPKI/Source/Providers/PKCS11Provider";

[[noreturn]] void Fail(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kSource, line);
}

std::string PathKey(const HxUtil::IConstText& path) {
    const HxUtil::STLBasicString s = HxUtil::ToString(path);
    return std::string(s.data(), s.size());
}

HxUtil::CCab ReadModuleList() {
    return Jq_PrefsGetCab(kCredentialProviderID, kModulesKey);
}

// The path at the index, stored as text (or as a plain string).
HxUtil::CText ListedPath(const HxUtil::CCab& list, int index) {
    const HxUtil::CCabKey key(index);
    if (list.GetType(key) == HxUtil::CCab::kString) return HxUtil::CText(list.GetString(key));
    return list.GetText(key);
}

// Loads every listed path, in index order, until the first missing index; failures are
// passed over.
void LoadListedModules() {
    const HxUtil::CCab list = ReadModuleList();
    for (int i = 0; list.KnownKey(HxUtil::CCabKey(i)); ++i) {
        try {
            openModule(ListedPath(list, i));
        } catch (const HxUtil::ChainedException&) {
        } catch (const std::exception&) {
        }
    }
}

using TokensIter =
    HxUtil::CSTLIterator<IToken, CPSession::Tokens::iterator, HxUtil::double_dereference>;

} // namespace

// --- sessions ---

CPSession::CPSession(HxUtil::MultiSession* context, CredentialProvider* provider,
                     ICredentialInfoCache* cache)
    : context_(context), cache_(cache), provider_(provider) {}

CPSession::~CPSession() {
    removed_.clear();
    pending_.reset();
    observers_.clear();
    tokens_.clear();
}

bool CPSession::IsRemoved(const Module& module) const {
    return removed_.count(PathKey(module.path())) != 0;
}

CPSession::Tokens::iterator CPSession::FindToken(Module& module, CK_SLOT_ID slot) {
    const TokenRecord fresh = TokenRecord::Read(module, slot);
    return std::find_if(tokens_.begin(), tokens_.end(), [&](const std::unique_ptr<CPToken>& t) {
        return t->record().Matches(fresh);
    });
}

TokenIterator CPSession::TokensBegin() {
    return TokenIterator(new TokensIter(tokens_.begin()));
}

TokenIterator CPSession::TokensEnd() {
    return TokenIterator(new TokensIter(tokens_.end()));
}

// --- module views ---

CPModule::CPModule(CPSession* session, ModuleIterator position)
    : session_(session), position_(std::move(position)) {
    SkipRemoved();
}

CPModule::CPModule(const CPModule& other)
    : HxUtil::CBase(), IModule(), IIterator<IModule>(), session_(other.session_),
      position_(other.position_), info_(other.info_), filled_(other.filled_) {}

void CPModule::SkipRemoved() {
    const ModuleIterator end = modulesEnd();
    while (!(position_ == end) && session_->IsRemoved(*position_))
        ++position_;
}

bool CPModule::Equals(const IModule& other) const {
    auto* same = dynamic_cast<const CPModule*>(&other);
    return same && (same->position_ == position_ || same->module() == module());
}

bool CPModule::Equals(const IIterator<IModule>* other) const {
    auto* same = dynamic_cast<const CPModule*>(other);
    return same && same->position_ == position_;
}

void CPModule::Next() {
    ++position_;
    SkipRemoved();
    filled_ = false;
    info_ = CK_INFO{};
}

namespace {
// The tokens of one module.
struct OfModule {
    Module* module;
    bool operator()(IToken& token) const {
        return &static_cast<CPToken&>(token).module() == module;
    }
};
using ModuleTokensIter = HxUtil::CIterator_if<IToken, OfModule>;
} // namespace

TokenIterator CPModule::TokensBegin() {
    return TokenIterator(
        new ModuleTokensIter(session_->TokensBegin(), session_->TokensEnd(), OfModule{module()}));
}

TokenIterator CPModule::TokensEnd() {
    return TokenIterator(
        new ModuleTokensIter(session_->TokensEnd(), session_->TokensEnd(), OfModule{module()}));
}

const CK_INFO& CPModule::Info() {
    if (!filled_) {
        Module* m = module();
        if (!m) Fail(kErrCast, __LINE__);
        m->getInfo(info_);
        filled_ = true;
    }
    return info_;
}

IModule::Version CPModule::GetCryptokiVersion() {
    return {Info().cryptokiVersion.major, Info().cryptokiVersion.minor};
}

IModule::Version CPModule::GetLibraryVersion() {
    return {Info().libraryVersion.major, Info().libraryVersion.minor};
}

HxUtil::CText CPModule::GetManufacturerID() {
    return FieldText(Info().manufacturerID, sizeof Info().manufacturerID);
}

HxUtil::CText CPModule::GetLibraryDescription() {
    return FieldText(Info().libraryDescription, sizeof Info().libraryDescription);
}

HxUtil::CText CPModule::GetPath() {
    Module* m = module();
    if (!m) Fail(kErrCast, __LINE__);
    return m->path();
}

// --- the provider ---

HxUtil::CText CredentialProvider::GetName() const {
    return HxUtil::CText("PKCS#11 Credential Provider");
}

HxUtil::CText CredentialProvider::GetDescription() const {
    return HxUtil::CText("PKCS#11 Credential Provider");
}

void CredentialProvider::Register() {
    HxPKI::SPIRegistry::RegisterCredProvider(this);
}

CPSession* CredentialProvider::FindSession(HxUtil::MultiSession& store) {
    return store.Find<CPSession>(kCredentialProviderID);
}

CPSession& CredentialProvider::Session(HxUtil::MultiSession& store) {
    CPSession* session = FindSession(store);
    if (!session) Fail(HxPKI::kErrInternal, __LINE__);
    return *session;
}

CredentialProvider& CredentialProvider::FromContext(HxPKI::Context& context) {
    const auto end = context.CredProvidersEnd();
    for (auto it = context.CredProvidersBegin(); !(it == end); ++it) {
        if (std::strcmp(it->GetID(), kCredentialProviderID) != 0) continue;
        if (auto* provider = dynamic_cast<CredentialProvider*>(&*it)) return *provider;
    }
    Fail(kErrCast, __LINE__);
}

void CredentialProvider::OpenSession(HxUtil::MultiSession& store) {
    auto session = std::make_unique<CPSession>(&store, this, cache_);
    LoadListedModules();
    store.AddSession(kCredentialProviderID, session.release());
    Refresh(store, false);
}

void CredentialProvider::CloseSession(HxUtil::MultiSession& store) {
    store.RemoveSession(kCredentialProviderID);
}

bool CredentialProvider::HasSession(HxUtil::MultiSession& store) {
    return store.GetSession(kCredentialProviderID) != nullptr;
}

namespace {
// Refreshes a token that is gone (its credentials are reported removed), tells the token
// observers and destroys it.
CPSession::Tokens::iterator DropToken(CPSession& session, CPSession::Tokens::iterator it) {
    CPToken& token = **it;
    token.Refresh();
    const std::vector<ITokenObserver*> observers = session.Observers();
    for (ITokenObserver* o : observers)
        o->TokenRemoved(token);
    return session.TokenList().erase(it);
}
} // namespace

void CredentialProvider::Refresh(HxUtil::MultiSession& store, bool) {
    CPSession& session = Session(store);
    CPSession::Tokens& tokens = session.TokenList();
    // Tokens gone from their slots go first, so that a token swapped for another in the same
    // slot is announced removed before the new one is announced added.
    for (auto it = tokens.begin(); it != tokens.end();) {
        if ((*it)->IsPresent()) {
            ++it;
            continue;
        }
        it = DropToken(session, it);
    }
    const ModuleIterator end = modulesEnd();
    for (ModuleIterator it = modulesBegin(); !(it == end); ++it) {
        Module& module = *it;
        if (session.IsRemoved(module)) continue;
        module.refreshSlots();
        if (module.currentSlots().empty()) module.refreshSlots();
        const std::vector<CK_SLOT_ID> slots = module.currentSlots();
        for (CK_SLOT_ID slot : slots) {
            // A slot whose token is not initialised, or cannot be opened or read, is passed
            // over: it must not keep the other tokens from the session.
            try {
                CK_TOKEN_INFO info{};
                module.getTokenInfo(slot, info);
                if (!(info.flags & CKF_TOKEN_INITIALIZED)) continue;
                auto found = session.FindToken(module, slot);
                if (found != tokens.end()) {
                    (*found)->Refresh();
                    continue;
                }
                tokens.push_back(std::make_unique<CPToken>(&session, it, slot));
            } catch (const Exception& e) {
                HxUtil::Logger::Instance().Log(HxUtil::Logger::kWarning, kSource, __LINE__,
                                               "Token in slot %lu skipped: 0x%x",
                                               static_cast<unsigned long>(slot), e.Code());
                continue;
            }
            const std::vector<ITokenObserver*> observers = session.Observers();
            for (ITokenObserver* o : observers)
                o->TokenAdded(*tokens.back());
        }
    }
    for (auto it = tokens.begin(); it != tokens.end();) {
        CPToken& token = **it;
        try {
            token.Refresh();
        } catch (const Exception& e) {
            HxUtil::Logger::Instance().Log(HxUtil::Logger::kWarning, kSource, __LINE__,
                                           "Token refresh failed: 0x%x", e.Code());
        }
        if (token.IsPresent()) {
            ++it;
            continue;
        }
        it = DropToken(session, it);
    }
}

bool CredentialProvider::CanFindLocations(HxUtil::MultiSession& store) {
    Refresh(store, false);
    return !Session(store).TokenList().empty();
}

void CredentialProvider::GetFindLocations(HxUtil::MultiSession& store,
                                          HxUtil::IOutputIterator<HxPKI::IFindLocation*>& sink) {
    if (!CanFindLocations(store)) return;
    HxPKI::IFindLocation* location = new TokenFindLocation;
    sink.Put(location);
}

HxPKI::CredPosition CredentialProvider::CredentialsBegin(HxUtil::MultiSession& store) {
    CPSession& session = Session(store);
    return HxPKI::CredPosition(new CPAllCredsIter(&session, session.TokenList().begin()));
}

HxPKI::CredPosition CredentialProvider::CredentialsEnd(HxUtil::MultiSession& store) {
    CPSession& session = Session(store);
    return HxPKI::CredPosition(new CPAllCredsIter(&session, session.TokenList().end()));
}

std::pair<CPToken*, CPToken::Credentials::iterator>
CredentialProvider::Locate(const HxPKI::CredPosition& cred) {
    if (auto* one = dynamic_cast<const CPOneTokenCredsIter*>(cred.Get());
        one && one->at != one->token->CredentialList().end())
        return {one->token, one->at};
    if (auto* all = dynamic_cast<const CPAllCredsIter*>(cred.Get()); all && all->at)
        return {all->tokenPos->get(), *all->at};
    Fail(kErrCast, __LINE__);
}

uint32_t CredentialProvider::CanDeleteCredential(HxUtil::MultiSession&,
                                                 const HxPKI::CredPosition& cred) {
    const auto [token, at] = Locate(cred);
    if ((*at)->GetLoginState() != HxPKI::kLoggedIn) return 1;
    if (token->IsWriteProtected()) return 3;
    if (HxPKI::AskCredentialObservers(token->Handle(at))) return 2;
    return 4;
}

void CredentialProvider::DeleteCredential(HxUtil::MultiSession& store,
                                          const HxPKI::CredPosition& cred) {
    if (CanDeleteCredential(store, cred) != 4) return;
    const auto [token, at] = Locate(cred);
    CPCredential& credential = **at;
    if (cache_) cache_->RemoveCert(*token, credential.Certificate());
    if (CredInfo* info = credential.Info()) info->destroy();
    HxPKI::NotifyCredentialRemoved(token->Handle(at));
    token->CredentialList().erase(at);
}

namespace {
PrivateKey KeyOf(CPToken& token, CPCredential& credential) {
    CredInfo* info = credential.Info();
    if (!info) Fail(HxPKI::kErrInternal, __LINE__);
    return PrivateKey(&token.module(), token.session(), info->privateKey);
}
} // namespace

HxPKI::ISigCreator*
CredentialProvider::CreateSigCreator(HxUtil::MultiSession&, const HxPKI::CredPosition& cred,
                                     int32_t sigKind,
                                     const HxCrypt::CAlgorithmID& digestAlgorithm) {
    const auto [token, at] = Locate(cred);
    CPCredential& credential = **at;
    const PrivateKey key = KeyOf(*token, credential);
    const HxCrypt::CCert cert(credential.GetCertificate());
    return HxPKI::SigFactory::Create(sigKind, cert, new PrivateKey(key), digestAlgorithm);
}

void CredentialProvider::DecryptInit(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) {
    CPSession& session = Session(store);
    const auto [token, at] = Locate(cred);
    session.Pending().reset();
    session.Pending() = std::make_unique<CPSession::PendingDecryption>(
        CPSession::PendingDecryption{KeyOf(*token, **at), HxUtil::CMemBlob()});
}

HxUtil::CMemBlob CredentialProvider::DecryptUpdate(HxUtil::MultiSession& store,
                                                   const HxUtil::IConstMem& ciphertext) {
    CPSession& session = Session(store);
    if (!session.Pending()) Fail(HxPKI::kErrInternal, __LINE__);
    session.Pending()->input.Append(ciphertext);
    return HxUtil::CMemBlob();
}

HxUtil::CMemBlob CredentialProvider::DecryptFinal(HxUtil::MultiSession& store) {
    CPSession& session = Session(store);
    if (!session.Pending()) Fail(HxPKI::kErrInternal, __LINE__);
    std::unique_ptr<CPSession::PendingDecryption> pending = std::move(session.Pending());
    return pending->key.decrypt(pending->input);
}

std::unique_ptr<IModule> CredentialProvider::AddModule(HxUtil::MultiSession& store,
                                                       const HxUtil::IConstText& path) {
    CPSession& session = Session(store);
    ModuleIterator loaded = openModule(path);
    if (!(loaded == modulesEnd())) {
        HxUtil::CCab list = ReadModuleList();
        int free = 0;
        bool listed = false;
        for (; list.KnownKey(HxUtil::CCabKey(free)); ++free)
            if (HxUtil::EqualText(ListedPath(list, free), path)) listed = true;
        if (!listed) {
            list.PutText(HxUtil::CCabKey(free), path);
            Jq_PrefsPutCab(kCredentialProviderID, kModulesKey, list);
        }
    }
    session.Removed().erase(PathKey(path));
    Refresh(store, false);
    return std::make_unique<CPModule>(&session, loaded);
}

ModuleViewIterator CredentialProvider::ModulesBegin(HxUtil::MultiSession& store) {
    CPSession& session = Session(store);
    LoadListedModules();
    return ModuleViewIterator(new CPModule(&session, modulesBegin()));
}

ModuleViewIterator CredentialProvider::ModulesEnd(HxUtil::MultiSession& store) {
    return ModuleViewIterator(new CPModule(&Session(store), modulesEnd()));
}

void CredentialProvider::RemoveModule(HxUtil::MultiSession& store, IModule& module) {
    CPSession& session = Session(store);
    auto* view = dynamic_cast<CPModule*>(&module);
    if (!view) Fail(kErrCast, __LINE__);
    for (auto& token : session.TokenList()) {
        if (!token->GetModule().Equals(module)) continue;
        for (auto it = token->CredentialList().begin(); it != token->CredentialList().end(); ++it)
            HxPKI::NotifyCredentialRemoved(token->Handle(it));
        const std::vector<ITokenObserver*> observers = session.Observers();
        for (ITokenObserver* o : observers)
            o->TokenRemoved(*token);
    }
    const HxUtil::CText path = view->GetPath();
    session.Removed().insert(PathKey(path));
    HxUtil::CCab list = ReadModuleList();
    int last = -1, hit = -1;
    for (int i = 0; list.KnownKey(HxUtil::CCabKey(i)); ++i) {
        last = i;
        if (HxUtil::EqualText(ListedPath(list, i), path)) hit = i;
    }
    // A path that is not listed leaves the list as it is.
    if (hit < 0) return;
    list.Remove(HxUtil::CCabKey(hit));
    if (hit != last) {
        list.PutText(HxUtil::CCabKey(hit), ListedPath(list, last));
        list.Remove(HxUtil::CCabKey(last));
    }
    Jq_PrefsPutCab(kCredentialProviderID, kModulesKey, list);
}

IToken* CredentialProvider::GetCredentialToken(HxUtil::MultiSession&,
                                               const HxPKI::CredPosition& cred) {
    if (auto* one = dynamic_cast<const CPOneTokenCredsIter*>(cred.Get())) return one->token;
    if (auto* all = dynamic_cast<const CPAllCredsIter*>(cred.Get()); all && all->at)
        return all->tokenPos->get();
    return nullptr;
}

uint32_t CredentialProvider::GetSessionLoginState(HxUtil::MultiSession& store,
                                                  const HxPKI::CredPosition& cred) {
    IToken* token = GetCredentialToken(store, cred);
    return token ? token->GetLoginState() : HxPKI::kLoggedOut;
}

void CredentialProvider::AddTokenObserver(HxUtil::MultiSession& store, ITokenObserver* observer) {
    auto& list = Session(store).Observers();
    if (std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void CredentialProvider::RemoveTokenObserver(HxUtil::MultiSession& store,
                                             ITokenObserver* observer) {
    CPSession* session = FindSession(store);
    if (!session) return;
    auto& list = session->Observers();
    list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

} // namespace PKCS11
