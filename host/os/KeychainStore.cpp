// The keychains in the profile: the folder, the search list, reading keychains as their files
// change, unlocking and locking, and the administration that adds and removes keychains and
// identities.
#include "KeychainPrompt.h"
#include "KeychainState.h"

#include "fs/FileSystem.h"

#include <osutil/AtomicFile.h>
#include <osutil/FileLock.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::host::keychain {
namespace {

constexpr const char* kSearchList = "search-list";
constexpr const char* kListLock = "search-list.lock";

// Keeps only the latest failure, for LastFailure. With an errno value its text is appended, as in
// "keychain: cannot read /x: No such file or directory"; 0 appends nothing.
void Failed(const std::string& what, int err = 0) {
    St().lastFailure = "keychain: " + what + (err ? std::string(": ") + std::strerror(err) : "");
}

// A keychain's name is its file name in the folder: no folders, no quotes, not the list file.
bool GoodName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == ".." || name == kSearchList ||
        name == kListLock)
        return false;
    // Control characters are out because the search list holds one name per line, so a newline
    // would split an entry. The cast keeps bytes from 0x80 up, as in UTF-8 names, from comparing
    // as negative where char is signed.
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\'' || c == '"' || c == '\\' ||
               static_cast<unsigned char>(c) < 0x20;
    });
}

std::string PathOf(const std::string& name) {
    return Folder() + "/" + name;
}

// Leaves out untouched when the file cannot be examined.
bool Stamp(const std::string& path, FileStamp& out) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    // Device and inode tell a replaced file from the old one even at equal size and time. The time
    // is one number of nanoseconds: 2 s and 5 ns become 2000000005.
    out = {st.st_dev, st.st_ino, st.st_size,
           static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    return true;
}

OSStatus ReadBytes(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Failed("cannot read " + path, errno);
        return kTarvKcErrIO;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return 0;
}

// Makes the folder first, so the first write into a new profile works. The file is readable and
// writable by its owner only.
OSStatus WriteFile(const std::string& path, std::string_view bytes) {
    if (int32_t rc = fs::MakeFolder(Folder(), true)) {
        Failed("cannot make " + Folder() + " (file error " + std::to_string(rc) + ")");
        return kTarvKcErrIO;
    }
    const char* step = nullptr;
    if (int err = osutil::ReplaceFile(path, bytes, 0600, &step)) {
        Failed("cannot replace " + path + " (" + (step ? step : "?") + ")", err);
        return kTarvKcErrIO;
    }
    return 0;
}

// Holds the search list's lock file locked for its lifetime: every change of the list reads
// it afresh and replaces it under the lock, so concurrent changes all stay.
class ListLock {
public:
    // A failure is not thrown but recorded, so callers must check Held() before they read or
    // change the list.
    ListLock() {
        if (int32_t rc = fs::MakeFolder(Folder(), true)) {
            Failed("cannot make " + Folder() + " (file error " + std::to_string(rc) + ")");
            return;
        }
        // The lock has a file of its own because the list file is replaced on each write, and a
        // lock on the replaced file would no longer cover the new one.
        lock_.emplace(Folder() + "/" + kListLock);
        if (!lock_->Held()) Failed(lock_->Message());
    }
    bool Held() const { return lock_ && lock_->Held(); }

private:
    std::optional<osutil::FileLock> lock_;
};

// Writes one name per line, the form SearchList reads back. The caller must hold a ListLock from
// before it read the names.
OSStatus WriteSearchList(const std::vector<std::string>& names) {
    osutil::RemoveLeftovers(SearchListPath()); // under the lock: a killed writer's can go
    std::string text;
    for (const std::string& n : names)
        text += n + "\n";
    return WriteFile(SearchListPath(), text);
}

