// The digital-ID file list with its saved passwords, the token certificate cache and the
// read-only check of digital-ID files.
#include <QvkHandler/ProviderImports.h>

#include "CabAccess.h"
#include "CacheFiles.h"
#include "ErrorReport.h"
#include "ErrorsFile.h"
#include "StringTable.h"

#include <HxUtil/Encoding.h>
#include <HxUtil/Exception.h>
#include <HxUtil/SecretBlob.h>
#include <HxUtil/SecretBytes.h>
#include <HxUtil/Text.h>

#include <memory>
#include <string>
#include <utility>

namespace QvkHandler {

namespace {

constexpr const char* kSource = "ProviderImports";

std::string PathOf(const HxCrypt::IBinaryFileAccessor& file) {
    // Going through c_str() ends the path at its first zero byte.
    return HxUtil::ToString(file.GetPathText()).c_str();
}

// The count is also the next free index. It holds only while the numbering has no gap, which
// QvkHandlerUtils_RemoveMatching preserves.
int32_t Count(const CHxCab& list) {
    int32_t n = 0;
    while (list.HasKey(n))
        ++n;
    return n;
}

// Replaces entry i of list by entry.
void PutEntry(CHxCab& list, int32_t i, CHxCab& entry) {
    list.PutCab(i, entry.Handover());
}

// Matches a list whose values are the encoded certificates themselves. It keeps its own blob, so
// it can be built from a temporary encoding.
struct DERMatcher : HxUtil::CBase, EntryMatcher {
    explicit DERMatcher(const HxUtil::CMemBlob& der) : der(der) {}
    bool operator()(const CHxCab& list, long n) const override {
        const std::string key = std::to_string(n);
        return list.GetType(key.c_str()) == kTarvCabBinary &&
               HxUtil::EqualMem(list.GetBinary(key.c_str()), der);
    }
    HxUtil::CMemBlob der;
};

// Entry n names the file's path under "Path".
struct PathMatcher : HxUtil::CBase, EntryMatcher {
    explicit PathMatcher(std::string path) : path(std::move(path)) {}
    bool operator()(const CHxCab& list, long n) const override {
        const CHxCab entry = QvkPrefs::CabCopy(list, static_cast<int32_t>(n));
        // The comparison is exact, byte by byte in UTF-8: paths that differ in case or spelling
        // are different entries.
        return QvkPrefs::UTF8(QvkPrefs::TextCopy(entry, "Path")) == path;
    }
    std::string path;
};

// The PKCS#12 form (UTF-16BE and two zero bytes) as UTF-8, in wiped buffers.
HxUtil::SecretBytes UTF8FromPKCS12Form(const HxCrypt::CSecData& password) {
    HxUtil::CMemBlob plain = password.getData();
    HxUtil::SecretBytes out;
    const uint8_t* p = plain.Data();
    // An odd last byte is dropped, so the loop reads whole 16-bit units.
    const size_t n = plain.Size() & ~size_t(1);
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t c = (uint32_t(p[i]) << 8) | p[i + 1];
        if (c == 0) break;
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
            const uint32_t low = (uint32_t(p[i + 2]) << 8) | p[i + 3];
            if (low >= 0xDC00 && low < 0xE000) {
                // A surrogate pair becomes one character: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600. The extra step of 2 skips the low half; a high half without a
                // matching low half is passed on by itself.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        osutil::AppendUtf8(out, c);
    }
    // getData returned the password unmasked, so this copy is wiped before leaving; the result is
    // in a buffer that wipes itself.
    HxUtil::WipeBlob(plain);
    return out;
}

// UTF-8 (up to a zero byte) in the PKCS#12 form, masked.
HxCrypt::CSecData PKCS12FormFromUTF8(const HxUtil::SecretBytes& utf8) {
    HxUtil::SecretBytes out;
    const uint8_t* p = utf8.data();
    const size_t n = utf8.size();
    // The loop stops at the first zero byte, which also cuts off the two zero bytes that
    // savePassword appends.
    for (size_t i = 0; i < n && p[i];) {
        uint32_t c = p[i];
        size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The shift leaves the payload bits of the lead byte: 5, 4 or 3 bits for 1, 2 or 3
        // following bytes. E2 82 AC starts as 2, becomes 0x82 and then 0x20AC, which is stored as
        // 20 AC.
        if (extra) c &= 0x3F >> extra;
        ++i;
        // The bound on i keeps a sequence cut off at the end from reading past the buffer.
        for (; extra && i < n; --extra, ++i)
            c = (c << 6) | (p[i] & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            // Characters above 0xFFFF are split again: 0x1F600 less 0x10000 is 0xF600, giving D83D
            // and DE00.
            const uint32_t high = 0xD800 + (c >> 10), low = 0xDC00 + (c & 0x3FF);
            out.push_back(uint8_t(high >> 8));
            out.push_back(uint8_t(high));
            out.push_back(uint8_t(low >> 8));
            out.push_back(uint8_t(low));
        } else {
            out.push_back(uint8_t(c >> 8));
            out.push_back(uint8_t(c));
        }
    }
    // The two closing zero bytes are part of the PKCS#12 form, so even an empty text gives two
    // bytes, not an empty secret.
    out.push_back(0);
    out.push_back(0);
    return HxCrypt::CSecData(out.data(), static_cast<uint32_t>(out.size()));
}

// The ids are collected before anything is done with them, so callers can remove lockbox entries
// without disturbing an iterator still in use.
std::vector<std::string> IdsOf(CPasswordLockbox& lockbox, const CHxText& user) {
    std::unique_ptr<LockboxIdIterator> it(lockbox.BeginIds(user)), end(lockbox.EndIds(user));
    std::vector<std::string> ids;
    for (; !it->Equals(end.get()); it->Next())
        ids.push_back(it->Get());
    return ids;
}

CHxText UserText(const std::string& key) {
    return CHxText(key.c_str(), TextEncoding::PDFText);
}

std::string TrimmedRight(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ')
        --end;
    return s.substr(0, end);
}

} // namespace

// The lockbox user name of a file is the base64 text of the SHA-1 of its path. It depends on the
// path alone, so a file that is moved or renamed gets another key and its saved password is no
// longer found.
std::string FileCredProviderImports_LockboxKey(const HxCrypt::IBinaryFileAccessor& file) {
    const std::string path = PathOf(file);
    const HxUtil::CMemBlob digest =
        QvkPrefs::SHA1(HxUtil::CMemBlob(path.data(), static_cast<uint32_t>(path.size())));
    const HxUtil::CMemBlob base64 = HxUtil::EncodeBase64(digest);
    return std::string(reinterpret_cast<const char*>(base64.Data()),
                       base64.Size() ? base64.Size() - 1 : 0);
}

FileCredProviderImports::FileCredProviderImports(CPrefsCab& prefs, CPasswordLockbox& lockbox,
                                                 SavingAllowed savingAllowed)
    : prefs_(prefs), lockbox_(lockbox), savingAllowed_(std::move(savingAllowed)) {}

CHxCab FileCredProviderImports::Load() const {
    return CHxCab::Adopt(prefs_.GetCab(kListName));
}

// The list is handed over to the preferences and committed at once, so this is the last step of a
// change and the caller must not use the list afterwards.
void FileCredProviderImports::Save(CHxCab& list) {
    list.EnsureCab();
    prefs_.PutCab(kListName, list.Handover());
    prefs_.Commit(true);
}

int32_t FileCredProviderImports::FindFileEntry(const CHxCab& list,
                                               const HxCrypt::IBinaryFileAccessor& file) const {
    const int32_t at = QvkHandlerUtils_FindNextMatch(list, PathMatcher(PathOf(file)), 0);
    // FindNextMatch returns the end index when nothing matches; this turns it into -1.
    return list.HasKey(at) ? at : -1;
}

void FileCredProviderImports::enumerateFiles(
    HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*>& out) {
    const CHxCab list = Load();
    for (int32_t i = 0; list.HasKey(i); ++i) {
        const CHxCab entry = QvkPrefs::CabCopy(list, i);
        const std::string path = QvkPrefs::UTF8(QvkPrefs::TextCopy(entry, "Path"));
        CHxPathName host;
        host.SetFromText(
            CHxText(path.c_str(), static_cast<int32_t>(path.size()), TextEncoding::Utf8).Text(),
            true);
        // Each accessor is allocated here and passed to the output iterator as a raw pointer;
        // nothing in this method deletes it.
        out.Put(new CBinaryFileAccessor(host));
    }
}

void FileCredProviderImports::getCerts(const HxCrypt::IBinaryFileAccessor& file,
                                       HxUtil::IOutputIterator<const HxCrypt::CCert>& out,
                                       bool credentials) {
    const CHxCab list = Load();
    const int32_t at = FindFileEntry(list, file);
    if (at < 0) return;
    const CHxCab entry = QvkPrefs::CabCopy(list, at);
    const CHxCab certs = QvkPrefs::CabCopy(entry, credentials ? "Credentials" : "Certificates");
    for (int32_t i = 0; certs.HasKey(i); ++i)
        out.Put(HxCrypt::CCert(certs.GetBinary(i)));
}

void FileCredProviderImports::addCert(const HxCrypt::IBinaryFileAccessor& file,
                                      const HxCrypt::CCert& cert, bool credentials) {
    addCertToEntry(file, cert, credentials);
}

// Returns the index of a newly made entry, or -1 when the file was already listed, even if the
// certificate was added. With three files listed, the first certificate of a fourth gives 3 and a
// second one gives -1.
int32_t FileCredProviderImports::addCertToEntry(const HxCrypt::IBinaryFileAccessor& file,
                                                const HxCrypt::CCert& cert, bool credentials) {
    CHxCab list = Load();
    int32_t at = FindFileEntry(list, file);
    const bool created = at < 0;
    CHxCab entry;
    if (created) {
        at = Count(list);
        const std::string path = PathOf(file);
        entry.PutText(
            "Path",
            CHxText(path.c_str(), static_cast<int32_t>(path.size()), TextEncoding::Utf8).Text());
    } else {
        entry = QvkPrefs::CabCopy(list, at);
    }
    const char* key = credentials ? "Credentials" : "Certificates";
    CHxCab certs = QvkPrefs::CabCopy(entry, key);
    const HxUtil::CMemBlob der = cert.getEncoded();
    const int32_t same = QvkHandlerUtils_FindNextMatch(certs, DERMatcher(der), 0);
    // When the certificate is not there yet, same is the first free index, so the put appends. One
    // that is already present is not stored twice.
    if (!certs.HasKey(same)) certs.PutBinary(same, der);
    certs.EnsureCab();
    // The changes were made on copies, so they go back from the inside out: certificates into the
    // entry, entry into the list, list into the preferences.
    entry.PutCab(key, certs.Handover());
    PutEntry(list, at, entry);
    Save(list);
    return created ? at : -1;
}

// Changes the list in memory only; the caller must Save it. The lockbox entries, in contrast, are
// removed at once.
void FileCredProviderImports::ForgetPassword(CHxCab& list, int32_t at, const std::string& key) {
    CHxCab entry = QvkPrefs::CabCopy(list, at);
    if (entry.HasKey("LockboxID")) {
        const std::string id = QvkPrefs::UTF8(QvkPrefs::TextCopy(entry, "LockboxID"));
        if (!id.empty()) lockbox_.RemoveEntry(id.c_str());
        entry.RemoveKey("LockboxID");
    }
    // Entries stored under the file's key are removed as well, which catches those the list entry
    // does not name.
    if (!key.empty())
        for (const std::string& id : IdsOf(lockbox_, UserText(key)))
            lockbox_.RemoveEntry(id.c_str());
    PutEntry(list, at, entry);
}

void FileCredProviderImports::removeFile(const HxCrypt::IBinaryFileAccessor& file) {
    CHxCab list = Load();
    const int32_t at = FindFileEntry(list, file);
    if (at < 0) return;
    // The password goes first, because the list entry holds the LockboxID that is needed to find
    // it.
    ForgetPassword(list, at, FileCredProviderImports_LockboxKey(file));
    // Starting at the index itself is enough: the entry at that place is removed and the later
    // ones are renumbered down by one.
    QvkHandlerUtils_RemoveMatching(list, IndexMatcher(at), at);
    Save(list);
}

void FileCredProviderImports::eraseCert(const HxCrypt::IBinaryFileAccessor& file,
                                        const HxCrypt::CCert& cert, bool credentials) {
    CHxCab list = Load();
    const int32_t at = FindFileEntry(list, file);
    if (at < 0) return;
    CHxCab entry = QvkPrefs::CabCopy(list, at);
    const char* key = credentials ? "Credentials" : "Certificates";
    CHxCab certs = QvkPrefs::CabCopy(entry, key);
    // When nothing was removed the preferences stay untouched and no commit takes place.
    if (QvkHandlerUtils_RemoveMatching(certs, DERMatcher(cert.getEncoded()), 0) == 0) return;
    certs.EnsureCab();
    entry.PutCab(key, certs.Handover());
    PutEntry(list, at, entry);
    Save(list);
}

// The first lockbox entry under the file's key that can be read wins; unreadable ones are passed
// over. With none, the result is an empty CSecData. The stored UTF-8 is converted back to the
// PKCS#12 form in which savePassword received it.
HxCrypt::CSecData
FileCredProviderImports::getSavedPassword(const HxCrypt::IBinaryFileAccessor& file) {
    const CHxText user = UserText(FileCredProviderImports_LockboxKey(file));
    for (const std::string& id : IdsOf(lockbox_, user)) {
        CHxText stored;
        HxCrypt::CSecData secret;
        if (!lockbox_.GetEntry(id.c_str(), stored, secret)) continue;
        HxUtil::CMemBlob plain = secret.getData();
        HxUtil::SecretBytes utf8(plain.Data(), plain.Size());
        HxUtil::WipeBlob(plain);
        return PKCS12FormFromUTF8(utf8);
    }
    return HxCrypt::CSecData();
}

// An empty password means forget: the lockbox entries are removed and a listed file loses its
// LockboxID. Otherwise the password is stored in the lockbox and the list keeps only the id that
// points to it, adding the file when it is not listed yet.
void FileCredProviderImports::savePassword(const HxCrypt::IBinaryFileAccessor& file,
                                           const HxCrypt::CSecData& password) {
    const std::string key = FileCredProviderImports_LockboxKey(file);
    const HxUtil::SecretBytes utf8 = UTF8FromPKCS12Form(password);
    CHxCab list = Load();
    int32_t at = FindFileEntry(list, file);
    if (utf8.empty()) {
        if (at < 0) {
            for (const std::string& id : IdsOf(lockbox_, UserText(key)))
                lockbox_.RemoveEntry(id.c_str());
            return;
        }
        ForgetPassword(list, at, key);
        Save(list);
        return;
    }
    // Asked only after the empty case, so a saved password can be forgotten even where saving is
    // not allowed.
    if (savingAllowed_ && !savingAllowed_()) return;
    // The lockbox keeps a text as its UTF-8 bytes and two zero bytes.
    HxUtil::SecretBytes stored(utf8);
    stored.push_back(0);
    stored.push_back(0);
    const HxCrypt::CSecData secret(stored.data(), static_cast<uint32_t>(stored.size()));
    const CHxText user = UserText(key);
    std::string id;
    const std::vector<std::string> ids = IdsOf(lockbox_, user);
    // An existing entry is updated in place, which keeps its id and avoids a second entry for the
    // same file. If there is none or the update fails, AddEntry supplies the id.
    if (!ids.empty() && lockbox_.UpdateEntry(ids.front().c_str(), user, secret))
        id = ids.front();
    else
        lockbox_.AddEntry(id, user, secret);
    if (at < 0) {
        at = Count(list);
        CHxCab fresh;
        const std::string path = PathOf(file);
        fresh.PutText(
            "Path",
            CHxText(path.c_str(), static_cast<int32_t>(path.size()), TextEncoding::Utf8).Text());
        PutEntry(list, at, fresh);
    }
    // The entry is read back from the list, so a new file and a listed one take the same path from
    // here and other values of the entry are kept.
    CHxCab entry = QvkPrefs::CabCopy(list, at);
    entry.PutText("LockboxID", CHxText(id.c_str(), TextEncoding::PDFText).Text());
    PutEntry(list, at, entry);
    Save(list);
}

// Picks the implementation by the extension, not by the contents. The accessor passes to the
// object that is made; only a disk accessor can lead to the legacy form, which DOVCredFileImpl
// also insists on.
HxCrypt::ICredentialFileImpl*
FileCredProviderImports::openCredentialFile(HxCrypt::IBinaryFileAccessor* accessor) {
    if (auto* file = dynamic_cast<CBinaryFileAccessor*>(accessor)) {
        std::string extension = file->path().GetExtension();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == "dov" || extension == ".dov") return new DOVCredFileImpl(accessor);
    }
    return new HxCrypt::P12CredentialFile(accessor);
}

