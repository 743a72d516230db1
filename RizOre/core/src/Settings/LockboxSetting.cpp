#include "RizOre/Settings/LockboxSetting.h"

#include "RizOre/Settings/InstallRecord.h"
#include "RizOre/Settings/SettingsError.h"
#include "RizOre/Settings/SettingsText.h"

#include "LockboxEntries.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/Random.h>
#include <HxCrypt/Algorithms/SymmetricCipher.h>
#include <HxUtil/Exception.h>
#include <HxUtil/SecretBytes.h>

#include <osutil/AtomicFile.h>
#include <osutil/FileLock.h>
#include <osutil/StoredFile.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

const char* const kSource = "LockboxSetting";
constexpr uint32_t kKeyLength = 16;
constexpr uint32_t kIVLength = 16;

// A plain copy the caller no longer needs is wiped before it goes.
struct Wiped {
    HxUtil::CMemBlob blob;
    ~Wiped() {
        if (blob.Size()) HxUtil::Cleanse(const_cast<uint8_t*>(blob.Data()), blob.Size());
    }
};

// The key in the file at path: true with key set, false when there is no file; a file there
// that holds no key throws, naming the file and the cause.  Never replaced: the passwords
// protected under it would be lost.
bool ReadKeyFile(const std::string& path, HxUtil::SecretBytes& key) {
    const int err = osutil::ReadStoredFile(path, kKeyLength, key);
    if (err == ENOENT) return false;
    std::string cause;
    if (err)
        cause = err == EFBIG ? "it does not hold a key of " + std::to_string(kKeyLength) + " bytes"
                             : osutil::StoredFileFailure(err, kKeyLength);
    else if (key.size() != kKeyLength)
        cause = "it does not hold a key of " + std::to_string(kKeyLength) + " bytes";
    if (cause.empty()) return true;
    key.clear();
    throw SettingsSaveError("The settings key " + path + " cannot be read: " + cause +
                            "; it is kept as it is");
}

// A first key, made under the key's lock: written whole to a file of its own, then linked to
// path, which fails where another run made one meanwhile (that key is then used).
void MakeKeyFile(const std::string& folder, const std::string& path, HxUtil::SecretBytes& key) {
    const osutil::FileLock lock(folder + ".settings.key.lock");
    if (!lock.Held()) throw SettingsSaveError("The settings key was not made: " + lock.Message());
    if (ReadKeyFile(path, key)) return;
    uint8_t fresh[kKeyLength];
    HxCrypt::generateRandom(fresh, kKeyLength);
    key.Assign(fresh, kKeyLength);
    HxUtil::Cleanse(fresh, kKeyLength);
    const std::string temp = path + ".new-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    int err = 0;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
    } else {
        if (::write(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size()) ||
            ::fsync(fd) != 0)
            err = errno ? errno : EIO;
        if (::close(fd) != 0 && !err) err = errno;
        if (!err && ::link(temp.c_str(), path.c_str()) != 0) err = errno;
        ::unlink(temp.c_str());
    }
    if (!err) err = osutil::SyncFolder(folder);
    if (err)
        throw SettingsSaveError("The settings key " + path +
                                " was not made: " + std::strerror(err));
}

bool HasProtectedPassword(ILockboxIDSetting& credential) {
    BinarySetting* password = credential.getPassword();
    return password && password->isSet() && password->getValue().Size() > kIVLength;
}

HxCrypt::CSecData Decrypt(const HxUtil::CMemBlob& protectedBytes, const HxCrypt::CSecData& keyBytes) {
    HxUtil::CMemBlob iv(protectedBytes, 0, kIVLength);
    HxUtil::CMemBlob cipher(protectedBytes, kIVLength, protectedBytes.Size() - kIVLength);
    HxCrypt::CSymmetricKey key(keyBytes.getData());
    HxCrypt::AES128CBCParams params(iv, true);
    Wiped plain{HxCrypt::decryptData(HxCrypt::CAlgorithmID(params), key, cipher)};
    return HxCrypt::CSecData(plain.blob);
}

bool IsUtf8(const HxUtil::CMemBlob& bytes) {
    const uint8_t* p = bytes.Data();
    const size_t n = bytes.Size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = p[i];
        size_t more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 9;
        if (b == 0 || more == 9 || (more == 1 && b < 0xC2) || i + more >= n)
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return n > 0;
}

} // namespace