// Takes fresh content for the keychain, keeping the item objects that references hold: a
// certificate of the same bytes, a key of the same stored bag (or, for a key written anew, the
// same identifier) stay the same objects and take the fresh state.
void Adopt(Keychain& kc, KeychainFile fresh, bool rewritten) {
    // On a match the old object takes the fresh fields and then the fresh one's place in the list,
    // so the file's order holds while references keep their object.
    for (auto& cert : fresh.certs) {
        for (const auto& old : kc.content.certs) {
            if (old->der != cert->der) continue;
            old->keyId = cert->keyId;
            old->usage = cert->usage;
            old->encrypted = cert->encrypted;
            cert = old;
            break;
        }
    }
    for (auto& key : fresh.keys) {
        for (const auto& old : kc.content.keys) {
            // Unlocking and locking reread stored keys, so equal bags mean the same key. A rewrite
            // encrypts the keys anew and changes the bags, which leaves the identifier to match
            // by.
            if (rewritten ? old->keyId != key->keyId : old->bag != key->bag) continue;
            old->bag = key->bag;
            old->key = key->key;
            old->encrypted = key->encrypted;
            key = old;
            break;
        }
    }
    // Items without a match drop out of the content here, but live on as long as something else
    // shares them.
    kc.content = std::move(fresh);
}

// The stamp was taken before the file is read: if the file changes in between, the older stamp
// differs from the file's and the next LoadSearchList reads it again.
KeychainPtr ReadKeychain(const std::string& name, const FileStamp& stamp) {
    auto kc = std::make_shared<Keychain>();
    kc->name = name;
    kc->path = PathOf(name);
    kc->stamp = stamp;
    std::string bytes;
    if (ReadBytes(kc->path, bytes)) return nullptr;
    // Without a password, so a keychain starts out locked.
    if (OSStatus st = ReadKeychainFile(bytes, nullptr, kc->content)) {
        Failed(kc->path + ": not a keychain file (status " + std::to_string(st) + ")");
        return nullptr;
    }
    // Only a file that parsed uses up a handle. The handle table holds a weak pointer and so does
    // not keep the keychain alive.
    kc->csp = St().nextCsp++;
    St().csps[kc->csp] = kc;
    return kc;
}

// Writes content as the keychain's file and makes it the keychain's content.
OSStatus Rewrite(Keychain& kc, const KeychainFile& content) {
    // Needs an unlocked keychain, since its password encrypts the file. Until the new bytes are
    // written and read back, each failure returns with the content in memory unchanged.
    std::string bytes;
    if (OSStatus st = WriteKeychainFile(content, kc.password, bytes)) return st;
    if (OSStatus st = WriteFile(kc.path, bytes)) return st;
    KeychainFile fresh;
    // Reading the written bytes back yields the bags as now stored, which later matching by bag
    // depends on.
    if (OSStatus st = ReadKeychainFile(bytes, &kc.password, fresh)) return st;
    // Set before Adopt so that newly added items count as old ones and stay the same objects, such
    // as the certificate AddIdentity passes to Notify.
    kc.content = content;
    Adopt(kc, std::move(fresh), true);
    // Without the new stamp, LoadSearchList would take this write for an outside change and build
    // a new Keychain object.
    Stamp(kc.path, kc.stamp);
    return 0;
}

} // namespace

std::string Folder() {
    return fs::ProfileRoot() + "/Keychains";
}

std::string SearchListPath() {
    return Folder() + "/" + kSearchList;
}

// A missing list file gives an empty list. Names that GoodName refuses are skipped, and a repeated
// name keeps its first place: a, b, a reads as a, b.
std::vector<std::string> SearchList() {
    std::vector<std::string> names;
    std::ifstream in(SearchListPath());
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (GoodName(line) && std::find(names.begin(), names.end(), line) == names.end())
            names.push_back(line);
    }
    return names;
}

const std::string& LastFailure() {
    return St().lastFailure;
}

// Each key serves one identity at most: with two certificates of the same identifier and a single
// key, only the first certificate gets one.
std::vector<Identity> IdentitiesOf(const KeychainPtr& kc) {
    std::vector<Identity> out;
    std::set<const KeyItem*> paired;
    for (const auto& cert : kc->content.certs) {
        // An empty identifier means none; comparing it would pair unrelated items that both lack
        // one.
        if (cert->keyId.empty()) continue;
        for (const auto& key : kc->content.keys) {
            if (key->keyId != cert->keyId || paired.count(key.get())) continue;
            paired.insert(key.get());
            out.push_back({kc, cert, key});
            break;
        }
    }
    return out;
}