// --- tokens ---

HxUtil::CMemBlob P11TokenKey(const P11TokenInfo& token) {
    const std::string all = TrimmedRight(token.label) + TrimmedRight(token.manufacturer) +
                            TrimmedRight(token.model) + TrimmedRight(token.serialNumber);
    return QvkPrefs::SHA1(HxUtil::CMemBlob(all.data(), static_cast<uint32_t>(all.size())));
}

void P11CredentialCache::getCerts(const P11TokenInfo& token,
                                  HxUtil::IOutputIterator<const HxCrypt::CCert>& out) {
    const CHxCab list = CHxCab::Adopt(prefs_.GetCab(kListName));
    const HxUtil::CMemBlob key = P11TokenKey(token);
    for (int32_t i = 0; list.HasKey(i); ++i) {
        const CHxCab entry = QvkPrefs::CabCopy(list, i);
        // Entries without both binary values are skipped, not treated as the end of the list.
        if (entry.GetType("TokenKey") != kTarvCabBinary || entry.GetType("Cert") != kTarvCabBinary)
            continue;
        if (HxUtil::EqualMem(entry.GetBinary("TokenKey"), key))
            out.Put(HxCrypt::CCert(entry.GetBinary("Cert")));
    }
}

// Appends without looking for an equal entry, so adding a certificate twice makes getCerts return
// it twice. removeCert takes out all matching entries together.
void P11CredentialCache::addCert(const P11TokenInfo& token, const HxCrypt::CCert& cert) {
    CHxCab list = CHxCab::Adopt(prefs_.GetCab(kListName));
    CHxCab entry;
    entry.PutBinary("TokenKey", P11TokenKey(token));
    entry.PutBinary("Cert", cert.getEncoded());
    PutEntry(list, Count(list), entry);
    prefs_.PutCab(kListName, list.Handover());
    prefs_.Commit(true);
}

