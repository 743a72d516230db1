// Default and last-used digital IDs, beginning operations and choosing the signing ID, and
// logging digital IDs in.
#include "EngineInternal.h"

#include "QvkHandler/EngineGlobal.h"

#include <HxPKI/Providers/FileCredentialProvider.h>

#include <HxCrypt/Cert.h>
#include <HxCrypt/CertExtensions.h>
#include <HxUtil/Time.h>

#include <algorithm>
#include <cstring>

using namespace QvkHandler;

namespace {

// A host text over the secret for as long as a login needs it.
uint32_t LoginWith(HxPKI::Credential& id, const osutil::SecretBytes& password) {
    // A copy is extended instead of the caller's secret, because the text is made from a plain
    // character pointer and so needs a closing zero byte.
    osutil::SecretBytes terminated(password);
    const uint8_t nul = 0;
    terminated.Append(&nul, 1);
    HxUtil::CText text(reinterpret_cast<const char*>(terminated.data()));
    return id.LoginWithPassword(text);
}

// Relies on the numeric order of the login states: kLoggedInAuthorized and whatever lies below it
// count as usable, so a state added to the list must fall on the right side of it.
bool LoggedIn(uint32_t state) {
    return state <= HxPKI::kLoggedInAuthorized;
}

// Both ends are inclusive: at the exact second of notBefore or notAfter neither comparison holds
// and the certificate still counts as valid.
bool ValidNow(const HxCrypt::CCert& cert) {
    const HxUtil::CTime now;
    return !(now < cert.getNotBefore()) && !(cert.getNotAfter() < now);
}

} // namespace

// Returns the slot itself so that callers can move from it or replace it. Only kUseEncrypt has its
// own; signing and certifying share the other.
std::unique_ptr<HxPKI::Credential>& CQvkHandlerEngineImpl::LastUsed(int32_t use) {
    return use == kUseEncrypt ? lastUsedCrypt_ : lastUsedSign_;
}

bool CQvkHandlerEngineImpl::IsDefaultCredential(const HxPKI::Credential& id, int32_t use) {
    return id.GetContext() == context_.get() && StoredIDMatches(DefaultKey(use), id);
}

// An empty key marks a use that has no default, and an ID that already is the default causes
// neither a write nor a notification.
void CQvkHandlerEngineImpl::SetDefaultCredential(const HxPKI::Credential& id, int32_t use) {
    if (!*DefaultKey(use) || IsDefaultCredential(id, use)) return;
    std::optional<HxPKI::Credential> previous;
    // The earlier default is looked up before StoreID overwrites its digest; afterwards the lookup
    // would find the new ID. Both notifications follow the write, so whoever reacts to them and
    // asks for the default gets the new answer.
    const HxUtil::CMemBlob digest = StoredDigest(DefaultKey(use));
    if (digest.Size()) previous = FindCredentialByDigest(digest);
    StoreID(DefaultKey(use), id);
    HxPKI::NotifyCredentialChanged(id);
    if (previous) HxPKI::NotifyCredentialChanged(*previous);
}

void CQvkHandlerEngineImpl::ClearDefaultCredential(int32_t use) {
    if (!*DefaultKey(use)) return;
    std::optional<HxPKI::Credential> previous;
    // As in SetDefaultCredential, the digest must be read before the entry is removed. If no
    // present ID carries it, the entry is still removed and nobody is notified.
    const HxUtil::CMemBlob digest = StoredDigest(DefaultKey(use));
    if (digest.Size()) previous = FindCredentialByDigest(digest);
    RemoveStoredID(DefaultKey(use));
    if (previous) HxPKI::NotifyCredentialChanged(*previous);
}

// Looks only at the ID held in memory; IsStoredLastUsedCredential asks the preferences.
bool CQvkHandlerEngineImpl::IsLastUsedCredential(const HxPKI::Credential& id, int32_t use) {
    if (!*DefaultKey(use)) return false;
    const auto& held = LastUsed(use);
    return held && HxPKI::IsSameCredential(*held, id);
}

void CQvkHandlerEngineImpl::SetLastUsedCredential(const HxPKI::Credential& id, int32_t use) {
    std::unique_ptr<HxPKI::Credential> previous;
    if (*DefaultKey(use)) {
        // Moving the old ID out keeps it alive to the end of the method, for its notification and
        // in case id refers to that very object. A use without a key changes neither slot nor
        // preferences, but id is still notified.
        previous = std::move(LastUsed(use));
        LastUsed(use) = std::make_unique<HxPKI::Credential>(id);
    }
    HxPKI::NotifyCredentialChanged(id);
    if (previous) HxPKI::NotifyCredentialChanged(*previous);
    if (*DefaultKey(use)) StoreID(LastUsedKey(use), id);
}

