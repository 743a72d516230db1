// Keychain credentials, their stores and sessions, and the credential provider.
#include "KeychainDeps.h"
#include "KeychainProviders.h"

#include "Internal.h"

#include <HxPKI/Context.h>
#include <HxPKI/Errors.h>

#include <HxCrypt/Certificates/CertParty.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Exception.h>
#include <HxUtil/SecretBlob.h>

#include <limits>
#include <typeinfo>

namespace Keychain {

namespace {

constexpr const char* kFile = "KeychainProvider";

// The first provider in [first, end) whose selected operation answers the id.
template <class T, class Select>
HxUtil::CIterator<T> FindProviderByID(HxUtil::CIterator<T> first, const HxUtil::CIterator<T>& end,
                                      Select select, const char* id) {
    // The select argument is a pointer to a member function, so the caller chooses which text is
    // compared. The comparison is by content, not by pointer.
    for (; !(first == end); ++first)
        if (HxUtil::STLBasicString(((*first).*select)()) == id) return first;
    return first;
}

// A position in a store's credentials; it shares the list, so it stays readable when the
// store is reloaded.  Ends are equal whatever their lists: a walk over the credentials of a
// store that a nested enumeration reloaded ends at the new store's end.
class CredIterator : public HxUtil::CBase, public HxUtil::IIterator<HxPKI::ICredential> {
public:
    CredIterator(std::shared_ptr<const CredentialList> list, size_t index)
        : list_(std::move(list)), index_(index) {}
    IIterator* Clone() const override { return new CredIterator(*this); }
    HxPKI::ICredential& Get() const override { return *list_->at(index_); }
    bool Equals(const IIterator* other) const override {
        auto* same = dynamic_cast<const CredIterator*>(other);
        if (!same) return false;
        if (AtEnd() && same->AtEnd()) return true;
        // Away from the end the list itself must be the same. The second credential before a
        // reload therefore differs from the second one after it, even for the same identity.
        return same->list_ == list_ && same->index_ == index_;
    }
    void Next() override {
        // The index stops at the list's size, so further calls at the end change nothing.
        if (!AtEnd()) ++index_;
    }

private:
    bool AtEnd() const { return index_ >= list_->size(); }

