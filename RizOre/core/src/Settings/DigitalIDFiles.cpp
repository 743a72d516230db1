// Digital-ID files: written by the store into the security folder's "DigitalIDs", listed in
// the preferences by "Path", and read back from there.
#include "RizOre/Settings/DigitalIDSettings.h"

#include "RizOre/Settings/SettingsText.h"

#include "LockboxEntries.h"

#include <HxUtil/SecretBytes.h>
#include <osutil/StoredFile.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bounds what load reads; a larger file is reported through unreadable_.
constexpr size_t kMaxIDFileBytes = 65536; // as the handler reads digital-ID files

// Opens the security folder's "DigitalIDs" (made when missing) without following a link.
int OpenIDFolder(std::string& folder) {
    const std::string security = UserSecurityFolder();
    if (security.empty()) return -1;
    ::mkdir(security.c_str(), 0700);
    // The security folder's path is expected to end in a slash, since the name is appended
    // directly.
    folder = security + "DigitalIDs";
    ::mkdir(folder.c_str(), 0700);
    // Failures of the two mkdir calls are not examined, as the folders normally exist already;
    // this open decides whether the folder can be used. The caller closes the descriptor.
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A single write may take only part of the data, so the loop advances by what was accepted.
// Success also needs fsync, so that the preferences do not come to list a file whose bytes never
// reached the disk.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return ::fsync(fd) == 0;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

namespace settings {

// Reduces a name to its last part under slash, backslash and colon rules alike: "C:\ids\me.p12"
// gives "me.p12". A name ending in a separator, or equal to "." or "..", gives an empty string,
// which callers treat as no name.
std::string DigitalIDFileName(const std::string& name) {
    const size_t cut = name.find_last_of("/\\:");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    return last == "." || last == ".." ? std::string() : last;
}

} // namespace settings

// Sets path only on success; on failure the caller's string is unchanged and a partly written file
// is unlinked.
bool WriteDigitalIDFile(IDigitalIDFile& file, std::string& path) {
    BinarySetting* bytes = file.getCertificate();
    const std::string name = settings::DigitalIDFileName(settings::TextUTF8Of(file.getName()));
    if (!bytes || name.empty()) return false;
    std::string folder;
    const int dir = OpenIDFolder(folder);
    if (dir < 0) return false;
    bool written = false;
    // Tries "me.p12", then "me.p12 (1)", "me.p12 (2)" and so on up to 9999. Only a name already
    // taken leads to another try; a different error ends the loop.
    for (int n = 0; n < 10000 && !written; ++n) {
        const std::string candidate = n == 0 ? name : name + " (" + std::to_string(n) + ")";
        // Exclusive: an existing file or link of that name is taken and never written through.
        const int fd = ::openat(dir, candidate.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        const HxUtil::CMemBlob& data = bytes->getValue();
        const bool ok = WriteAll(fd, data.Data(), data.Size());
        // close is called even after a failed write, and its own failure counts too, since some
        // file systems report a write error only then.
        if (::close(fd) != 0 || !ok) {
            ::unlinkat(dir, candidate.c_str(), 0);
            break;
        }
        path = folder + "/" + candidate;
        written = true;
    }
    ::close(dir);
    return written;
}

CabDigitalIDFile::CabDigitalIDFile(const std::string& key) : CabSetting(key) {
    CreateGenericMembers(*this);
}

// Unlike CabSetting::save this does not run the children: the certificate bytes go to the file and
// the cabinet gets only "Path". If the file cannot be written, the parent keeps what it had.
void CabDigitalIDFile::save(CHxCab& parent, const settings::SaveContext&) {
    if (state == settings::kUnset || !isSet()) return;
    std::string path;
    if (!WriteDigitalIDFile(*this, path)) return;
    CHxCab entry;
    entry.PutText("Path", settings::UTF8Text(path).Text());
    PutSubCab(parent, key, entry);
}

void CabDigitalIDFile::load(CHxCab& parent) {
    if (!CabHasKeyOfType(parent, key, 8)) return;
    CHxCab entry = CopySubCab(parent, key);
    if (!CabHasKeyOfType(entry, "Path", 5)) return;
    CHxText borrowed = entry.GetText("Path");
    // Copied because the borrowed text belongs to the entry.
    const CHxText path(borrowed.Text());
    // The file holds keys: its bytes pass only through wiped buffers.  A path that names no
    // regular file (a pipe, a device) or a file larger than any ID file is not read.
    HxUtil::SecretBytes all;
    const std::string name = settings::TextUTF8(path);
    if (const int err = osutil::ReadStoredFile(name, kMaxIDFileBytes, all)) {
        // A file that no longer exists is passed over without a message; other errors leave one in
        // unreadable_. Either way the certificate and name stay unset.
        if (err != ENOENT)
            unreadable_ = "The digital ID file " + name + " cannot be read: " +
                          osutil::StoredFileFailure(err, kMaxIDFileBytes);
        return;
    }
    getCertificate()->setValue(HxUtil::CMemBlob(all.data(), static_cast<uint32_t>(all.size())));
    // The name becomes the whole stored path. Saving cuts it back with DigitalIDFileName, so
    // "/x/DigitalIDs/me.p12" is again matched as "me.p12".
    getName()->setValue(path);
}

// Works on a copy of the stored list and puts it back only if an entry was removed or really
// added. Replace and delete act on an entry with the same file name and are skipped when there is
// none; other states add under a free key.
void CabDigitalIDFileArray::save(CHxCab& parent, const settings::SaveContext& context) {
    if (state == settings::kUnset) return;
    CHxCab stored = CopySubCab(parent, key);
    // Stored files are known by the file name of their path.
    settings::StoredEntries entries(stored, [](const CHxCab& entry) -> std::optional<std::string> {
        if (!CabHasKeyOfType(entry, "Path", 5)) return {};
        CHxText borrowed = entry.GetText("Path");
        const std::string path = settings::TextUTF8(CHxText(borrowed.Text()));
        return FileNameOf(path);
    });
    bool changed = false, removed = false;
    for (ISettingsValue* e : elements) {
        auto* file = dynamic_cast<CabDigitalIDFile*>(e);
        if (!file || !e->isSet()) continue;
        const std::string name = settings::DigitalIDFileName(settings::TextUTF8Of(file->getName()));
        if (name.empty()) continue;
        std::string at;
        if (e->state == settings::kReplace || e->state == settings::kDelete) {
            at = entries.find(name);
            if (at.empty()) continue;
            entries.remove(at, context);
            removed = changed = true;
            if (e->state == settings::kDelete) continue;
        } else {
            at = entries.freeKey();
        }
        // A replacement takes over the key of the entry just removed, so it keeps its place in the
        // list.
        file->key = at;
        stored.EnsureCab();
        file->save(stored, context);
        entries.added(at);
        // The file's save may have put nothing, for example when the disk write failed, so the
        // cabinet is asked whether the entry is there.
        changed = changed || entries.has(at);
    }
    if (!changed) return;
    // load counts keys from 0 up to the number of entries. With 0, 1 and 2 stored and 1 removed,
    // it would look for 0 and 1 and miss 2, so the gap is closed first.
    if (removed) settings::RenumberDecimalKeys(stored);
    // Even when the last entry was removed a cabinet is put, so that the removal reaches the
    // parent.
    stored.EnsureCab();
    PutSubCab(parent, key, stored);
}

// Relies on the keys being the decimal numbers from 0 without gaps, as save leaves them. Each
// element is appended before it loads, so one whose file cannot be read is still in the array.
void CabDigitalIDFileArray::load(CHxCab& parent) {
    if (!CabHasKeyOfType(parent, key, 8)) return;
    CHxCab stored = CopySubCab(parent, key);
    for (int32_t i = 0, n = stored.NumKeys(); i < n; ++i)
        append(new CabDigitalIDFile(settings::DecimalKey(static_cast<size_t>(i))))->load(stored);
}

XMLDigitalIDFile::XMLDigitalIDFile(const std::string& name) : XMLTag(name) {
    addChild(new XMLAddRepDelTag("ImportAction", this));
    settings::AddXMLMember(*this, "Certificate", "Data", *this);
    settings::AddXMLMember(*this, "Name", "Name", *this);
}