void CQvkHandlerEngineImpl::NotifyLastUsedCredentialChanged(int32_t use) {
    if (!*DefaultKey(use)) return;
    if (const auto& held = LastUsed(use)) {
        // The notification gets a copy because a reaction to it may call SetLastUsedCredential,
        // which replaces the held object.
        const HxPKI::Credential copy(*held);
        HxPKI::NotifyCredentialChanged(copy);
    }
}

bool CQvkHandlerEngineImpl::IsStoredLastUsedCredential(const HxPKI::Credential& id, int32_t use) {
    return id.GetContext() == context_.get() && StoredIDMatches(LastUsedKey(use), id);
}

std::optional<HxPKI::Credential>
CQvkHandlerEngineImpl::FindCredentialByDigest(const HxUtil::IConstMem& digest) {
    for (HxPKI::Credential& id : DigitalIDs()) {
        const HxUtil::CMemBlob have = CertSHA1(id);
        // Sizes are compared first so that memcmp stays inside both buffers. Callers in this class
        // skip the search for an empty digest, which means that nothing is stored.
        if (have.Size() == digest.Size() &&
            std::memcmp(have.Data(), digest.Data(), have.Size()) == 0)
            return id;
    }
    return std::nullopt;
}

// Three separate passes make the rank count before the list order: with A last used and B the
// default, B is returned although A comes first. Only the last pass looks at dates and key usage;
// a default or last-used ID is taken as it stands.
std::optional<HxPKI::Credential> CQvkHandlerEngineImpl::ChooseDigitalIDSilently(int32_t use) {
    std::vector<HxPKI::Credential> ids = DigitalIDs();
    for (HxPKI::Credential& id : ids)
        if (IsDefaultCredential(id, use)) return id;
    for (HxPKI::Credential& id : ids)
        if (IsLastUsedCredential(id, use) || IsStoredLastUsedCredential(id, use)) return id;
    for (HxPKI::Credential& id : ids) {
        const HxCrypt::CCert& cert = id.GetCertificate();
        if (!ValidNow(cert)) continue;
        // No key usage allows every use; signing needs digitalSignature or nonRepudiation,
        // encryption keyEncipherment.
        const auto* usage = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert);
        // Bits 0, 1 and 2 are digitalSignature, nonRepudiation and keyEncipherment. A certificate
        // with only bit 2 set is taken for kUseEncrypt and passed over for signing, where bits 0
        // and 1 are both clear.
        const bool allows = !usage || (use == kUseEncrypt ? usage->isSet(2)
                                                          : usage->isSet(0) || usage->isSet(1));
        if (allows) return id;
    }
    return std::nullopt;
}

std::vector<HxPKI::Credential> CQvkHandlerEngineImpl::FillSigningCandidates(bool certify) {
    const int32_t use = certify ? kUseCertify : kUseSign;
    std::vector<HxPKI::Credential> ids = DigitalIDs();
    auto preferred = std::find_if(ids.begin(), ids.end(), [&](const HxPKI::Credential& id) {
        return IsDefaultCredential(id, use);
    });
    // The last-used ID is looked for only when no ID is the default.
    if (preferred == ids.end())
        preferred = std::find_if(ids.begin(), ids.end(), [&](const HxPKI::Credential& id) {
            return IsLastUsedCredential(id, use) || IsStoredLastUsedCredential(id, use);
        });
    // Brings the preferred ID to the front and keeps the order of the rest: A, B, C, D with C
    // preferred becomes C, A, B, D. Without a match the iterator is the end, and preferred + 1
    // would run past it.
    if (preferred != ids.end()) std::rotate(ids.begin(), preferred, preferred + 1);
    return ids;
}

int32_t CQvkHandlerEngineImpl::SelectCredential(void*, int32_t operation, TarvText,
                                                TarvCab parameters, int32_t) {
    Context();
    switch (operation) {
    case 1:
    case 3:
    case 5: {
        // The parameters of the previous operation are released and the member cleared before the
        // new copy is made, so a throw while copying leaves null and not a released cab.
        if (operationParams_) CHxCab::Attach(operationParams_).Release();
        operationParams_ = nullptr;
        if (parameters) {
            CHxCab copy(parameters);
            // The member takes over the cab; without Detach the local would release it at the end
            // of this block.
            operationParams_ = copy.Cab();
            copy.Detach();
        }
        // An ID chosen earlier is kept, though the parameters above have already been replaced.
        if (currentID_) return 1;
        std::optional<HxPKI::Credential> chosen = ChooseDigitalIDSilently(kUseSign);
        if (!chosen) ThrowGeneral("IDS_ErrNoSelection", __LINE__);
        currentID_ = std::make_unique<HxPKI::Credential>(*chosen);
        currentID_->Object().PrepareLogin(true);
        return 1;
    }
    case 2:
    case 4:
    case 6:
        return 1;
    case 11: {
        // IDs already collected are kept. Finding none gives 0 here, while the signing cases
        // throw.
        if (!encryptionIDs_.empty()) return 1;
        if (std::optional<HxPKI::Credential> id = ChooseDigitalIDSilently(kUseEncrypt))
            encryptionIDs_.push_back(*id);
        return encryptionIDs_.empty() ? 0 : 1;
    }
    case 8:
        return 0;
    default:
        // The remaining numbers from 0 to 15 are accepted without any work, so 7 gives 1, while 16
        // and -1 give 0.
        return operation >= 0 && operation <= 15 ? 1 : 0;
    }
}

