// The roaming accounts in the handler's preferences: each operation reads a fresh copy of
// "QvkHandler:RCV2", reaches "Accounts" and the account in place, and a change stores the
// whole copy back and commits it (the host merges it with what other processes stored).
#include "SubPluginsRoaming.h"

#include "CaughtFailure.h"
#include "CHxCab.h"
#include "CHxText.h"

#include <ArcotCrypto/TqrvAccounts.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

const char* const kDB = "QvkHandler:RCV2";

// A sub-cabinet reached in place; the parent keeps it.
class Sub {
public:
    Sub(const CHxCab& parent, const char* key)
        : cab_(parent.GetType(key) == kTarvCabCab ? parent.GetCab(key) : CHxCab::Borrow(nullptr)) {}
    Sub(const Sub&) = delete;
    Sub& operator=(const Sub&) = delete;
    CHxCab* operator->() { return &cab_; }
    CHxCab& operator*() { return cab_; }
    explicit operator bool() const { return !cab_.IsEmpty(); }

private:
    CHxCab cab_;
};

void PutSub(CHxCab& parent, const char* key, CHxCab& child) {
    child.EnsureCab();
    parent.PutCab(key, child.Handover());
}

HxUtil::CText TextOf(const CHxCab& cab, const char* key) {
    TarvText t = cab.GetTextRef(key);
    return t ? HxUtil::CText(t, true) : HxUtil::CText();
}

void PutText(CHxCab& cab, const char* key, const HxUtil::IConstText& text) {
    cab.PutText(key, text.GetText());
}

bool SameBytes(const HxUtil::IConstMem& a, const HxUtil::IConstMem& b) {
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

// The binary entry at the index holds exactly these bytes.
bool Matches(const CHxCab& credentials, int32_t index, const HxUtil::IConstMem& der) {
    const std::string key = std::to_string(index);
    return credentials.HasKey(key.c_str()) && credentials.GetType(key.c_str()) == kTarvCabBinary &&
           SameBytes(credentials.GetBinary(key.c_str()), der);
}

class Database {
public:
    explicit Database(const CQvkHandlerPrefs& prefs) : db_(CHxCab::Adopt(prefs.GetCab(kDB))) {}

    CHxCab& Cab() { return db_; }
    void Store(CQvkHandlerPrefs& prefs) {
        db_.EnsureCab();
        prefs.PutCab(kDB, db_);
        prefs.Commit(true);
    }
    // Runs f on the account's cabinet when "Accounts" holds it; false otherwise.
    bool WithAccount(const RC::AccountID& id, const std::function<void(CHxCab&)>& f) {
        if (db_.IsEmpty()) return false;
        Sub accounts(db_, "Accounts");
        if (!accounts) return false;
        Sub account(*accounts, id.c_str());
        if (!account) return false;
        f(*account);
        return true;
    }

private:
    CHxCab db_;
};

} // namespace

void RCCredentialDBImpl::Reread() {
    // A commit reads the file under the profile's lock and takes what other processes stored
    // since; it writes only what this one changed.
    prefs_.Commit(true);
}

void RCCredentialDBImpl::EnumerateAccounts(IDSink& ids) {
    Database db(prefs_);
    if (db.Cab().IsEmpty()) return;
    Sub accounts(db.Cab(), "Accounts");
    if (!accounts) return;
    const int32_t n = accounts->NumKeys();
    for (int32_t i = 0; i < n; ++i) {
        int16_t type = -1;
        const char* key = accounts->GetKeyAt(i, &type);
        if (key && type == kTarvCabCab) ids.Put(RC::AccountID(key));
    }
}

bool RCCredentialDBImpl::GetAccount(const RC::AccountID& id, AccountInfo& info) {
    Database db(prefs_);
    AccountInfo r;
    const bool found = db.WithAccount(id, [&](CHxCab& a) {
        r.serverURL = TextOf(a, "ServerURL");
        r.friendlyName = TextOf(a, "FriendlyName");
        if (a.HasKey("SASL_Mechanism") && a.HasKey("SASL_UserName"))
            r.SetSASL(TextOf(a, "SASL_Mechanism"), TextOf(a, "SASL_UserName"));
        r.nameID = {TextOf(a, "SAML_Name_Value"), TextOf(a, "SAML_Name_Format"), TextOf(a, "SAML_Name_Qualifier")};
        HxUtil::CTime expiration;
        if (a.HasKey("SAML_Assertion_Source") && a.HasKey("SAML_Assertion_Expiration") &&
            ArcotCrypto::TimeFromGeneralized(TextOf(a, "SAML_Assertion_Expiration"), expiration))
            r.SetAssertion(TextOf(a, "SAML_Assertion_Source"), expiration);
    });
    if (found) info = r;
    return found;
}