std::vector<KeychainPtr> LoadSearchList() {
    State& s = St();
    std::vector<KeychainPtr> list;
    std::map<std::string, KeychainPtr> loaded;
    for (const std::string& name : SearchList()) {
        FileStamp stamp;
        // A missing file is passed over for this call only; its name stays in the search list.
        if (!Stamp(PathOf(name), stamp)) continue;
        KeychainPtr kc;
        auto old = s.loaded.find(name);
        // An unchanged stamp keeps the same object, and with it the unlocked state and the CSP
        // handle.
        if (old != s.loaded.end() && old->second->stamp == stamp) {
            kc = old->second;
        } else {
            kc = ReadKeychain(name, stamp);
            if (!kc) continue;
            if (old != s.loaded.end()) {
                // A reread keychain is a new object with a new handle, so the refusals and the
                // unlocked state are carried over by hand. If the old password no longer opens the
                // file, it simply stays locked.
                kc->refused = old->second->refused;
                if (old->second->unlocked) UnlockWith(*kc, old->second->password);
            }
        }
        loaded[name] = kc;
        list.push_back(kc);
    }
    // Replaced only after the loop, which looks up the old entries; keychains no longer listed or
    // readable drop out here.
    s.loaded = std::move(loaded);
    return list;
}

KeychainPtr FindKeychain(const std::string& name) {
    for (const KeychainPtr& kc : LoadSearchList())
        if (kc->name == name) return kc;
    return nullptr;
}

// The file is opened into a separate object first, so a wrong password leaves the keychain as it
// was, even if it was already unlocked.
OSStatus UnlockWith(Keychain& kc, const osutil::SecretBytes& password) {
    std::string bytes;
    if (OSStatus st = ReadBytes(kc.path, bytes)) return st;
    KeychainFile opened;
    if (OSStatus st = ReadKeychainFile(bytes, &password, opened)) return st;
    Adopt(kc, std::move(opened), false);
    kc.password = password;
    kc.unlocked = true;
    return 0;
}

OSStatus UnlockByPrompt(Keychain& kc) {
    osutil::SecretBytes typed;
    if (!AskPassword(kc.name, typed)) return kTarvKcErrUserCanceled;
    return UnlockWith(kc, typed);
}

// Rereads the file without the password, so the content goes back to what a locked keychain shows.
void LockKeychain(Keychain& kc) {
    KeychainFile fresh;
    std::string bytes;
    if (ReadBytes(kc.path, bytes) == 0 && ReadKeychainFile(bytes, nullptr, fresh) == 0) {
        Adopt(kc, std::move(fresh), false);
    } else {
        // When the file cannot be reread, the items marked as coming from encrypted parts are
        // removed instead, which needs no file.
        std::erase_if(kc.content.certs, [](const auto& c) { return c->encrypted; });
        std::erase_if(kc.content.keys, [](const auto& k) { return k->encrypted; });
    }
    // The remaining key items stay listed but give up their opened key; after the fallback above,
    // this is the step that does it.
    for (const auto& key : kc.content.keys)
        key->key.reset();
    kc.password.Wipe();
    kc.unlocked = false;
}

// --- administration ---

OSStatus AddKeychain(const std::string& path) {
    // Without a slash, find_last_of gives npos and adding 1 wraps to 0, so the whole path is the
    // name; "/tmp/a.p12" gives "a.p12".
    const std::string name = path.substr(path.find_last_of('/') + 1);
    if (!GoodName(name)) return kTarvKcErrParam;
    std::string bytes;
    if (OSStatus st = ReadBytes(path, bytes)) return st;
    // Checked before the file enters the folder, as a later unlock would have to compute the
    // count. Exactly 1000000 passes, 1000001 is refused.
    if (const uint64_t n = HighestIterationCount(bytes); n > kMaxIterations) {
        Failed(path + ": its password iteration count " +
               (n == UINT64_MAX ? std::string("is beyond 64 bits")
                                : std::to_string(n) + " is above the limit of " +
                                      std::to_string(kMaxIterations)));
        return kTarvKcErrDecode;
    }
    KeychainFile probe;
    if (ReadKeychainFile(bytes, nullptr, probe)) {
        Failed(path + ": not a PKCS#12 file");
        return kTarvKcErrDecode;
    }
    // Taken before the list is read and held to the end, so no other holder of the lock can add
    // the same name between the check and the write.
    ListLock lock;
    if (!lock.Held()) return kTarvKcErrIO;
    std::vector<std::string> names = SearchList();
    if (std::find(names.begin(), names.end(), name) != names.end()) return kTarvKcErrDuplicate;
    // The file goes in before its name, so a failure here leaves the list without an entry that
    // has no file.
    if (OSStatus st = WriteFile(PathOf(name), bytes)) return st;
    names.push_back(name);
    if (OSStatus st = WriteSearchList(names)) return st;
    Notify(kTarvKcListChangedEvent, nullptr, nullptr);
    return 0;
}