    std::shared_ptr<const CredentialList> list_;
    size_t index_;
};

// Turns an empty position, or one on another provider's credential, into kErrNotKeychain. Callers
// can use the reference without more checks.
KeychainCredential& KeychainCredentialAt(const HxPKI::CredPosition& cred) {
    auto* found = cred.Get() ? dynamic_cast<KeychainCredential*>(&*cred) : nullptr;
    if (!found) HxPKI::Throw(kErrNotKeychain, kFile, __LINE__);
    return *found;
}

// Wipes a buffer of plaintext that nobody else shares.
void Wipe(HxUtil::CMemBlob& bytes) {
    HxUtil::DropSecret(bytes);
}

} // namespace

// --- credentials ---

KeychainCredential::KeychainCredential(KeychainUtils::IdentityRecordPtr record)
    : record_(std::move(record)), cert_(record_->certificateBytes()) {
    // Doing this in the constructor makes an unreadable certificate fail here, where
    // KeychainStore::load can leave the identity out, and not later in a caller's hands.
    cert_.getSerialNumber(); // reads the certificate now
}

KeychainCredential::~KeychainCredential() = default;

// The login state lives in authorization_, and its absence means logged out. The usual path is
// PrepareLogin, then one of the two login calls if the keychain is locked; Logout, CancelLogin and
// ReleaseAuthorization drop it again.
uint32_t KeychainCredential::GetLoginState() {
    return authorization_ ? authorization_->state : HxPKI::kLoggedOut;
}

uint32_t KeychainCredential::Logout() {
    authorization_.reset();
    return HxPKI::kLoggedOut;
}

void KeychainCredential::ReleaseAuthorization() {
    authorization_.reset();
}

// Makes no attempt to unlock: it looks at the keychain and says what is needed. An unlocked
// keychain leads straight to kLoggedInAuthorized, a locked one to kNeedsNoPassword. The flag has
// no effect.
uint32_t KeychainCredential::PrepareLogin(bool) {
    if (GetLoginState() != HxPKI::kLoggedOut) return GetLoginState();
    // An authorization can exist in the logged-out state after a failed LoginWithoutPassword; it
    // is then used again instead of being replaced.
    if (!authorization_) authorization_ = std::make_unique<KeychainCredAuthorization>(record_);
    authorization_->state = KeychainUtils::isKeychainUnlocked(authorization_->keychain)
                                ? HxPKI::kLoggedInAuthorized
                                : HxPKI::kNeedsNoPassword;
    return authorization_->state;
}

uint32_t KeychainCredential::CancelLogin() {
    // Read before the reset, because the caller is given the state that was cancelled and not the
    // one that follows.
    const uint32_t state = GetLoginState();
    authorization_.reset();
    return state;
}

uint32_t KeychainCredential::LoginWithoutPassword() {
    // This test also protects the dereference below: without an authorization the state is
    // kLoggedOut, so the method returns here.
    if (GetLoginState() != HxPKI::kNeedsNoPassword) return GetLoginState();
    // A failed unlock goes back to kLoggedOut, and PrepareLogin has to be called again before
    // another try.
    authorization_->state = KeychainUtils::unlockKeychain(authorization_->keychain)
                                ? HxPKI::kLoggedInAuthorized
                                : HxPKI::kLoggedOut;
    return authorization_->state;
}

uint32_t KeychainCredential::LoginWithPassword(const HxUtil::IConstText& password) {
    if (GetLoginState() != HxPKI::kNeedsNoPassword) return GetLoginState();
    const HxUtil::SecretBytes bytes = HxUtil::TakeSecret(HxUtil::ToBytes(password, 12));
    // A wrong password leaves the state at kNeedsNoPassword, so the caller can try again at once,
    // unlike after a failed LoginWithoutPassword.
    if (KeychainUtils::unlockKeychain(authorization_->keychain, bytes))
        authorization_->state = HxPKI::kLoggedInAuthorized;
    return authorization_->state;
}

HxUtil::CMemBlob KeychainCredential::GetCertificate() {
    return cert_.getEncoded();
}

HxUtil::CText KeychainCredential::GetName() {
    return HxCrypt::getPartyCommonName(cert_, true);
}

HxUtil::CText KeychainCredential::GetDisplayName() {
    return HxCrypt::getPartyDisplayName(cert_, true);
}

HxUtil::CText KeychainCredential::GetLocation() {
    return HxUtil::CText("Mac Keychain Store");
}

HxCrypt::CAlgorithmID KeychainCredential::GetKeyAlgorithm() {
    return getAlgorithmID();
}

// The algorithm comes from the certificate's public key, so the private key is not touched and the
// keychain need not be unlocked.
HxCrypt::CAlgorithmID KeychainCredential::getAlgorithmID() const {
    return HxCrypt::makeKeyAlgorithmID(cert_.getPublicKey().getAlgorithmID());
}

// Feeds the data to a signing context piece by piece, so a large source is not gathered in one
// buffer here. Any step that fails throws kErrSigningFailed, whereas decrypt below answers with an
// empty blob.
HxUtil::CMemBlob KeychainCredential::sign(HxUtil::IDataSource& data,
                                          const HxCrypt::CAlgorithmID& digestAlgorithm) const {
    const uint32_t algorithm = KeychainUtils::signatureAlgorithmFor(digestAlgorithm);
    KeychainUtils::CSigningContext context(record_, algorithm);
    if (!context.init()) HxPKI::Throw(KeychainUtils::kErrSigningFailed, kFile, __LINE__);
    // The source may have been read before; the signature must cover it from its first byte.
    data.Rewind();
    while (data.HasMore()) {
        // A piece is bounded by what 32 bits can count. A source of 5 GiB is over that bound and
        // takes at least two updates.
        const KeychainUtils::CCSSMData chunk(data.Next(std::numeric_limits<uint32_t>::max()));
        if (!context.update(chunk)) HxPKI::Throw(KeychainUtils::kErrSigningFailed, kFile, __LINE__);
    }
    KeychainUtils::CCSSMData signature;
    // An empty signature is treated as a failure even when the context reports success.
    if (!context.final(signature) || signature.size() == 0)
        HxPKI::Throw(KeychainUtils::kErrSigningFailed, kFile, __LINE__);
    return signature.blob();
}

// Decrypts in one call with a context of its own, apart from the session's pending decryption. A
// failure gives an empty blob, which looks the same as an empty plaintext.
HxUtil::CMemBlob KeychainCredential::decrypt(const HxUtil::IConstMem& bytes) {
    KeychainUtils::CDecryptContext context(record_, kTarvCSSMAlgRSA);
    const KeychainUtils::CCSSMData in(bytes);
    KeychainUtils::CCSSMData out, rest;
    if (!context.init() || !context.update(in, out)) return HxUtil::CMemBlob();
    HxUtil::CMemBlob kept = out.blob();
    // Plaintext from the update is worth nothing if the last step fails, so it is wiped and not
    // returned.
    if (!context.final(rest)) {
        Wipe(kept);
        return HxUtil::CMemBlob();
    }
    if (rest.size() == 0) return kept;
    // The last step may yield more bytes. With 200 from the update and 45 from the end, the result
    // is a new blob of 245, and the first part is wiped once it has been copied.
    HxUtil::CMemBlob whole(kept, rest.blob());
    Wipe(kept);
    return whole;
}

// --- stores ---

KeychainStore::KeychainStore() : credentials_(std::make_shared<CredentialList>()) {}

KeychainStore::~KeychainStore() {
    identities_.reset();
    // Gives up this store's share of the list. Positions that still hold it keep it and its
    // credentials alive.
    credentials_.reset();
}

// Fills the store once; later calls return at the first line. An identity that is skipped leaves
// no gap, so an index in the credentials need not match one in the identity records.
bool KeychainStore::load() {
    if (loaded_) return true;
    identities_ = std::make_unique<KeychainUtils::CIdentityList>();
    KeychainUtils::findIdentities(*identities_);
    for (const KeychainUtils::IdentityRecordPtr& record : identities_->records()) {
        try {
            credentials_->push_back(std::make_shared<KeychainCredential>(record));
        } catch (const HxUtil::SimpleException&) {
            // An identity whose certificate cannot be read is not offered.
        }
    }
    // Set last, so an exception from the identity search leaves the store marked as not loaded.
    loaded_ = true;
    return true;
}

// --- sessions ---

KeychainSession::KeychainSession(HxUtil::MultiSession& owner, CredentialProvider* provider)
    : owner_(&owner), store_(std::make_unique<KeychainStore>()), provider_(provider) {
    store_->load();
}

KeychainSession::~KeychainSession() {
    // The provider keeps a list of open sessions and marks them on a change, so it must hear of
    // this one's end before the object is gone. The pointer is null once the provider has gone
    // first.
    if (provider_) provider_->SessionGone(this);
    pending_.reset();
    store_.reset();
}

// Replaces the store when a change has been marked and tells the observers. It does not compare
// the lists: with three credentials before and four after, three removals and then four additions
// are announced, even for identities that stayed.
void KeychainSession::refresh() {
    if (!marked_) return;
    // Cleared before anyone is notified. An observer that enumerates the credentials comes back
    // into this method, and would otherwise start the same reload again. A change that arrives
    // meanwhile sets the mark anew for the next call.
    marked_ = false;
    HxPKI::ICredProvider* provider = provider_;
    // The handles given to observers should name the provider registered in the context. If the
    // owner is no context, or has no provider under the id, the session's own pointer is used.
    if (auto* context = dynamic_cast<HxPKI::Context*>(owner_)) {
        auto found = FindProviderByID(context->CredProvidersBegin(), context->CredProvidersEnd(),
                                      &HxPKI::ICredProvider::GetID, kCredentialProviderID);
        if (!(found == context->CredProvidersEnd()))
            provider = &dynamic_cast<CredentialProvider&>(*found);
    }
    // Holding the list here keeps the old credentials readable through the removal messages and
    // after the store is replaced.
    const std::shared_ptr<const CredentialList> old = store_->credentials();
    for (size_t i = 0; i < old->size(); ++i)
        HxPKI::NotifyCredentialRemoved(
            HxPKI::Credential(owner_, provider, HxPKI::CredPosition(new CredIterator(old, i))));
    store_.reset();
    store_ = std::make_unique<KeychainStore>();
    store_->load();
    // Taken once, so the loop keeps walking this list even if an observer causes another reload.
    const std::shared_ptr<const CredentialList> fresh = store_->credentials();
    for (size_t i = 0; i < fresh->size(); ++i)
        HxPKI::NotifyCredentialAdded(
            HxPKI::Credential(owner_, provider, HxPKI::CredPosition(new CredIterator(fresh, i))));
}

// --- the credential provider ---

namespace {
// Adapts the callback's untyped argument. The cast is valid because the registration passed
// exactly a CredentialProvider pointer.
void Changed(void* provider) {
    static_cast<CredentialProvider*>(provider)->KeychainChanged();
}
} // namespace

CredentialProvider::CallbackRegistration::CallbackRegistration(CredentialProvider* provider) {
    KeychainUtils::addKeychainCallback(provider, &Changed);
}

CredentialProvider::CallbackRegistration::~CallbackRegistration() {
    // An exception that left a destructor would end the program, so a failure to unregister is
    // logged and goes no further.
    try {
        KeychainUtils::removeKeychainCallback();
    } catch (...) {
        HxPKI::LogAbsorbed(kFile, __LINE__, "Unregistering the keychain callback failed.");
    }
}

CredentialProvider::CredentialProvider() : callback_(this) {}

CredentialProvider::~CredentialProvider() {
    // The sessions belong to their stores; they only stop telling this provider.
    for (KeychainSession* session : sessions_)
        session->forgetProvider();
}

HxUtil::CText CredentialProvider::GetName() const {
    return HxUtil::CText("Keychain Credential Provider");
}

HxUtil::CText CredentialProvider::GetDescription() const {
    return HxUtil::CText(
        "All user Keychain credentials available to the currently logged on user.");
}

void CredentialProvider::Register() {
    HxPKI::SPIRegistry::RegisterCredProvider(this);
}

KeychainSession* CredentialProvider::SessionOf(HxUtil::MultiSession& store) {
    return store.Find<KeychainSession>(kCredentialProviderID);
}

KeychainSession& CredentialProvider::RequireSession(HxUtil::MultiSession& store) {
    KeychainSession* session = SessionOf(store);
    if (!session) HxPKI::Throw(kErrNotKeychain, kFile, __LINE__);
    return *session;
}

void CredentialProvider::OpenSession(HxUtil::MultiSession& store) {
    auto* session = new KeychainSession(store, this);
    // The session is listed with the provider before the store receives it, so it can be marked
    // from then on.
    SessionOpened(session);
    // A session stored before under the id is deleted, and leaves the open sessions.
    store.AddSession(kCredentialProviderID, session);
}

void CredentialProvider::CloseSession(HxUtil::MultiSession& store) {
    store.RemoveSession(kCredentialProviderID);
}

bool CredentialProvider::HasSession(HxUtil::MultiSession& store) {
    return store.GetSession(kCredentialProviderID) != nullptr;
}

// Reloads first if a change is marked, so the position lies in the current list. Without a session
// it is an empty position and not an error, unlike in the signing and decryption calls.
HxPKI::CredPosition CredentialProvider::CredentialsBegin(HxUtil::MultiSession& store) {
    KeychainSession* session = SessionOf(store);
    if (!session) return HxPKI::CredPosition();
    session->refresh();
    return HxPKI::CredPosition(new CredIterator(session->store().credentials(), 0));
}

HxPKI::CredPosition CredentialProvider::CredentialsEnd(HxUtil::MultiSession& store) {
    KeychainSession* session = SessionOf(store);
    if (!session) return HxPKI::CredPosition();
    // A change between the two calls can make this the end of a newer list than the one begin came
    // from. The walk still stops, because CredIterator treats ends of different lists as equal.
    session->refresh();
    // Kept in a variable so that the size and the iterator refer to the same list.
    const auto list = session->store().credentials();
    return HxPKI::CredPosition(new CredIterator(list, list->size()));
}

void CredentialProvider::Refresh(HxUtil::MultiSession& store, bool force) {
    KeychainSession* session = SessionOf(store);
    if (!session) return;
    // Forcing means marking the session as if the keychain had changed, which makes refresh
    // reload. Without it the reload happens just when a change was reported.
    if (force) session->mark();
    session->refresh();
}

HxPKI::ISigCreator* CredentialProvider::CreateSigCreator(HxUtil::MultiSession& store,
                                                         const HxPKI::CredPosition& cred,
                                                         int32_t sigKind,
                                                         const HxCrypt::CAlgorithmID& digest) {
    RequireSession(store);
    const KeychainCredential& credential = KeychainCredentialAt(cred);
    // The creator's key shares the identity record, not the store's credential.
    auto* key = new KeychainCredential(credential.record());
    return HxPKI::SigFactory::Create(sigKind, credential.getCertificateValue(), key, digest);
}

// Asks the keychain itself and ignores the credential's own authorization, so the answer can
// differ from GetLoginState, for example when the keychain was unlocked elsewhere.
uint32_t CredentialProvider::GetSessionLoginState(HxUtil::MultiSession& store,
                                                  const HxPKI::CredPosition& cred) {
    RequireSession(store);
    KeychainUtils::CKeychainRef keychain(KeychainCredentialAt(cred).record());
    return KeychainUtils::isKeychainUnlocked(keychain) ? HxPKI::kLoggedInAuthorized
                                                       : HxPKI::kNeedsNoPassword;
}

bool CredentialProvider::StartDecryption(HxUtil::MultiSession& store,
                                         const HxPKI::CredPosition& cred) {
    KeychainSession& session = RequireSession(store);
    const KeychainCredential& credential = KeychainCredentialAt(cred);
    // A session runs one decryption at a time. A second start is refused and leaves the first
    // untouched; DecryptFinal frees the place.
    if (session.pending()) return false;
    session.pending() =
        std::make_unique<KeychainUtils::CDecryptContext>(credential.record(), kTarvCSSMAlgRSA);
    return session.pending()->init();
}

void CredentialProvider::DecryptInit(HxUtil::MultiSession& store, const HxPKI::CredPosition& cred) {
    StartDecryption(store, cred);
}

// Returns the plaintext that this piece produced, so the caller has to join the results of the
// updates and of DecryptFinal in order. An empty result can mean that nothing is pending, that the
// step failed, or that no output is ready yet.
HxUtil::CMemBlob CredentialProvider::DecryptUpdate(HxUtil::MultiSession& store,
                                                   const HxUtil::IConstMem& ciphertext) {
    KeychainSession& session = RequireSession(store);
    if (!session.pending()) return HxUtil::CMemBlob();
    const KeychainUtils::CCSSMData in(ciphertext);
    KeychainUtils::CCSSMData out;
    if (!session.pending()->update(in, out)) return HxUtil::CMemBlob();
    return out.blob();
}

HxUtil::CMemBlob CredentialProvider::DecryptFinal(HxUtil::MultiSession& store) {
    KeychainSession& session = RequireSession(store);
    if (!session.pending()) return HxUtil::CMemBlob();
    KeychainUtils::CCSSMData out;
    const bool done = session.pending()->final(out);
    // The context is dropped whether or not the last step succeeded, so a new decryption can
    // start. The output is in a separate object and outlives it.
    session.pending().reset();
    return done ? out.blob() : HxUtil::CMemBlob();
}

// Just sets marks. The reload and the messages to observers wait for the next enumeration or
// Refresh, so they do not run inside the keychain's callback, and several changes in a row cost
// one reload.
void CredentialProvider::KeychainChanged() {
    for (KeychainSession* session : sessions_)
        session->mark();
}

} // namespace Keychain