void P11CredentialCache::removeCert(const P11TokenInfo& token, const HxCrypt::CCert& cert) {
    CHxCab list = CHxCab::Adopt(prefs_.GetCab(kListName));
    const iCertAndTokenPropertyMatcher same(cert.getEncoded(), P11TokenKey(token));
    if (QvkHandlerUtils_RemoveMatching(list, same, 0) == 0) return;
    list.EnsureCab();
    prefs_.PutCab(kListName, list.Handover());
    prefs_.Commit(true);
}

// Returns true when the file can not be written, after reporting this to the user, and false when
// there is nothing to object to or no accessor.
bool CheckCredentialFileWritable(const HxCrypt::ICredentialFileImpl& file) {
    HxCrypt::IBinaryFileAccessor* accessor = file.getAccessor();
    if (!accessor || !accessor->IsReadOnly()) return false;
    CHxPathName path;
    // An accessor that is not on disk leaves the path empty in the report.
    if (auto* onDisk = dynamic_cast<CBinaryFileAccessor*>(accessor)) path = onDisk->path();
    try {
        throw file_error(path, StringTableNumber("IDS_CredFileSave_FailedReadOnly"), kSource,
                         __LINE__);
    } catch (const file_error&) {
        // Report receives no error object. It is called inside the handler, where the file_error
        // thrown above is the current exception.
        CQvkError::Report(__LINE__, kSource);
    }
    return true;
}

} // namespace QvkHandler
