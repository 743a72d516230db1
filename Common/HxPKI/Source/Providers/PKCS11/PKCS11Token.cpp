// PKCS#11 tokens and their credentials: the shared token records, login, the synchronisation
// of a token's IDs with the token and the certificate cache, and the credential iterators.
#include "PKCS11Internal.h"

#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/Logger.h>
#include <HxUtil/SecretBlob.h>

#include <algorithm>
#include <cstring>

namespace PKCS11 {

namespace {
constexpr const char* kSource = "Common/HxPKI/Source/Providers/PKCS11Token";

// Two certificates count as the same when their encodings are equal, so separately decoded copies
// match and object identity plays no part.
bool SameCert(const HxCrypt::CCert& a, const HxCrypt::CCert& b) {
    return HxCrypt::encodingEquals(a, b);
}
} // namespace

// The encoded PIN passes through a SecretBytes buffer instead of a plain byte container. The
// encoding argument matches the one in FieldText, and each PIN that reaches SamePin has to be
// encoded here, since that comparison is made on bytes.
HxCrypt::CSecData EncodePin(const HxUtil::IConstText& pin) {
    HxUtil::SecretBytes bytes = HxUtil::TakeSecret(HxUtil::ToBytes(pin, 12));
    return HxCrypt::CSecData(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Compares the decoded contents, because the two CSecData objects are separate holders. Both
// temporary copies live in SecretBytes.
bool SamePin(const HxCrypt::CSecData& a, const HxCrypt::CSecData& b) {
    const HxUtil::SecretBytes x = HxUtil::TakeSecret(a.getData());
    const HxUtil::SecretBytes y = HxUtil::TakeSecret(b.getData());
    return x == y;
}

// PKCS#11 pads its fixed-size text fields with blanks and adds no terminator, so the length has to
// be worked out from the end. A 32-byte label holding "Card" and 28 spaces shrinks to length 4.
// Inner and leading spaces stay, and a field of nothing but spaces gives an empty text.
HxUtil::CText FieldText(const uint8_t* field, size_t length) {
    while (length > 0 && field[length - 1] == 0x20)
        --length;
    if (length == 0) return HxUtil::CText();
    return HxUtil::CText(HxUtil::CMemBlob(field, static_cast<uint32_t>(length)), 12);
}

// --- token records ---

TokenRecord TokenRecord::Read(Module& module, CK_SLOT_ID slot) {
    TokenRecord r;
    r.module = &module;
    r.slot = slot;
    CK_SLOT_INFO slotInfo{};
    module.getSlotInfo(slot, slotInfo);
    CK_TOKEN_INFO info{};
    module.getTokenInfo(slot, info);
    // The fields are copied raw, padding included, so that Matches can compare them byte for byte.
    // FieldText trims them when they are shown.
    std::memcpy(r.label, info.label, sizeof r.label);
    std::memcpy(r.manufacturer, info.manufacturerID, sizeof r.manufacturer);
    std::memcpy(r.model, info.model, sizeof r.model);
    std::memcpy(r.serial, info.serialNumber, sizeof r.serial);
    return r;
}

// Identity is the module, the slot and the four descriptive fields. The counters and the
// remembered PIN are left out, so a freshly read record with no history still matches the shared
// one.
bool TokenRecord::Matches(const TokenRecord& o) const {
    return module == o.module && slot == o.slot && !std::memcmp(label, o.label, sizeof label) &&
           !std::memcmp(manufacturer, o.manufacturer, sizeof manufacturer) &&
           !std::memcmp(model, o.model, sizeof model) &&
           !std::memcmp(serial, o.serial, sizeof serial);
}

// The list is allocated once and never deleted, so a CPToken destroyed late in process shutdown
// can still reach its record.
TokenRecords& tokenRecords() {
    static TokenRecords* records = new TokenRecords;
    return *records;
}

// --- credentials ---

CPCredential::CPCredential(CPToken* token, const HxCrypt::CCert& cert)
    : token_(token), cert_(cert) {}

// The credential keeps its own copy of the CredInfo, so the vector it came from may go away. It
// starts bound, and cert_ stays empty until Unbind fills it.
CPCredential::CPCredential(CPToken* token, const CredInfo& info)
    : token_(token), info_(std::make_unique<CredInfo>(info)) {}

// Login state belongs to the token, so this call and the login calls below forward to it. Logging
// in through one credential logs in its siblings on the same CPToken as well.
uint32_t CPCredential::GetLoginState() {
    return token_->GetLoginState();
}
uint32_t CPCredential::Logout() {
    return token_->Logout();
}
uint32_t CPCredential::PrepareLogin(bool flag) {
    return token_->PrepareLogin(flag);
}
uint32_t CPCredential::CancelLogin() {
    return token_->CancelLogin();
}
uint32_t CPCredential::LoginWithPassword(const HxUtil::IConstText& pin) {
    return token_->LoginWithPassword(pin);
}
uint32_t CPCredential::LoginWithoutPassword() {
    return token_->LoginWithoutPassword();
}

void CPCredential::Unbind() {
    // The certificate must be saved before info_ is dropped. Otherwise the credential would have
    // neither source left, and Certificate would dereference a null info_.
    if (!cert_ && info_) cert_ = info_->getCertificate();
    info_.reset();
}

// Relies on at least one of cert_ and info_ being set. Each constructor sets one of them, and
// Unbind fills cert_ before it resets info_. The saved certificate wins when both exist.
const HxCrypt::CCert& CPCredential::Certificate() const {
    if (cert_) return *cert_;
    return info_->getCertificate();
}

HxUtil::CMemBlob CPCredential::GetCertificate() {
    return Certificate().getEncoded();
}

HxUtil::CText CPCredential::GetName() {
    return HxCrypt::getPartyCommonName(Certificate(), true);
}

HxUtil::CText CPCredential::GetLocation() {
    return token_->module().path();
}

HxCrypt::CAlgorithmID CPCredential::GetKeyAlgorithm() {
    return HxCrypt::makeKeyAlgorithmID(Certificate().getPublicKey().getAlgorithmID());
}

// --- iterators ---

namespace {
// The token and credential an iterator stands at; false for a foreign iterator.
bool SpotOf(const HxUtil::IIterator<HxPKI::ICredential>* it, CPToken*& token,
            CPCredential*& credential) {
    if (auto* one = dynamic_cast<const CPOneTokenCredsIter*>(it)) {
        token = one->token;
        // The end position must not be dereferenced, so it is reported as the token with a null
        // credential. Two end iterators of the same token therefore compare equal, and those of
        // different tokens do not.
        credential = one->at == one->token->CredentialList().end() ? nullptr : one->at->get();
        return true;
    }
    if (auto* all = dynamic_cast<const CPAllCredsIter*>(it)) {
        // Without a value in at, the iterator is past the last token and tokenPos may be the end
        // of the list, so neither is dereferenced.
        token = all->at ? all->tokenPos->get() : nullptr;
        credential = all->at ? (*all->at)->get() : nullptr;
        return true;
    }
    return false;
}

bool SameSpot(const HxUtil::IIterator<HxPKI::ICredential>* a,
              const HxUtil::IIterator<HxPKI::ICredential>* b) {
    CPToken *ta = nullptr, *tb = nullptr;
    CPCredential *ca = nullptr, *cb = nullptr;
    // Both iterators must be of a known kind and agree on token and credential. The pointers are
    // compared, so equal certificates on two tokens are still different places.
    return SpotOf(a, ta, ca) && SpotOf(b, tb, cb) && ta == tb && ca == cb;
}
} // namespace

bool CPOneTokenCredsIter::Equals(const IIterator* other) const {
    // The end of one token's list is never the end of the whole session, even when that token is
    // the last one.
    if (auto* all = dynamic_cast<const CPAllCredsIter*>(other); all && !all->at) return false;
    return SameSpot(this, other);
}

CPAllCredsIter::CPAllCredsIter(CPSession* session, CPSession::Tokens::iterator tokenPos)
    : session(session), tokenPos(tokenPos) {
    // Moves at once to the first real credential, so an iterator built at a token with an empty
    // list does not start on nothing.
    Settle();
}

// Finds the first credential at or after tokenPos, skipping tokens without any. When none is left,
// at stays empty and tokenPos equals the list's end, which is the form of the end iterator.
void CPAllCredsIter::Settle() {
    at.reset();
    for (; tokenPos != session->TokenList().end(); ++tokenPos) {
        CPToken::Credentials& list = (*tokenPos)->CredentialList();
        if (!list.empty()) {
            at = list.begin();
            return;
        }
    }
}

void CPAllCredsIter::Next() {
    if (!at) return;
    // Steps within the current token first. With tokens holding 2, 0 and 1 credentials, the second
    // step reaches the end of the first list, Settle passes over the empty token, and the iterator
    // lands on the third token's credential.
    if (++*at != (*tokenPos)->CredentialList().end()) return;
    ++tokenPos;
    Settle();
}

bool CPAllCredsIter::Equals(const IIterator* other) const {
    if (auto* same = dynamic_cast<const CPAllCredsIter*>(other)) {
        if (same->session != session || same->tokenPos != tokenPos) return false;
        // The has_value comparison comes first, so that the positions are compared just when both
        // exist. Two exhausted iterators with the same tokenPos are equal.
        return at.has_value() == same->at.has_value() && (!at || *at == *same->at);
    }
    if (!at) return false;
    return SameSpot(this, other);
}

// --- tokens ---

CPToken::CPToken(CPSession* session, const ModuleIterator& position, CK_SLOT_ID slot)
    : session_(session), modulePos_(position) {
    // The token is read before the shared list is searched, because its fields decide whether an
    // existing record is joined. Several CPToken objects for one token thus share a login count
    // and a PIN.
    TokenRecord fresh = TokenRecord::Read(*moduleAt(position), slot);
    TokenRecords& records = tokenRecords();
    record_ = std::find_if(records.begin(), records.end(),
                           [&](const TokenRecord& r) { return r.Matches(fresh); });
    if (record_ == records.end()) record_ = records.insert(records.end(), fresh);
    // Counted before anything that can throw, so the handler below has exactly one count to give
    // back.
    ++record_->openCount;
    try {
        OpenCryptokiSession();
        Refresh();
    } catch (...) {
        // A destructor does not run for an object whose constructor threw, so the session and the
        // record count must be released here. A failure to close is logged and absorbed, which
        // lets the first exception reach the caller.
        if (cksession_) {
            try {
                module().closeSession(cksession_);
            } catch (...) {
                HxUtil::LogAbsorbed(kSource, __LINE__, "Closing a Cryptoki session failed.");
            }
        }
        if (--record_->openCount == 0) records.erase(record_);
        throw;
    }
}

CPToken::~CPToken() {
    // Nothing here may throw: no synchronisation, and Cryptoki failures are only logged.
    if (state_ == HxPKI::kLoggedIn) {
        // Cryptoki keeps one login state for all of an application's sessions with a token, so
        // logging out here would log out the others. With loginCount at 2, the first object to go
        // lowers it to 1 and leaves the token logged in, and the second calls logout.
        if (record_->loginCount > 0 && --record_->loginCount == 0) {
            try {
                module().logout(cksession_);
            } catch (...) {
                HxUtil::LogAbsorbed(kSource, __LINE__, "Logging out of a token failed.");
            }
        }
        state_ = HxPKI::kLoggedOut;
    }
    if (cksession_) {
        try {
            module().closeSession(cksession_);
        } catch (...) {
            HxUtil::LogAbsorbed(kSource, __LINE__, "Closing a Cryptoki session failed.");
        }
        cksession_ = 0;
    }
    // The record goes with its last user, and the remembered PIN goes with it. Nothing after this
    // point may use record_.
    if (--record_->openCount == 0) tokenRecords().erase(record_);
    moduleView_.reset();
    certObjects_.clear();
    credentials_.clear();
}

void CPToken::OpenCryptokiSession() {
    // PKCS#11 requires the serial flag on every session. Read-write access is requested just when
    // the token allows it, because opening such a session on a write-protected token fails.
    CK_FLAGS flags = CKF_SERIAL_SESSION;
    if (!IsWriteProtected()) flags |= CKF_RW_SESSION;
    cksession_ = module().openSession(record_->slot, flags);
}

IModule& CPToken::GetModule() {
    // Built on first use and then kept, so the returned reference stays valid as long as this
    // token does.
    if (!moduleView_) moduleView_ = std::make_unique<CPModule>(session_, modulePos_);
    return *moduleView_;
}

HxPKI::CredPosition CPToken::CredentialsBegin() {
    return HxPKI::CredPosition(new CPOneTokenCredsIter(this, credentials_.begin()));
}

HxPKI::CredPosition CPToken::CredentialsEnd() {
    return HxPKI::CredPosition(new CPOneTokenCredsIter(this, credentials_.end()));
}

HxUtil::CText CPToken::GetLabel() {
    return FieldText(record_->label, sizeof record_->label);
}
HxUtil::CText CPToken::GetManufacturerID() {
    return FieldText(record_->manufacturer, sizeof record_->manufacturer);
}
HxUtil::CText CPToken::GetModel() {
    return FieldText(record_->model, sizeof record_->model);
}
HxUtil::CText CPToken::GetSerialNumber() {
    return FieldText(record_->serial, sizeof record_->serial);
}

// Asks the token each time, so the answer follows its present flags and not those seen when it was
// opened.
bool CPToken::IsWriteProtected() {
    CK_TOKEN_INFO info{};
    module().getTokenInfo(record_->slot, info);
    return (info.flags & CKF_WRITE_PROTECTED) != 0;
}

bool CPToken::HasProtectedAuthPath() {
    CK_TOKEN_INFO info{};
    module().getTokenInfo(record_->slot, info);
    return (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) != 0;
}

// A token is present when the slot reports one and it is still the same one. Swapping in another
// card changes the fields that are read, so the answer is false although the slot is occupied. A
// module Exception also counts as absent.
bool CPToken::IsPresent() {
    try {
        CK_SLOT_INFO slot{};
        module().getSlotInfo(record_->slot, slot);
        if (!(slot.flags & CKF_TOKEN_PRESENT)) return false;
        return TokenRecord::Read(module(), record_->slot).Matches(*record_);
    } catch (const Exception&) {
        return false;
    }
}

HxPKI::Credential CPToken::Handle(Credentials::iterator at) {
    return HxPKI::Credential(&session_->Context(), session_->Provider(),
                             HxPKI::CredPosition(new CPOneTokenCredsIter(this, at)));
}

CPToken::Credentials::iterator CPToken::FindByCert(const HxCrypt::CCert& cert) {
    return std::find_if(
        credentials_.begin(), credentials_.end(),
        [&](const std::unique_ptr<CPCredential>& c) { return SameCert(c->Certificate(), cert); });
}

// The credential goes into the list first, since the handle sent to listeners needs a position
// there. The cache is updated before the notification.
void CPToken::Append(std::unique_ptr<CPCredential> credential, bool cache) {
    credentials_.push_back(std::move(credential));
    auto at = std::prev(credentials_.end());
    if (cache && session_->Cache()) session_->Cache()->AddCert(*this, (*at)->Certificate());
    HxPKI::NotifyCredentialAdded(Handle(at));
}

void CPToken::Refresh() {
    if (!IsPresent()) {
        // Gives back this object's share of the login without calling logout, as the token it
        // logged in to is no longer there.
        if (state_ == HxPKI::kLoggedIn && record_->loginCount > 0) --record_->loginCount;
        state_ = HxPKI::kLoggedOut;
        // Listeners are told while the credentials still exist, because each handle refers to a
        // list element. Clearing first would leave nothing to refer to.
        for (auto it = credentials_.begin(); it != credentials_.end(); ++it)
            HxPKI::NotifyCredentialRemoved(Handle(it));
        credentials_.clear();
        return;
    }
    try {
        CK_SESSION_INFO info{};
        // This call serves as a probe for whether the session is still alive. Taking a token out
        // closes its sessions, so the handle can be dead although the same token is back in the
        // slot.
        module().getSessionInfo(cksession_, info);
    } catch (const Exception& e) {
        // Just these two codes mean a lost session, which is replaced. Any other failure goes to
        // the caller.
        if (e.Code() != CKR_SESSION_CLOSED && e.Code() != CKR_SESSION_HANDLE_INVALID) throw;
        OpenCryptokiSession();
        // The objects are found again through the new session.
        for (auto& c : credentials_)
            c->Unbind();
    }
    if (state_ != HxPKI::kLoggedIn) {
        // The cache fills an empty list, so that IDs known from earlier can be shown before login.
        // A list that already has entries is left alone, which avoids duplicates.
        if (credentials_.empty() && session_->Cache()) {
            struct Sink : HxUtil::CBase, HxUtil::IOutputIterator<const HxUtil::CMemBlob> {
                std::vector<HxUtil::CMemBlob>* out;
                explicit Sink(std::vector<HxUtil::CMemBlob>* o) : out(o) {}
                IOutputIterator* Clone() const override { return new Sink(out); }
                void Put(const HxUtil::CMemBlob& der) override { out->push_back(der); }
            };
            std::vector<HxUtil::CMemBlob> cached;
            Sink sink(&cached);
            session_->Cache()->GetCerts(*this, sink);
            for (const HxUtil::CMemBlob& der : cached) {
                try {
                    HxCrypt::CCert cert(der);
                    (void)cert.getIssuer().isEmpty();
                    (void)cert.getSubject().isEmpty();
                    // Added directly and not through Append, since the certificate came from the
                    // cache and need not be written back. It stays unbound until a sync finds its
                    // CredInfo.
                    credentials_.push_back(std::make_unique<CPCredential>(this, cert));
                } catch (const HxUtil::ChainedException&) {
                    // A cached certificate that does not decode is passed over.
                }
            }
            for (auto it = credentials_.begin(); it != credentials_.end(); ++it)
                HxPKI::NotifyCredentialAdded(Handle(it));
        }
        // Before login a token hides its private objects, so a credential that is not found may
        // still exist. This branch therefore adds and binds but removes nothing.
        PublicSync();
    } else {
        FullSync();
    }
    UpdateCertObjects();
}

void CPToken::PublicSync() {
    for (const CredInfo& info : findCredentials(module(), cksession_)) {
        // A certificate already listed is not added again. If its entry is unbound, as after a
        // cache load or Unbind, it receives the CredInfo found now.
        auto it = FindByCert(info.getCertificate());
        if (it == credentials_.end())
            Append(std::make_unique<CPCredential>(this, info), true);
        else if (!(*it)->Info())
            (*it)->Bind(info);
    }
}

// Makes the list agree with the token in both directions. With A and B on the token and B and C in
// the list, C is removed, B is bound if it was not, and A is appended, giving B, A.
void CPToken::FullSync() {
    const std::vector<CredInfo> found = findCredentials(module(), cksession_);
    auto match = [&](const CPCredential& c) {
        return std::find_if(found.begin(), found.end(), [&](const CredInfo& info) {
            return SameCert(info.getCertificate(), c.Certificate());
        });
    };
    for (auto it = credentials_.begin(); it != credentials_.end();) {
        auto m = match(**it);
        if (m == found.end()) {
            // The notification and the cache removal both need the credential, so they come before
            // the erase. The erase returns the next position, hence the continue that skips the
            // increment.
            HxPKI::NotifyCredentialRemoved(Handle(it));
            if (session_->Cache()) session_->Cache()->RemoveCert(*this, (*it)->Certificate());
            it = credentials_.erase(it);
            continue;
        }
        if (!(*it)->Info()) (*it)->Bind(*m);
        ++it;
    }
    // The list is searched anew for each entry, so a certificate that was found twice is appended
    // once.
    for (const CredInfo& info : found)
        if (FindByCert(info.getCertificate()) == credentials_.end())
            Append(std::make_unique<CPCredential>(this, info), true);
}

// Adds handles not yet recorded and keeps those already there, so repeated refreshes do not create
// second entries for the same handle.
void CPToken::UpdateCertObjects() {
    Template t;
    t.ULong(CKA_CLASS, CKO_CERTIFICATE).ULong(CKA_CERTIFICATE_TYPE, CKC_X_509);
    for (CK_OBJECT_HANDLE h : module().findAllObjects(cksession_, t)) {
        const bool known = std::any_of(certObjects_.begin(), certObjects_.end(),
                                       [&](const CertObject& o) { return o.handle == h; });
        if (!known) certObjects_.emplace_back(h);
    }
}

// --- login ---

uint32_t CPToken::PrepareLogin(bool) {
    // Leaves kLoggedOut for the state that names the kind of login needed. In any other state the
    // call changes nothing, so repeating it is harmless to a login in progress.
    if (state_ == HxPKI::kLoggedOut)
        state_ = HasProtectedAuthPath() ? HxPKI::kNeedsNoPassword : HxPKI::kNeedsPassword;
    return state_;
}

uint32_t CPToken::CancelLogin() {
    // Ends an attempt that is under way but never an established login, for which Logout is the
    // way.
    if (state_ != HxPKI::kLoggedIn) state_ = HxPKI::kLoggedOut;
    return state_;
}

void CPToken::LoggedIn(const HxCrypt::CSecData* pin) {
    // Count and state are set before the sync. A null pin, from a login on the protected path,
    // leaves the remembered PIN untouched.
    ++record_->loginCount;
    state_ = HxPKI::kLoggedIn;
    if (pin) record_->pin = *pin;
    FullSync();
}

uint32_t CPToken::LoginWithPassword(const HxUtil::IConstText& text) {
    if (state_ != HxPKI::kNeedsPassword) return state_;
    return LoginWithPin(EncodePin(text));
}

uint32_t CPToken::LoginWithPin(const HxCrypt::CSecData& pin) {
    if (state_ != HxPKI::kNeedsPassword) return state_;
    try {
        const HxUtil::SecretBytes bytes = HxUtil::TakeSecret(pin.getData());
        module().login(cksession_, CKU_USER, bytes.data(), bytes.size());
    } catch (const Exception& e) {
        // A refused PIN is an ordinary outcome: the state stays kNeedsPassword, so the caller can
        // try another. Other failures are thrown, apart from the already-logged-in case below.
        if (e.Code() == CKR_PIN_INCORRECT || e.Code() == CKR_PIN_INVALID) return state_;
        // Another session of this process logged the token in: the PIN it remembered decides.
        if (e.Code() != CKR_USER_ALREADY_LOGGED_IN || record_->loginCount == 0) throw;
        if (!SamePin(pin, record_->pin)) return state_;
    }
    // Reached after a real login and also after a match with the remembered PIN. In the second
    // case the count goes from, say, 1 to 2, so one Logout will not end the other object's login.
    LoggedIn(&pin);
    return state_;
}

uint32_t CPToken::LoginWithoutPassword() {
    if (state_ != HxPKI::kNeedsNoPassword) return state_;
    try {
        // A null PIN of length zero tells Cryptoki to collect the PIN through the token's own
        // input device.
        module().login(cksession_, CKU_USER, nullptr, 0);
    } catch (const Exception& e) {
        if (e.Code() == CKR_PIN_INCORRECT) return state_;
        throw;
    }
    LoggedIn(nullptr);
    return state_;
}

uint32_t CPToken::Logout() {
    if (state_ != HxPKI::kLoggedIn) return state_;
    // The token itself is logged out when the last sharer leaves. With other logins outstanding,
    // just this object's state changes.
    if (record_->loginCount > 0 && --record_->loginCount == 0) module().logout(cksession_);
    for (auto& c : credentials_)
        c->Unbind();
    // The credentials were unbound above and keep their certificates. This binds again those still
    // visible through the session, and the rest stay listed but unbound.
    PublicSync();
    state_ = HxPKI::kLoggedOut;
    return state_;
}

bool CPToken::CheckPassword(const HxUtil::IConstText& text) {
    try {
        return CheckPin(EncodePin(text));
    } catch (...) {
        return state_ == HxPKI::kLoggedIn;
    }
}

bool CPToken::CheckPin(const HxCrypt::CSecData& pin) {
    try {
        // With a login in progress or done, the PIN is compared with the remembered one and the
        // token is not asked. This return leaves the state as it is.
        if (state_ != HxPKI::kLoggedOut) return SamePin(pin, record_->pin);
        const HxPKI::LoginHandle handle = BeginLogin(false);
        // A token with a protected path reports kNeedsNoPassword, so the PIN is not tried and the
        // result is false. A PIN that works leaves the token logged in after the check.
        if (state_ == HxPKI::kNeedsPassword) LoginWithPin(pin);
    } catch (const HxUtil::ChainedException&) {
        // A wrong PIN or a token's failure: the answer follows the state.
    }
    // A failed trial must not leave the token waiting for a password, so the state goes back to
    // kLoggedOut.
    if (HxPKI::IsLoginInProgress(state_)) CancelLogin();
    return state_ == HxPKI::kLoggedIn;
}

void CPToken::ChangePassword(const HxUtil::IConstText& text) {
    const HxCrypt::CSecData fresh = EncodePin(text);
    {
        const HxUtil::SecretBytes oldPin = HxUtil::TakeSecret(record_->pin.getData());
        const HxUtil::SecretBytes newPin = HxUtil::TakeSecret(fresh.getData());
        // The old PIN comes from the shared record, so it is the one stored by the last successful
        // login or change.
        module().setPIN(cksession_, HxUtil::MemOf(oldPin), HxUtil::MemOf(newPin));
    }
    // Stored after setPIN returns, so a refused change keeps the PIN that still works. Other
    // CPToken objects on this record then compare against the new one.
    record_->pin = fresh;
}

void CPToken::AddCredential(const HxCrypt::CCert& cert, const HxCrypt::CPrivateKey& key) {
    // Adding a certificate that is already listed does nothing, so an import can be repeated
    // without storing the ID twice.
    if (FindByCert(cert) != credentials_.end()) return;
    const CredInfo info = importCredential(module(), cksession_, cert, key, true, false);
    Append(std::make_unique<CPCredential>(this, info), true);
}

void CPToken::AddWorkflowSteps(HxUtil::StepSink& sink) {
    HxUtil::IWorkflowStep* step = new ChooseTokenAddWorkflowStepImpl(this);
    sink.Put(step);
}

} // namespace PKCS11