void RCCredentialDBImpl::PutAccount(RC::AccountID& id, const AccountInfo& info) {
    Database db(prefs_);
    CHxCab& cab = db.Cab();
    cab.EnsureCab();
    if (cab.GetType("Accounts") != kTarvCabCab) {
        CHxCab fresh;
        PutSub(cab, "Accounts", fresh);
    }
    CHxCab account;
    account.EnsureCab();
    PutText(account, "ServerURL", info.serverURL);
    PutText(account, "FriendlyName", info.friendlyName);
    if (info.sasl) {
        PutText(account, "SASL_Mechanism", info.sasl->mechanism);
        PutText(account, "SASL_UserName", info.sasl->userName);
    }
    PutText(account, "SAML_Name_Value", info.nameID.value);
    PutText(account, "SAML_Name_Format", info.nameID.format);
    PutText(account, "SAML_Name_Qualifier", info.nameID.qualifier);
    if (info.assertion) {
        PutText(account, "SAML_Assertion_Source", info.assertion->source);
        PutText(account, "SAML_Assertion_Expiration", ArcotCrypto::GeneralizedText(info.assertion->expiration));
    }
    Sub accounts(cab, "Accounts");
    // A put keeps the account's stored assertion and certificates.
    if (accounts->GetType(id.c_str()) == kTarvCabCab) {
        Sub old(*accounts, id.c_str());
        for (const char* kept : {"SAML_Assertion", "Credentials"}) {
            if (old->GetType(kept) != kTarvCabCab) continue;
            CHxCab moved;
            old->DetachCab(kept, moved);
            PutSub(account, kept, moved);
        }
    }
    PutSub(*accounts, id.c_str(), account);
    db.Store(prefs_);
}

void RCCredentialDBImpl::RemoveAccount(const RC::AccountID& id) {
    Database db(prefs_);
    if (!db.Cab().IsEmpty()) {
        Sub accounts(db.Cab(), "Accounts");
        if (accounts && accounts->HasKey(id.c_str())) accounts->RemoveKey(id.c_str());
    }
    db.Store(prefs_);
}

void RCCredentialDBImpl::GetCredentials(const RC::AccountID& id, CertSink& certs) {
    Database db(prefs_);
    db.WithAccount(id, [&](CHxCab& a) {
        Sub credentials(a, "Credentials");
        if (!credentials) return;
        for (int32_t i = 0;; ++i) {
            const std::string key = std::to_string(i);
            if (!credentials->HasKey(key.c_str()) || credentials->GetType(key.c_str()) != kTarvCabBinary) break;
            certs.Put(HxCrypt::CCert(credentials->GetBinary(key.c_str())));
        }
    });
}

void RCCredentialDBImpl::AddCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) {
    Database db(prefs_);
    const bool found = db.WithAccount(id, [&](CHxCab& a) {
        if (a.GetType("Credentials") != kTarvCabCab) {
            CHxCab fresh;
            PutSub(a, "Credentials", fresh);
        }
        Sub credentials(a, "Credentials");
        const HxUtil::CMemBlob der = cert.getEncoded();
        int32_t i = 0;
        while (credentials->HasKey(std::to_string(i).c_str()) && !Matches(*credentials, i, der))
            ++i;
        if (!credentials->HasKey(std::to_string(i).c_str())) credentials->PutBinary(i, der);
    });
    if (found) db.Store(prefs_);
}

void RCCredentialDBImpl::RemoveCredential(const RC::AccountID& id, const HxCrypt::CCert& cert) {
    Database db(prefs_);
    bool changed = false;
    db.WithAccount(id, [&](CHxCab& a) {
        Sub credentials(a, "Credentials");
        if (!credentials) return;
        changed = true;
        const HxUtil::CMemBlob der = cert.getEncoded();
        int32_t removed = 0;
        for (int32_t i = 0; credentials->HasKey(std::to_string(i).c_str()); ++i) {
            const std::string key = std::to_string(i);
            if (Matches(*credentials, i, der)) {
                credentials->RemoveKey(key.c_str());
                ++removed;
            } else if (removed) {
                credentials->RenameKey(key.c_str(), std::to_string(i - removed).c_str());
            }
        }
    });
    if (changed) db.Store(prefs_);
}

HxUtil::CMemBlob RCCredentialDBImpl::GetSAMLAssertion(const RC::AccountID& id) {
    try {
        Database db(prefs_);
        HxUtil::CMemBlob plain;
        db.WithAccount(id, [&](CHxCab& a) {
            Sub saml(a, "SAML_Assertion");
            if (!saml || !saml->HasKey("EncryptedData") || !saml->HasKey("IV") || !protector_) return;
            plain = protector_->Decrypt(saml->GetBinary("EncryptedData"), saml->GetBinary("IV"));
        });
        return plain;
    } catch (...) {
        return HxUtil::CMemBlob();
    }
}

void RCCredentialDBImpl::SetSAMLAssertion(const RC::AccountID& id, const HxUtil::IConstMem& assertion) {
    try {
        Database db(prefs_);
        const bool found = db.WithAccount(id, [&](CHxCab& a) {
            if (!assertion.Size()) {
                if (a.HasKey("SAML_Assertion")) a.RemoveKey("SAML_Assertion");
                return;
            }
            HxUtil::CMemBlob cipher, iv;
            if (protector_) protector_->Encrypt(assertion, cipher, iv);
            CHxCab saml;
            saml.EnsureCab();
            saml.PutBinary("EncryptedData", cipher);
            saml.PutBinary("IV", iv);
            PutSub(a, "SAML_Assertion", saml);
        });
        if (found) db.Store(prefs_);
    } catch (...) {
        LogCaughtFailure("RCCredentialDB", __LINE__, "storing the assertion");
    }
}
