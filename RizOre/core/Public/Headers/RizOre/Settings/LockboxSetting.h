// The lockbox credential (type id 41): a user name and a password.  In memory and in the
// settings file the password is only held protected: 16 bytes of random IV and the AES-128-CBC
// ciphertext of its UTF-8 under the installation's key, which is made on first use and kept in
// "settings.key" (mode 0600) in the user's security folder.  The preferences keep only the
// identifier of a password-lockbox entry that holds both.
#pragma once
#include "RizOre/Settings/CabSettings.h"
#include "RizOre/Settings/SettingsSections.h"
#include "RizOre/Settings/XMLSettings.h"

#include <HxCrypt/Algorithms/SecData.h>

#include <string>
#include <vector>

namespace settings {
// The installation's 16-byte key, made and stored on first use.
HxCrypt::CSecData LockboxCredentialKey();
// Protects the password's UTF-8 and stores it in "Password" (state 1).
void SetPlainPassword(ILockboxIDSetting& credential, const HxCrypt::CSecData& utf8);
// The password's UTF-8; empty when "Password" is unset or 16 bytes or shorter.  A protected
// password that does not decrypt under the key raises.
HxCrypt::CSecData GetPlainPassword(ILockboxIDSetting& credential);
// True when every lockbox credential in the tree that saving would store (user and protected
// password set) decrypts under this installation's key to UTF-8.  A missing key file answers
// false for any such credential, and none is made; a key file that cannot be read raises
// SettingsSaveError naming it and the cause.
bool ProtectedPasswordsDecrypt(ISettingsValue& tree);
// The lockbox entries that a save given this object in its context makes wait: their
// identifiers go into the preferences at once, the entries into the lockbox only at Commit,
// which the install calls before it writes the preferences that name them (see
// InstallRecord.h); an object that goes without Commit adds none.
class DeferredLockboxEntries {
public:
    DeferredLockboxEntries();
    ~DeferredLockboxEntries(); // the waiting secrets are wiped
    DeferredLockboxEntries(const DeferredLockboxEntries&) = delete;
    DeferredLockboxEntries& operator=(const DeferredLockboxEntries&) = delete;
    // A waiting entry for user and secret; its identifier.  what names it when it is not stored.
    std::string Defer(const CHxText& user, const HxCrypt::CSecData& secret,
                      const std::string& what);
    // An entry that a new one replaces, removed by RemoveRetired.
    void Retire(const std::string& id);
    // The identifiers of the waiting entries.
    std::vector<std::string> Ids() const;
    // Adds the waiting entries and stops at the first that cannot be added: empty, or why
    // (the lockbox's file and the cause where it was a file error).
    std::string Commit();
    // Removes the entries Commit added; false when one could not be removed.
    bool Withdraw();
    // The entries the new ones replace: removed once the preferences no longer name them.
    std::vector<std::string> Retired() const;
    // Removes the retired entries that none of cabinets names any more (another entry may
    // share one); false when one could not be removed.
    bool RemoveRetired(const std::vector<std::pair<std::string, std::string>>& cabinets);

private:
    struct Waiting;
    std::vector<Waiting> waiting_;
    std::vector<std::string> retired_;
    std::vector<std::string> added_;
};
// A new lockbox entry for user and secret (its text in the lockbox form), now or, when the
// context has deferred entries, at their Commit; its identifier.  what names it when it is not
// stored.
std::string AddLockboxEntry(const CHxText& user, const HxCrypt::CSecData& secret,
                            const std::string& what, const SaveContext& context);
// The entry of a secret that a new entry replaces: removed now or, when the context has
// deferred entries, once the preferences that named it are written.
void RetireLockboxEntry(const std::string& id, const SaveContext& context);
// The entry for user and secret where old (empty: none) was: old itself when it holds them
// already, else a new entry (AddLockboxEntry) with old retired.
std::string ReplaceLockboxEntry(const std::string& old, const CHxText& user,
                                const HxCrypt::CSecData& secret, const std::string& what,
                                const SaveContext& context);
// The lockbox identifier parent holds under key (a host string, or a text when idAsText);
// empty when there is none.
std::string StoredLockboxId(const CHxCab& parent, const std::string& key, bool idAsText);

} // namespace settings

// The host-preferences form: the lockbox identifier under key, as a host text when idAsText,
// else as a host string.
class CabLockboxIDSetting : public ILockboxIDSetting, public CabKey {
public:
    CabLockboxIDSetting(const std::string& key, bool idAsText);
    // Adds user and password to the lockbox and writes its identifier; a password that cannot
    // be stored is reported as not stored (the save goes on).
    void save(CHxCab& parent, const settings::SaveContext& context) override;
    void load(CHxCab& parent) override;

    bool idAsText;
};

// The settings-file form: the children "User" and "Password" (protected, Base64).
class XMLLockboxIDSetting : public ILockboxIDSetting, public XMLTag {
public:
    explicit XMLLockboxIDSetting(const std::string& name);
};