uint32_t CQvkHandlerEngineImpl::PromptForPassword(HxPKI::Credential& id, const std::string& note) {
    IPrompt* prompt = Prompt();
    uint32_t state = id.GetLoginState();
    if (!prompt) return state;
    std::string shown = note;
    // At most three showings, ending as soon as the state is no longer kNeedsPassword. After two
    // wrong passwords and a right one the user has seen the note once and the trouble text twice.
    // A cancel ends it at once, with the ID still needing its password.
    for (int attempt = 0; attempt < 3 && state == HxPKI::kNeedsPassword; ++attempt) {
        std::optional<osutil::SecretBytes> typed =
            prompt->AskPassword(Utf8(id.GetDisplayName()), shown);
        if (!typed) return HxPKI::kNeedsPassword;
        state = LoginWith(id, *typed);
        shown = ResourceText("IDS_CredAuthTrouble");
    }
    return state;
}

uint32_t CQvkHandlerEngineImpl::LoginDigitalID(HxPKI::Credential& id, const char* password,
                                               const std::string& note, bool interactive) {
    uint32_t state = id.Object().PrepareLogin(false);
    if (state == HxPKI::kNeedsNoPassword) return interactive ? id.LoginWithoutPassword() : state;
    if (state != HxPKI::kNeedsPassword) return state;
    // A password that was handed in gets one try, and its result is final: a wrong one does not
    // lead to the prompt, unlike in LoginWithPassword.
    if (password && *password) return id.LoginWithPassword(HxUtil::CText(password));
    if (!interactive) ThrowGeneral("IDS_ErrMissingArg", __LINE__);
    return PromptForPassword(id, note);
}

bool CQvkHandlerEngineImpl::LoginWithPassword(void*, TarvCab parameters, bool interactive) {
    if (!currentID_) return false;
    HxPKI::Credential& id = *currentID_;
    // For this signing: an ID that asks for its password every time stays usable until the
    // operation ends.
    uint32_t state = id.Object().PrepareLogin(true);
    if (state == HxPKI::kNeedsPassword) {
        CHxCab cab(parameters);
        if (!cab.IsEmpty() && cab.HasKey("password")) {
            const std::string password = TextEntry(cab, "password");
            state = id.LoginWithPassword(HxUtil::CText(password.c_str()));
        }
        // Reached with no password in the cab or with one that was refused; the user is then
        // asked, if interaction is allowed.
        if (state == HxPKI::kNeedsPassword && interactive) state = PromptForPassword(id, "");
    } else if (state == HxPKI::kNeedsNoPassword && interactive) {
        state = id.LoginWithoutPassword();
    }
    return LoggedIn(state);
}

// The store name of a provider as scripts see it.
static const char* StoreName(const char* provider) {
    static const struct {
        const char *id, *name;
    } kNames[] = {{"Orvane_FileCredentialProvider", "PKCS12"},
                  {"Orvane_MSCredentialProvider", "MSCAPI"},
                  {"Orvane_KeychainCredentialProvider", "KEYCHAIN"},
                  {"Orvane_P11CredentialProvider", "PKCS11"},
                  {"Orvane_InMemoryCredentialProvider", "InMemory"}};
    for (const auto& n : kNames)
        if (std::strcmp(provider, n.id) == 0) return n.name;
    // An unlisted provider appears under its own ID. That pointer is the caller's argument, so it
    // lasts only as long as the provider's text does.
    return provider;
}

