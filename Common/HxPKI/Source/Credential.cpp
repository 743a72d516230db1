// Credential handles, login handles, observers, the enumeration of a context's credentials
// and the private-key facade.
#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/SigCreator.h>

#include "Internal.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/SecretBlob.h>

#include <algorithm>

namespace HxPKI {

namespace {
constexpr const char* kFile = "CredentialAPI";
constexpr const char* kLoginatorKey = "Orvane_ILoginator";
} // namespace

// --- login handles ---

struct LoginHandle::Block : HxUtil::CBase {
    IAuthenticatable* object;
    uint32_t count;
};

LoginHandle::LoginHandle(IAuthenticatable* object) : block_(new Block{{}, object, 1}) {}

LoginHandle::LoginHandle(const LoginHandle& other) noexcept : block_(other.block_) {
    ++block_->count;
}

LoginHandle& LoginHandle::operator=(const LoginHandle& other) noexcept {
    if (block_ != other.block_) {
        ++other.block_->count;
        Release();
        block_ = other.block_;
    }
    return *this;
}

LoginHandle::~LoginHandle() {
    Release();
}

void LoginHandle::Release() noexcept {
    if (!block_) return;
    if (--block_->count == 0) {
        try {
            if (IsLoginInProgress(block_->object->GetLoginState())) block_->object->CancelLogin();
        } catch (...) {
            LogAbsorbed(kFile, __LINE__, "Cancelling a login failed.");
        }
        delete block_;
    }
    block_ = nullptr;
}

uint32_t LoginHandle::GetLoginState() const {
    return block_->object->GetLoginState();
}
uint32_t LoginHandle::LoginWithPassword(const HxUtil::IConstText& password) const {
    return block_->object->LoginWithPassword(password);
}
uint32_t LoginHandle::LoginWithoutPassword() const {
    return block_->object->LoginWithoutPassword();
}
uint32_t LoginHandle::LoginWithDriver(HxUtil::IWorkflowDriver& driver) const {
    return block_->object->LoginWithDriver(driver);
}
uint32_t LoginHandle::UseCount() const {
    return block_->count;
}
IAuthenticatable* LoginHandle::Object() const {
    return block_->object;
}

LoginHandle IAuthenticatable::BeginLogin(bool flag) {
    PrepareLogin(flag);
    return LoginHandle(this);
}

uint32_t ProbeLoginState(IAuthenticatable& object) {
    const LoginHandle handle = object.BeginLogin(true);
    return handle.Object()->CancelLogin();
}

// --- credential handles ---

Credential::Credential(HxUtil::MultiSession* store, ICredProvider* provider,
                       const CredPosition& cred)
    : store_(store), provider_(provider), cred_(cred) {}

Credential::Credential(const Credential& other)
    : HxUtil::CBase(), IAuthenticatable(), store_(other.store_), provider_(other.provider_),
      cred_(other.cred_),
      cert_(other.cert_ ? std::make_unique<HxCrypt::CCert>(*other.cert_) : nullptr) {}

Credential& Credential::operator=(const Credential& other) {
    if (this != &other) {
        Credential copy(other);
        std::swap(store_, copy.store_);
        std::swap(provider_, copy.provider_);
        std::swap(cred_, copy.cred_);
        std::swap(cert_, copy.cert_);
    }
    return *this;
}

Credential::~Credential() = default;

const HxCrypt::CCert& Credential::GetCertificate() const {
    if (!cert_) {
        auto cert = std::make_unique<HxCrypt::CCert>(cred_->GetCertificate());
        cert->getSerialNumber(); // reads the certificate: a failure caches nothing
        cert_ = std::move(cert);
    }
    return *cert_;
}

HxUtil::CText Credential::GetDisplayName() const {
    HxUtil::CText name = cred_->GetDisplayName();
    if (HxUtil::IsEmpty(name)) name = cred_->GetName();
    return HxUtil::IsEmpty(name) ? HxUtil::CText("Unknown") : name;
}

HxUtil::CText Credential::GetStoreName() const {
    const HxUtil::CText location = cred_->GetLocation();
    return HxUtil::IsEmpty(location) ? HxUtil::CText("Unknown") : location;
}

const char* Credential::GetStoreType() const {
    return cred_->GetType();
}

ISigCreator* Credential::CreateSigCreator(int32_t sigKind,
                                          const HxCrypt::CAlgorithmID& digest) const {
    return provider_->CreateSigCreator(*store_, cred_, sigKind, digest);
}

std::unique_ptr<HxCrypt::IPrivateKey> Credential::GetPrivateKey() const {
    return std::make_unique<PrivateKeyContext>(store_, provider_, cred_);
}

uint32_t Credential::GetSessionLoginState() const {
    return provider_->GetSessionLoginState(*store_, cred_);
}
uint32_t Credential::GetLoginState() {
    return cred_->GetLoginState();
}
uint32_t Credential::Logout() {
    return cred_->Logout();
}
void Credential::ReleaseAuthorization() {
    cred_->ReleaseAuthorization();
}
uint32_t Credential::PrepareLogin(bool) {
    return GetLoginState();
}
uint32_t Credential::CancelLogin() {
    return cred_->CancelLogin();
}
uint32_t Credential::LoginWithPassword(const HxUtil::IConstText& password) {
    return cred_->LoginWithPassword(password);
}
uint32_t Credential::LoginWithoutPassword() {
    return cred_->LoginWithoutPassword();
}
uint32_t Credential::LoginWithDriver(HxUtil::IWorkflowDriver& driver) {
    return cred_->LoginWithDriver(driver);
}

bool IsSameCredential(const Credential& a, const Credential& b) {
    if (a.GetProvider() != b.GetProvider()) return false;
    const CredPosition x = a.GetCredentialObject(), y = b.GetCredentialObject();
    return x == y || (x.Get() && y.Get() && &*x == &*y);
}

// --- the private-key facade ---

PrivateKeyContext::PrivateKeyContext(HxUtil::MultiSession* store, ICredProvider* provider,
                                     const CredPosition& cred)
    : store_(store), provider_(provider), cred_(cred) {}

HxUtil::CMemBlob PrivateKeyContext::decrypt(const HxUtil::IConstMem& bytes) {
    provider_->DecryptInit(*store_, cred_);
    HxUtil::CMemBlob first = provider_->DecryptUpdate(*store_, bytes);
    HxUtil::CMemBlob last = provider_->DecryptFinal(*store_);
    if (first.Size() == 0) return last;
    if (last.Size() == 0) return first;
    // One allocation for the whole plaintext; the parts are wiped where nobody shares them.
    HxUtil::CMemBlob whole(first.Size() + last.Size(), HxUtil::CMemBlob::kStep);
    whole.Append(first);
    whole.Append(last);
    for (HxUtil::CMemBlob* part : {&first, &last})
        HxUtil::DropSecret(*part);
    return whole;
}

HxUtil::CMemBlob PrivateKeyContext::sign(HxUtil::IDataSource& data,
                                         const HxCrypt::CAlgorithmID& digestAlgorithm) const {
    std::unique_ptr<ISigCreator> creator(
        provider_->CreateSigCreator(*store_, cred_, kSigKindPKCS1, digestAlgorithm));
    if (!creator) Throw(kErrInternal, kFile, __LINE__);
    creator->Sign(data);
    BER::CDecoder value(creator->GetSignatureValue());
    return value.readOctetString();
}

HxCrypt::CAlgorithmID PrivateKeyContext::getAlgorithmID() const {
    return cred_->GetKeyAlgorithm();
}

// --- observers ---

namespace {

CredObservers& ObserversOf(HxUtil::MultiSession& store) {
    if (auto* list = store.Find<CredObservers>(CredObservers::kKey)) return *list;
    return *static_cast<CredObservers*>(store.AddSession(CredObservers::kKey, new CredObservers()));
}

// Calls f on every observer registered when the notification starts.
template <class F> void ForEachObserver(const Credential& credential, F f) {
    const HxUtil::STLList<ICredObserver*> observers =
        ObserversOf(*credential.GetContext()).observers;
    for (ICredObserver* observer : observers)
        if (f(*observer)) return;
}

} // namespace

void AddCredObserver(HxUtil::MultiSession& store, ICredObserver* observer) {
    auto& list = ObserversOf(store).observers;
    if (std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void RemoveCredObserver(HxUtil::MultiSession& store, ICredObserver* observer) {
    auto* observers = store.Find<CredObservers>(CredObservers::kKey);
    if (!observers) return;
    auto& list = observers->observers;
    auto it = std::find(list.begin(), list.end(), observer);
    if (it != list.end()) list.erase(it);
    if (list.empty()) delete store.TakeSession(CredObservers::kKey);
}

void NotifyCredentialAdded(const Credential& credential) {
    ForEachObserver(credential, [&](ICredObserver& o) {
        o.CredentialAdded(credential);
        return false;
    });
}

bool AskCredentialObservers(const Credential& credential) {
    bool refused = false;
    ForEachObserver(credential, [&](ICredObserver& o) {
        refused = o.MayRemoveCredential(credential);
        return refused;
    });
    return refused;
}

void NotifyCredentialRemoved(const Credential& credential) {
    ForEachObserver(credential, [&](ICredObserver& o) {
        o.CredentialRemoved(credential);
        return false;
    });
}

void NotifyCredentialChanged(const Credential& credential) {
    ForEachObserver(credential, [&](ICredObserver& o) {
        o.CredentialChanged(credential);
        return false;
    });
}

CCredObserver::CCredObserver(const Credential& credential) : credential_(credential) {
    AddCredObserver(*credential_.GetContext(), this);
}

CCredObserver::~CCredObserver() {
    try {
        RemoveCredObserver(*credential_.GetContext(), this);
    } catch (...) {
        LogAbsorbed(kFile, __LINE__, "Unregistering a credential observer failed.");
    }
}

void CCredObserver::CredentialRemoved(const Credential& credential) {
    if (IsSameCredential(credential_, credential)) removed_ = 1;
}

void CCredObserver::CredentialChanged(const Credential& credential) {
    if (IsSameCredential(credential_, credential)) changed_ = 1;
}

// --- login with the user interface ---

const char* GetLoginatorKey() {
    return kLoginatorKey;
}

ILoginatorUI* FindLoginator(HxUtil::MultiSession& store) {
    return store.Find<ILoginatorUI>(kLoginatorKey);
}

uint32_t LoginWithUI(Credential& credential, uint32_t argument) {
    const LoginHandle handle = credential.BeginLogin(true);
    const uint32_t state = handle.GetLoginState();
    if (state > kLoggedInAuthorized && credential.GetContext())
        if (ILoginatorUI* ui = FindLoginator(*credential.GetContext()))
            return ui->Login(credential, argument);
    return state;
}

// --- enumeration ---

namespace CredentialAPI {

class IteratorImpl : public HxUtil::CBase, public HxUtil::IIterator<Credential> {
public:
    // At the first credential of the first provider from `provider` on that has a session
    // and credentials, or at the end.
    IteratorImpl(Context& context, HxUtil::CIterator<ICredProvider> provider)
        : context_(&context), provider_(std::move(provider)), end_(context.CredProvidersEnd()) {
        Settle();
    }
    IteratorImpl(const IteratorImpl& other)
        : HxUtil::CBase(), HxUtil::IIterator<Credential>(), context_(other.context_),
          provider_(other.provider_), end_(other.end_), cred_(other.cred_),
          cached_(other.cached_ ? std::make_unique<Credential>(*other.cached_) : nullptr) {}

    HxUtil::IIterator<Credential>* Clone() const override { return new IteratorImpl(*this); }

    Credential& Get() const override {
        if (!cached_) cached_ = std::make_unique<Credential>(context_, &*provider_, cred_);
        return *cached_;
    }

    bool Equals(const HxUtil::IIterator<Credential>* other) const override {
        auto* same = dynamic_cast<const IteratorImpl*>(other);
        return same && same->context_ == context_ && same->provider_ == provider_ &&
               same->cred_ == cred_;
    }

    void Next() override {
        cached_.reset();
        if (provider_ == end_) return;
        ++cred_;
        if (!(cred_ == provider_->CredentialsEnd(*context_))) return;
        ++provider_;
        Settle();
    }

private:
    // Moves on from the current provider to one with a session and credentials.
    void Settle() {
        for (; !(provider_ == end_); ++provider_) {
            if (!provider_->HasSession(*context_)) continue;
            cred_ = provider_->CredentialsBegin(*context_);
            if (!(cred_ == provider_->CredentialsEnd(*context_))) return;
        }
        cred_ = CredPosition();
    }

    Context* context_;
    HxUtil::CIterator<ICredProvider> provider_, end_;
    CredPosition cred_;
    mutable std::unique_ptr<Credential> cached_;
};

} // namespace CredentialAPI

HxUtil::CIterator<Credential> EnumCredentials(Context& context) {
    return HxUtil::CIterator<Credential>(
        new CredentialAPI::IteratorImpl(context, context.CredProvidersBegin()));
}

HxUtil::CIterator<Credential> CredentialsEnd(Context& context) {
    return HxUtil::CIterator<Credential>(
        new CredentialAPI::IteratorImpl(context, context.CredProvidersEnd()));
}

Credential FindCredential(Context& context, const ICredential* object) {
    const HxUtil::CIterator<Credential> end = CredentialsEnd(context);
    for (HxUtil::CIterator<Credential> it = EnumCredentials(context); !(it == end); ++it)
        if (&it->Object() == object) return *it;
    Throw(kErrInternal, kFile, __LINE__);
}

void RefreshCredentials(Context& context, bool force) {
    const auto end = context.CredProvidersEnd();
    for (auto it = context.CredProvidersBegin(); !(it == end); ++it)
        it->Refresh(context, force);
}

} // namespace HxPKI
