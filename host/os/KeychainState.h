// The keychains of the current host as the entries see them: loaded keychains, references the
// plug-in holds, callbacks and the CSSM state.
#pragma once
#include "Keychain.h"
#include "KeychainFile.h"

#include <TarvKeychainHFT.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace tarv::host::keychain {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long mtime = 0; // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

struct Keychain {
    std::string name;
    std::string path;
    CSSM_CSP_HANDLE csp = 0;
    bool unlocked = false;
    osutil::SecretBytes password; // while unlocked
    KeychainFile content;         // what it shows now
    std::set<uint32_t> refused;   // signature algorithms its CSP refuses
    FileStamp stamp;              // of the file as read
};
using KeychainPtr = std::shared_ptr<Keychain>;

// An identity: a key of a keychain and the certificate of its identifier.
struct Identity {
    KeychainPtr keychain;
    std::shared_ptr<CertItem> cert;
    std::shared_ptr<KeyItem> key;
};

// The identities a keychain shows now, in the order of their certificates.
std::vector<Identity> IdentitiesOf(const KeychainPtr& keychain);

// The keychains of the search list, in order; a file that changed since it was read is read
// again (an unlocked keychain stays unlocked when its password still opens it), a file that
// cannot be read is left out.
std::vector<KeychainPtr> LoadSearchList();
// The keychain of that name on the search list, or null.
KeychainPtr FindKeychain(const std::string& name);
OSStatus UnlockWith(Keychain& keychain, const osutil::SecretBytes& password);
// Asks the user; kTarvKcErrUserCanceled, kTarvKcErrAuthFailed or noErr.
OSStatus UnlockByPrompt(Keychain& keychain);
void LockKeychain(Keychain& keychain);

// Tells the callbacks registered for the event (item: the identity's certificate).
void Notify(uint32_t event, const KeychainPtr& keychain, const std::shared_ptr<CertItem>& item);

// References.
enum class RefKind { Array, Keychain, IdentitySearch, Identity, Key, Certificate, ItemSearch };

struct Ref {
    explicit Ref(RefKind k) : kind(k) {}
    virtual ~Ref() = default;
    RefKind kind;
    int32_t count = 1;
};

struct CallbackEntry {
    SecKeychainCallback proc;
    uint32_t mask;
    void* context;
};

struct CssmContext;

struct State {
    std::map<std::string, KeychainPtr> loaded; // by name
    std::map<CSSM_CSP_HANDLE, std::weak_ptr<Keychain>> csps;
    CSSM_CSP_HANDLE nextCsp = 0x100;
    std::map<const void*, std::unique_ptr<Ref>> refs;
    std::map<const void*, Ref*> cssmKeys; // CSSM keys and access credentials -> their key
    std::vector<CallbackEntry> callbacks;
    uint32_t cssmInits = 0;
    std::map<CSSM_CC_HANDLE, std::unique_ptr<CssmContext>> contexts;
    CSSM_CC_HANDLE nextContext = 0x1000;
    std::string lastFailure;
    ~State();
};

State& St();

// A new reference (count 1) of the given kind, owned by the state.
template <class R, class... A> R* NewRef(A&&... args) {
    auto r = std::make_unique<R>(std::forward<A>(args)...);
    R* raw = r.get();
    St().refs[raw] = std::move(r);
    return raw;
}
void ReleaseRef(const void* ref);

} // namespace tarv::host::keychain