int32_t CQvkHandlerEngineImpl::Login(int32_t operation, TarvCab parameters, int32_t uiAllowed) {
    const bool interactive = uiAllowed > 0;
    CHxCab cab(parameters);
    switch (operation) {
    case 1: {
        if (!parameters) ThrowGeneral("IDS_ErrParameter", __LINE__);
        const std::string password =
            cab.HasKey("cPassword") ? TextEntry(cab, "cPassword") : std::string();
        const std::string note = cab.HasKey("cMsg") ? TextEntry(cab, "cMsg")
                                                    : ResourceText("IDS_LOGIN_ASK_GENERAL");
        std::vector<HxPKI::Credential> ids = DigitalIDs();
        if (cab.HasKey("cDIPath")) {
            const std::string path = TextEntry(cab, "cDIPath");
            std::vector<HxPKI::Credential> found;
            // One file may hold several IDs, so each ID with this store name is kept, and all of
            // them must log in below.
            for (HxPKI::Credential& id : ids)
                if (Utf8(id.GetStoreName()) == path) found.push_back(id);
            ids = found;
            if (ids.empty()) ThrowGeneral("IDS_ErrFileDoesNotExist", __LINE__);
        }
        // The first ID that fails ends the login with 0: those before it stay logged in, and the
        // last-used IDs are not updated.
        for (HxPKI::Credential& id : ids)
            if (!LoggedIn(LoginDigitalID(id, password.c_str(), note, interactive))) return 0;
        if (auto sign = ChooseDigitalIDSilently(kUseSign)) SetLastUsedCredential(*sign, kUseSign);
        if (auto crypt = ChooseDigitalIDSilently(kUseEncrypt))
            SetLastUsedCredential(*crypt, kUseEncrypt);
        return 1;
    }
    case 2:
        for (HxPKI::Credential& id : DigitalIDs())
            id.Logout();
        // Only the IDs held in memory are dropped here. The last-used entries in the preferences
        // stay, so ChooseDigitalIDSilently can still find those IDs after a logout.
        DropCurrentID();
        lastUsedSign_.reset();
        lastUsedCrypt_.reset();
        return 1;
    case 3:
        return 1;
    case 5:
        if (cab.IsEmpty() || cab.GetType("cPassword") != kTarvCabText || !cab.HasKey("iTimeout"))
            return -1;
        {
            std::optional<HxPKI::Credential> id = ChooseDigitalIDSilently(kUseSign);
            if (!id)
                throw general_error(
                    CHxText("Please select a digital ID for signing before setting password "
                            "timeout",
                            0),
                    "QvkHandlerEngine", __LINE__);
            if (std::strcmp(id->GetProvider()->GetID(), "Orvane_FileCredentialProvider") != 0)
                throw general_error(CHxText("Cannot change password timeout for this Digital ID", 0),
                                    "QvkHandlerEngine", __LINE__);
            auto* file = dynamic_cast<HxCrypt::FCPCredential*>(&id->Object());
            if (!file) return 0;
            const HxCrypt::CSecData password = HxCrypt::PKCS12PasswordForm(
                HxUtil::CText(TextEntry(cab, "cPassword").c_str()));
            HxCrypt::FCPFile& f = file->File();
            // A file already logged in only has the password checked; otherwise the password must
            // log it in. If either fails, the timeout stays as it was.
            if (!(f.isLoggedIn() ? f.checkPassword(password) : f.login(password))) return 0;
            // Seconds; 0 asks every time, 0x7FFFFFFF once, a negative value never.
            f.setPasswordTimeout(cab.GetInt("iTimeout", 0));
            return 1;
        }
    case 7: {
        if (!parameters) return -1;
        BorrowedCab out(parameters);
        if (auto sign = ChooseDigitalIDSilently(kUseSign))
            out->PutBinary("oEndUserSignCert", sign->GetCertificate().getEncoded());
        if (auto crypt = ChooseDigitalIDSilently(kUseEncrypt))
            out->PutBinary("oEndUserCryptCert", crypt->GetCertificate().getEncoded());
        CHxCab certs, stores;
        int32_t n = 0;
        // Both cabs use the same index, so entry 0 of stores names the store of the certificate in
        // entry 0 of certs.
        for (HxPKI::Credential& id : DigitalIDs()) {
            certs.PutBinary(n, id.GetCertificate().getEncoded());
            stores.PutText(n, CHxText(StoreName(id.GetProvider()->GetID()), 0).Text());
            ++n;
        }
        if (n > 0) {
            // The caller's cab takes over each inner cab, hence the Detach after each PutCab. With
            // no IDs, neither entry is written.
            out->PutCab("certs", certs.Cab());
            certs.Detach();
            out->PutCab("stores", stores.Cab());
            stores.Detach();
        }
        return 1;
    }
    case 8: {
        if (!parameters) return -1;
        BorrowedCab out(parameters);
        int32_t n = 0;
        HxPKI::Context& c = Context();
        for (auto it = c.CredProvidersBegin(), end = c.CredProvidersEnd(); !(it == end); ++it)
            out->PutText(n++, CHxText(StoreName(it->GetID()), 0).Text());
        return 1;
    }
    default:
        return -1;
    }
}
