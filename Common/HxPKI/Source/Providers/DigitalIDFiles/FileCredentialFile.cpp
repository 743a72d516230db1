// The known digital-ID files of the file provider and their credentials: the login states,
// the password timer, the saved password and the synchronisation with the disk and the cache.
#include <HxPKI/Providers/FileCredentialProvider.h>

#include "FileCredentialInternal.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxUtil/Exception.h>

#include <ctime>

namespace HxCrypt {

namespace {

using fcp::Fail;

CSecData NoPassword() {
    return CSecData();
}

bool IsEmpty(const CSecData& password) {
    return password.size() < 3;
}

// Sinks that fill a locked file from the cache.
class CredentialSink : public HxUtil::CBase, public HxUtil::IOutputIterator<const CCert> {
public:
    explicit CredentialSink(FCPFile* file) : file_(file) {}
    IOutputIterator* Clone() const override { return new CredentialSink(*this); }
    void Put(const CCert& cert) override {
        file_->CredentialList().push_back(new FCPCredential(file_, cert));
    }

private:
    FCPFile* file_;
};

class CertificateSink : public HxUtil::CBase, public HxUtil::IOutputIterator<const CCert> {
public:
    explicit CertificateSink(std::list<CCert>* list) : list_(list) {}
    IOutputIterator* Clone() const override { return new CertificateSink(*this); }
    void Put(const CCert& cert) override { list_->push_back(cert); }

private:
    std::list<CCert>* list_;
};

// Passes on only certificates whose issuer and subject names can be read; the others are
// reported to the context's bad-certificate hook and skipped.
class BadCertFilter : public HxUtil::CBase, public HxUtil::IOutputIterator<const CCert> {
public:
    BadCertFilter(HxUtil::MultiSession* context, HxUtil::IOutputIterator<const CCert>* inner)
        : context_(context), inner_(inner) {}
    IOutputIterator* Clone() const override { return new BadCertFilter(context_, inner_->Clone()); }
    void Put(const CCert& cert) override {
        try {
            (void)getPartyCommonName(cert, false);
            (void)getPartyCommonName(cert, true);
        } catch (const HxUtil::ChainedException&) {
            HxPKI::SPIUtils::ReportBadCert(*context_);
            return;
        }
        inner_->Put(cert);
    }

private:
    HxUtil::MultiSession* context_;
    std::unique_ptr<HxUtil::IOutputIterator<const CCert>> inner_;
};

} // namespace

Clock SystemClock() {
    return [] { return int64_t(std::time(nullptr)); };
}

// --- credentials ---

FCPCredential::FCPCredential(FCPFile* file, const CCert& cert)
    : file_(file), cert_(cert), state_(HxPKI::kLoggedOut) {}

FCPCredential::FCPCredential(FCPFile* file, const CertIterator& keyPair, uint32_t state)
    : file_(file), cert_(*keyPair), keyPos_(keyPair), state_(state) {}

void FCPCredential::Changed() {
    HxPKI::NotifyCredentialChanged(file_->Handle(this));
}

void FCPCredential::FindKeyPosition() {
    if (HasKey()) return;
    CertIterator pair = file_->FindKeyPairOfCert(cert_);
    if (!pair.Get()) Fail(kErrCredentialGone, __LINE__);
    keyPos_ = pair;
}

uint32_t FCPCredential::GetLoginState() {
    if (state_ != HxPKI::kLoggedIn) return state_;
    if (file_->isLoggedIn() && !file_->TimerRunOut()) return state_;
    state_ = HxPKI::kNeedsPassword;
    Changed();
    return state_;
}

uint32_t FCPCredential::Logout() {
    GetLoginState();
    if (state_ == HxPKI::kLoggedIn || state_ == HxPKI::kLoggedInAuthorized) {
        keyPos_ = CertIterator();
        state_ = HxPKI::kLoggedOut;
        if (file_->isLoggedIn()) {
            bool anyKey = false;
            for (FCPCredential* c : file_->CredentialList())
                anyKey = anyKey || c->HasKey();
            if (!anyKey) file_->logout();
        }
        Changed();
    }
    return state_;
}

void FCPCredential::ReleaseAuthorization() {
    if (state_ != HxPKI::kLoggedInAuthorized) return;
    state_ = HxPKI::kLoggedIn;
    Changed();
}

uint32_t FCPCredential::PrepareLogin(bool perOperation) {
    if (state_ == HxPKI::kLoggedInAuthorized) return state_;
    uint32_t next;
    if (!file_->isLoggedIn() || file_->TimerRunOut()) {
        next = HxPKI::kNeedsPassword;
    } else {
        FindKeyPosition();
        next = perOperation ? HxPKI::kLoggedInAuthorized : HxPKI::kLoggedIn;
    }
    pending_ = perOperation && next == HxPKI::kNeedsPassword ? 1u : 0u;
    if (next != state_) {
        state_ = next;
        Changed();
    }
    return state_;
}

uint32_t FCPCredential::CancelLogin() {
    if (state_ == HxPKI::kNeedsPassword) {
        state_ = HxPKI::kLoggedOut;
        pending_ = 0;
        Changed();
    }
    return state_;
}

uint32_t FCPCredential::LoginWithPassword(const HxUtil::IConstText& text) {
    if (state_ != HxPKI::kNeedsPassword) return state_;
    const CSecData password = MakeP12PasswordKey(text);
    if (IsEmpty(password)) return state_;
    if (file_->isLoggedIn()) {
        if (!file_->checkPassword(password)) return state_;
        FindKeyPosition();
    } else {
        // Unlocking synchronises the file; this credential may be gone with its key pair.
        HxPKI::CCredObserver watch(file_->Handle(this));
        if (!file_->login(password)) return state_;
        if (watch.Removed()) Fail(kErrCredentialGone, 860);
    }
    state_ = pending_ ? HxPKI::kLoggedInAuthorized : HxPKI::kLoggedIn;
    pending_ = 0;
    Changed();
    return state_;
}

HxUtil::CText FCPCredential::GetName() {
    return getPartyCommonName(cert_, true);
}

HxUtil::CText FCPCredential::GetLocation() {
    return file_->getAccessor()->GetPathText();
}

CAlgorithmID FCPCredential::GetKeyAlgorithm() {
    return makeKeyAlgorithmID(cert_.getPublicKey().getAlgorithmID());
}

// --- files ---

FCPFile::FCPFile(FCPSession* session, IBinaryFileAccessor* accessor)
    : session_(session), file_(session->Imports().openCredentialFile(accessor)) {
    Refresh();
    ApplySavedPassword();
}

FCPFile::FCPFile(FCPSession* session, std::unique_ptr<ICredentialFileImpl> file)
    : session_(session), file_(std::move(file)) {
    if (file_->isUnlocked()) {
        SyncCredentials(false);
        return;
    }
    Refresh();
    ApplySavedPassword();
}

FCPFile::~FCPFile() {
    credentials_.clear();
    certificates_.clear();
    file_.reset();
}

HxPKI::Credential FCPFile::Handle(FCPCredential* credential) {
    return HxPKI::Credential(
        &session_->Context(), session_->Provider(),
        HxPKI::CredPosition(MakeOneFileIterator(this, PositionOf(credential))));
}

FCPFile::Credentials::iterator FCPFile::PositionOf(const FCPCredential* credential) {
    return credentials_.RawFindIf([&](const FCPCredential& c) { return &c == credential; });
}

bool FCPFile::TimerRunOut() const {
    if (timerSeconds_ == 0 || !timerStart_) return true;
    if (timerSeconds_ == kTimerForever) return false;
    return *timerStart_ + int64_t(timerSeconds_) < session_->Now();
}

void FCPFile::StartTimer() {
    timerStart_ = session_->Now();
}

bool FCPFile::HasSavedPassword() {
    return !IsEmpty(session_->Imports().getSavedPassword(*getAccessor()));
}

void FCPFile::DropKeys() {
    for (FCPCredential* c : credentials_) {
        c->keyPos_ = CertIterator();
        c->state_ = HxPKI::kLoggedOut;
    }
}

CertIterator FCPFile::FindKeyPairOfCert(const CCert& cert) {
    if (!file_->isUnlocked()) return CertIterator();
    const CertIterator end = file_->credentialsEnd();
    for (CertIterator it = file_->credentialsBegin(); !(it == end); ++it)
        if (encodingEquals(*it, cert)) return it;
    return CertIterator();
}

void FCPFile::SyncCredentials(bool loggedIn) {
    IFileCredProviderImports& imports = session_->Imports();
    IBinaryFileAccessor& accessor = *getAccessor();
    for (auto it = credentials_.RawBegin(); it != credentials_.RawEnd();) {
        auto* c = static_cast<FCPCredential*>(*it);
        CertIterator pair = FindKeyPairOfCert(c->cert_);
        if (!pair.Get()) {
            HxPKI::NotifyCredentialRemoved(Handle(c));
            imports.eraseCert(accessor, c->cert_, true);
            it = credentials_.erase(it);
            continue;
        }
        if (c->HasKey() || loggedIn) c->keyPos_ = pair;
        if (loggedIn && c->state_ != HxPKI::kLoggedInAuthorized) c->state_ = HxPKI::kLoggedIn;
        ++it;
    }
    const CertIterator end = file_->credentialsEnd();
    for (CertIterator pair = file_->credentialsBegin(); !(pair == end); ++pair) {
        bool known = false;
        for (FCPCredential* c : credentials_)
            known = known || encodingEquals(c->cert_, *pair);
        if (known) continue;
        credentials_.push_front(loggedIn ? new FCPCredential(this, pair, HxPKI::kLoggedIn)
                                         : new FCPCredential(this, *pair));
        imports.addCert(accessor, *pair, true);
        HxPKI::NotifyCredentialAdded(Handle(credentials_.front()));
    }
    std::vector<CCert> others;
    const CertIterator othersEnd = file_->certificatesEnd();
    for (CertIterator it = file_->certificatesBegin(); !(it == othersEnd); ++it)
        others.push_back(*it);
    for (auto it = certificates_.begin(); it != certificates_.end();) {
        bool present = false;
        for (const CCert& o : others)
            present = present || encodingEquals(o, *it);
        if (present) {
            ++it;
            continue;
        }
        imports.eraseCert(accessor, *it, false);
        it = certificates_.erase(it);
    }
    for (const CCert& o : others) {
        bool listed = false;
        for (const CCert& c : certificates_)
            listed = listed || encodingEquals(c, o);
        if (listed) continue;
        imports.addCert(accessor, o, false);
        certificates_.push_back(o);
    }
    timerSeconds_ = HasSavedPassword() ? kTimerForever : file_->getPasswordTimeout();
}

void FCPFile::Forget() {
    for (FCPCredential* c : credentials_)
        HxPKI::NotifyCredentialRemoved(Handle(c));
    credentials_.clear();
    session_->Imports().removeFile(*getAccessor());
}

void FCPFile::Refresh() {
    IBinaryFileAccessor& accessor = *getAccessor();
    if (!accessor.Exists()) {
        Forget();
        return;
    }
    if (!file_->isUnlocked()) {
        if (!credentials_.empty() || !certificates_.empty()) return;
        HxUtil::MultiSession* context = &session_->Context();
        BadCertFilter ids(context, new CredentialSink(this));
        session_->Imports().getCerts(accessor, ids, true);
        BadCertFilter others(context, new CertificateSink(&certificates_));
        session_->Imports().getCerts(accessor, others, false);
        return;
    }
    const std::optional<int64_t> modified = accessor.GetModificationTime();
    if (lastRead_ && modified && *modified < *lastRead_) return;
    file_->reload();
    lastRead_ = session_->Now();
    if (!file_->isUnlocked()) {
        // The held password no longer opens the file.
        DropKeys();
        session_->Imports().savePassword(accessor, NoPassword());
        return;
    }
    SyncCredentials(false);
}

void FCPFile::ApplySavedPassword() {
    IFileCredProviderImports& imports = session_->Imports();
    const CSecData saved = imports.getSavedPassword(*getAccessor());
    if (IsEmpty(saved)) return;
    if (!file_->isUnlocked()) {
        try {
            login(saved);
        } catch (const HxUtil::ChainedException&) {
        }
        if (file_->isUnlocked()) return;
    } else if (SamePassword(file_->getPassword(), saved)) {
        return;
    }
    imports.savePassword(*getAccessor(), NoPassword());
}

bool FCPFile::login(const CSecData& password) {
    if (file_->isUnlocked()) return checkPassword(password);
    if (!file_->unlock(password)) return false;
    SyncCredentials(true);
    StartTimer();
    return true;
}

bool FCPFile::checkPassword(const CSecData& password) {
    if (!file_->isUnlocked()) return login(password);
    if (!SamePassword(password, file_->getPassword())) return false;
    StartTimer();
    return true;
}

void FCPFile::logout() {
    if (!file_->isUnlocked() || HasSavedPassword()) return;
    file_->lock();
    DropKeys();
}

void FCPFile::changePassword(const CSecData& newPassword) {
    file_->changePassword(newPassword);
    if (HasSavedPassword()) session_->Imports().savePassword(*getAccessor(), newPassword);
}

void FCPFile::setPasswordTimeout(int64_t seconds) {
    if (seconds > int64_t(UINT32_MAX)) Fail(kErrOutOfRange, __LINE__);
    const bool saved = HasSavedPassword();
    if (seconds < 0) {
        const CSecData password = file_->getPassword();
        timerSeconds_ = kTimerForever;
        if (!saved) session_->Imports().savePassword(*getAccessor(), password);
        return;
    }
    file_->setPasswordTimeout(uint32_t(seconds));
    timerSeconds_ = uint32_t(seconds);
    if (saved) session_->Imports().savePassword(*getAccessor(), NoPassword());
}

int64_t FCPFile::getPasswordTimeout() {
    if (HasSavedPassword()) return -1;
    return int64_t(file_->getPasswordTimeout());
}

void FCPFile::getAttributeCerts(HxUtil::IOutputIterator<const CAttrCert>& sink) {
    file_->getAttributeCerts(sink);
}

void FCPFile::AddKeyPair(const CCert& cert, const CPrivateKey& key) {
    if (FindKeyPairOfCert(cert).Get()) return;
    const CertIterator pair = file_->addCredential(cert, key);
    credentials_.push_front(new FCPCredential(this, pair, HxPKI::kLoggedInAuthorized));
    session_->Imports().addCert(*getAccessor(), cert, true);
    HxPKI::NotifyCredentialAdded(Handle(credentials_.front()));
}

void FCPFile::RemoveKeyPair(const CertIterator& keyPair) {
    try {
        file_->removeCredential(keyPair);
    } catch (...) {
        // The file read itself again: the positions follow it, or go when it stays locked.
        if (file_->isUnlocked())
            SyncCredentials(false);
        else
            DropKeys();
        throw;
    }
}

CPrivateKey FCPFile::GetKeyPairKey(const CertIterator& keyPair) {
    return file_->getPrivateKey(keyPair);
}

// --- the lazy key ---

CPrivateKey& FCPLazyPrivateKey::Resolve() const {
    if (key_) return *key_;
    if (!file_->isLoggedIn()) Fail(kErrLocked, 1712);
    for (FCPCredential* c : file_->CredentialList()) {
        if (!encodingEquals(c->Certificate(), cert_)) continue;
        if (!c->HasKey()) break;
        key_ = std::make_unique<CPrivateKey>(file_->GetKeyPairKey(c->KeyPosition()));
        return *key_;
    }
    Fail(kErrLocked, __LINE__);
}

HxUtil::CMemBlob FCPLazyPrivateKey::decrypt(const HxUtil::IConstMem& bytes) {
    return Resolve().decrypt(bytes);
}

HxUtil::CMemBlob FCPLazyPrivateKey::sign(HxUtil::IDataSource& data,
                                         const CAlgorithmID& digestAlgorithm) const {
    return Resolve().sign(data, digestAlgorithm);
}

CAlgorithmID FCPLazyPrivateKey::getAlgorithmID() const {
    return Resolve().getAlgorithmID();
}

} // namespace HxCrypt