namespace settings {

struct DeferredLockboxEntries::Waiting {
    std::string id, what;
    CHxText user;
    HxUtil::SecretBytes secret;
};

DeferredLockboxEntries::DeferredLockboxEntries() = default;

DeferredLockboxEntries::~DeferredLockboxEntries() = default;

std::string DeferredLockboxEntries::Defer(const CHxText& user, const HxCrypt::CSecData& secret,
                                          const std::string& what) {
    Wiped bytes{secret.getData()};
    waiting_.push_back(Waiting{LockboxNewEntryId(), what, user,
                               HxUtil::SecretBytes(bytes.blob.Data(), bytes.blob.Size())});
    return waiting_.back().id;
}

void DeferredLockboxEntries::Retire(const std::string& id) {
    retired_.push_back(id);
}

std::vector<std::string> DeferredLockboxEntries::Ids() const {
    std::vector<std::string> ids;
    for (const Waiting& e : waiting_)
        ids.push_back(e.id);
    return ids;
}

std::string DeferredLockboxEntries::Commit() {
    std::vector<Waiting> waiting = std::move(waiting_);
    waiting_.clear();
    for (Waiting& e : waiting) {
        std::string why, failure;
        try {
            const HxCrypt::CSecData secret(e.secret.data(), static_cast<uint32_t>(e.secret.size()));
            // The preference names this identifier: an entry that took it meanwhile fails it.
            const std::string made = LockboxAddEntryAs(e.id, e.user, secret, &failure);
            if (made == e.id) {
                added_.push_back(e.id);
                continue;
            }
            LockboxRemoveEntry(made.c_str(), &failure);
            why = "the password lockbox gave the " + e.what + " another identifier";
        } catch (...) {
            why = failure.empty() ? "the password lockbox did not store the " + e.what : failure;
        }
        return why;
    }
    return {};
}

bool DeferredLockboxEntries::Withdraw() {
    bool all = true;
    for (const std::string& id : added_) {
        try {
            LockboxRemoveEntry(id.c_str());
        } catch (...) {
            all = false;
        }
    }
    added_.clear();
    return all;
}

std::vector<std::string> DeferredLockboxEntries::Retired() const {
    return retired_;
}

bool DeferredLockboxEntries::RemoveRetired(
    const std::vector<std::pair<std::string, std::string>>& cabinets) {
    bool all = true;
    for (const std::string& id : retired_) {
        try {
            if (PreferencesName(cabinets, id)) continue;
            LockboxRemoveEntry(id.c_str());
        } catch (...) {
            all = false;
        }
    }
    retired_.clear();
    return all;
}

void RetireLockboxEntry(const std::string& id, const SaveContext& context) {
    if (id.empty()) return;
    if (context.passwords)
        context.passwords->Retire(id);
    else
        LockboxRemoveEntry(id.c_str());
}

std::string ReplaceLockboxEntry(const std::string& old, const CHxText& user,
                                const HxCrypt::CSecData& secret, const std::string& what,
                                const SaveContext& context) {
    if (!old.empty()) {
        // The same login again keeps its entry: runs that read the preference meanwhile still
        // find what it names.
        CHxText storedUser;
        HxCrypt::CSecData stored;
        try {
            if (LockboxGetEntry(old.c_str(), storedUser, stored) && storedUser.CompareExact(user) == 0 &&
                stored.size() == secret.size()) {
                Wiped a{stored.getData()}, b{secret.getData()};
                if (std::memcmp(a.blob.Data(), b.blob.Data(), a.blob.Size()) == 0) return old;
            }
        } catch (const HxUtil::CErr&) {
            // Not readable: a new entry replaces it.
        }
    }
    const std::string id = AddLockboxEntry(user, secret, what, context);
    if (old != id) RetireLockboxEntry(old, context); // no replaced secret stays
    return id;
}

std::string StoredLockboxId(const CHxCab& parent, const std::string& key, bool idAsText) {
    if (parent.IsEmpty() || !CabHasKeyOfType(parent, key, idAsText ? 5 : 4)) return {};
    if (!idAsText) {
        const char* s = parent.GetString(key.c_str());
        return s ? s : "";
    }
    CHxText borrowed = parent.GetText(key.c_str());
    std::string id = TextUTF8(borrowed);
    return id;
}

std::string AddLockboxEntry(const CHxText& user, const HxCrypt::CSecData& secret,
                            const std::string& what, const SaveContext& context) {
    if (context.passwords) return context.passwords->Defer(user, secret, what);
    return LockboxAddEntry(user, secret);
}

HxCrypt::CSecData LockboxCredentialKey() {
    const std::string folder = UserSecurityFolder();
    if (folder.empty()) throw HxUtil::CErr(kSource, __LINE__);
    const std::string path = folder + "settings.key";
    HxUtil::SecretBytes key;
    if (!ReadKeyFile(path, key)) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        MakeKeyFile(folder, path, key);
    }
    return HxCrypt::CSecData(key.data(), static_cast<uint32_t>(key.size()));
}