OSStatus RemoveKeychain(const std::string& name) {
    ListLock lock;
    if (!lock.Held()) return kTarvKcErrIO;
    std::vector<std::string> names = SearchList();
    auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return kTarvKcErrNoSuchKeychain;
    names.erase(it);
    // The reverse order of adding: the name goes first, then the file. A file that is already gone
    // is fine; another unlink error is recorded, yet the removal still counts as done.
    if (OSStatus st = WriteSearchList(names)) return st;
    if (unlink(PathOf(name).c_str()) != 0 && errno != ENOENT)
        Failed("cannot remove " + PathOf(name), errno);
    St().loaded.erase(name);
    Notify(kTarvKcListChangedEvent, nullptr, nullptr);
    return 0;
}

OSStatus AddIdentity(const std::string& keychain, std::string_view pkcs12,
                     const osutil::SecretBytes& password) {
    KeychainPtr kc = FindKeychain(keychain);
    if (!kc) return kTarvKcErrNoSuchKeychain;
    if (!kc->unlocked) return kTarvKcErrLocked;
    KeychainFile added;
    if (OSStatus st = ReadIdentityFile(pkcs12, password, added)) return st;
    // Copies the lists but shares the items, so the keychain keeps its own lists until Rewrite
    // succeeds.
    KeychainFile content = kc->content;
    // Relies on ReadIdentityFile giving at least one certificate and one key on success, with the
    // identity's own certificate first.
    const std::shared_ptr<CertItem> identity = added.certs.front();
    for (const auto& cert : added.certs) {
        bool present = std::any_of(content.certs.begin(), content.certs.end(),
                                   [&](const auto& c) { return c->der == cert->der; });
        // Only the identity's own certificate makes a duplicate. A further certificate that is
        // already there, such as an issuer shared by two identities, is just not added again.
        if (present && cert == identity) return kTarvKcErrDuplicate;
        if (!present) content.certs.push_back(cert);
    }
    content.keys.push_back(added.keys.front());
    if (OSStatus st = Rewrite(*kc, content)) return st;
    Notify(kTarvKcAddEvent, kc, identity);
    return 0;
}

OSStatus RemoveIdentity(const std::string& keychain, std::string_view certificate) {
    KeychainPtr kc = FindKeychain(keychain);
    if (!kc) return kTarvKcErrNoSuchKeychain;
    if (!kc->unlocked) return kTarvKcErrLocked;
    for (const Identity& id : IdentitiesOf(kc)) {
        if (id.cert->der != certificate) continue;
        KeychainFile content = kc->content;
        // Compares pointers, which works because IdentitiesOf hands out the keychain's own
        // objects. Further certificates that came with the identity stay.
        std::erase(content.certs, id.cert);
        std::erase(content.keys, id.key);
        if (OSStatus st = Rewrite(*kc, content)) return st;
        // The Identity copy still holds the certificate, so callbacks can be given it after it
        // left the content.
        Notify(kTarvKcDeleteEvent, kc, id.cert);
        return 0;
    }
    return kTarvKcErrItemNotFound;
}

OSStatus Unlock(const std::string& keychain, const osutil::SecretBytes& password) {
    KeychainPtr kc = FindKeychain(keychain);
    if (!kc) return kTarvKcErrNoSuchKeychain;
    return UnlockWith(*kc, password);
}

OSStatus Lock(const std::string& keychain) {
    KeychainPtr kc = FindKeychain(keychain);
    if (!kc) return kTarvKcErrNoSuchKeychain;
    LockKeychain(*kc);
    return 0;
}

// The refusals live in memory, not in the keychain's file; LoadSearchList carries them over when
// it rereads a changed file.
OSStatus RefuseAlgorithm(const std::string& keychain, uint32_t algorithm, bool refuse) {
    KeychainPtr kc = FindKeychain(keychain);
    if (!kc) return kTarvKcErrNoSuchKeychain;
    if (refuse)
        kc->refused.insert(algorithm);
    else
        kc->refused.erase(algorithm);
    return 0;
}

} // namespace tarv::host::keychain