void SetPlainPassword(ILockboxIDSetting& credential, const HxCrypt::CSecData& utf8) {
    HxCrypt::CSymmetricKey key(LockboxCredentialKey().getData());
    HxCrypt::AES128CBCParams params; // a fresh random IV
    Wiped plain{utf8.getData()};
    HxUtil::CMemBlob cipher = HxCrypt::encryptData(HxCrypt::CAlgorithmID(params), key, plain.blob);
    credential.getPassword()->setValue(HxUtil::CMemBlob(params.iv(), cipher));
}

HxCrypt::CSecData GetPlainPassword(ILockboxIDSetting& credential) {
    if (!HasProtectedPassword(credential)) return {};
    return Decrypt(credential.getPassword()->getValue(), LockboxCredentialKey());
}

bool ProtectedPasswordsDecrypt(ISettingsValue& tree) {
    if (!tree.isSet()) return true;
    if (auto* credential = dynamic_cast<ILockboxIDSetting*>(&tree)) {
        // Only a pair that saving would store is decrypted.
        TextSetting* user = credential->getUser();
        if (!user || !user->isSet() || !HasProtectedPassword(*credential)) return true;
        const std::string folder = UserSecurityFolder();
        HxUtil::SecretBytes key;
        // Without a key file nothing protected can be this installation's; none is made here.
        // A key file that cannot be read raises: it is not another installation's key.
        if (folder.empty() || !ReadKeyFile(folder + "settings.key", key)) return false;
        try {
            const HxCrypt::CSecData plain =
                Decrypt(credential->getPassword()->getValue(),
                        HxCrypt::CSecData(key.data(), static_cast<uint32_t>(key.size())));
            Wiped bytes{plain.getData()};
            // Another key passes the padding check now and then; its bytes are rarely UTF-8.
            return IsUtf8(bytes.blob);
        } catch (...) {
            return false;
        }
    }
    if (auto* array = dynamic_cast<IArraySetting*>(&tree)) {
        for (ISettingsValue* e : array->elements)
            if (e && !ProtectedPasswordsDecrypt(*e)) return false;
    } else if (auto* container = dynamic_cast<IContainerSetting*>(&tree)) {
        for (auto& [name, member] : container->members)
            if (member.value && !ProtectedPasswordsDecrypt(*member.value)) return false;
    }
    return true;
}

} // namespace settings

CabLockboxIDSetting::CabLockboxIDSetting(const std::string& key, bool idAsText)
    : CabKey(idAsText ? 5 : 4, key), idAsText(idAsText) {
    CreateGenericMembers(*this);
}

void CabLockboxIDSetting::save(CHxCab& parent, const settings::SaveContext& context) {
    if (state == settings::kUnset) return;
    TextSetting* user = getUser();
    BinarySetting* password = getPassword();
    if (!user || !password || !user->isSet() || !password->isSet()) return;
    const std::string what = "lockbox credential \"" + key + "\"";
    try {
        HxCrypt::CSecData plain = settings::GetPlainPassword(*this);
        const CHxText name = user->getValue();
        if (plain.size() == 0 || name.IsEmpty()) return;
        // The lockbox keeps a text password as its UTF-8 and two zero bytes.
        Wiped terminated{plain.getData()};
        terminated.blob.ResizeFill(terminated.blob.Size() + 2, 0);
        const std::string id =
            settings::ReplaceLockboxEntry(settings::StoredLockboxId(parent, key, idAsText), name,
                                          HxCrypt::CSecData(terminated.blob), what, context);
        parent.EnsureCab();
        if (idAsText)
            parent.PutText(key.c_str(), settings::UTF8Text(id).Text());
        else
            parent.PutString(key.c_str(), id.c_str());
    } catch (...) {
        settings::ReportNotStored({what}, context);
    }
}

void CabLockboxIDSetting::load(CHxCab& parent) {
    if (!CabHasKeyOfType(parent, key, valueType)) return;
    try {
        const std::string id = settings::StoredLockboxId(parent, key, idAsText);
        CHxText name;
        HxCrypt::CSecData secret;
        if (!LockboxGetEntry(id.c_str(), name, secret)) return;
        Wiped plain{secret.getData()};
        uint32_t n = plain.blob.Size();
        while (n > 0 && plain.blob.Data()[n - 1] == 0)
            --n;
        settings::SetPlainPassword(*this, HxCrypt::CSecData(plain.blob.Data(), n));
        if (!name.IsEmpty()) getUser()->setValue(name);
    } catch (const HxUtil::CErr&) {
        // The members keep what was set before the failure.
    }
}

XMLLockboxIDSetting::XMLLockboxIDSetting(const std::string& name) : XMLTag(name) {
    settings::AddXMLMember(*this, "User", "User", *this);
    settings::AddXMLMember(*this, "Password", "Password", *this);
}
