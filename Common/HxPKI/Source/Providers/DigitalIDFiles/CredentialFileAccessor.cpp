#include <HxPKI/Providers/CredentialFile.h>

#include <HxUtil/Exception.h>
#include <HxUtil/SecretBlob.h>
#include <HxUtil/Text.h>

#include <osutil/AtomicFile.h>

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace HxCrypt {

namespace {
constexpr const char* kSource = "Common/HxPKI/Source/Providers/CredentialFileAccessor";

[[noreturn]] void Fail(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kSource, line);
}
} // namespace

bool IBinaryFileAccessor::IsSameFile(const IBinaryFileAccessor& other) const {
    return HxUtil::EqualText(GetPathText(), other.GetPathText());
}

HxUtil::CText CFilePathAccessor::GetPathText() const {
    return HxUtil::CText(path_.c_str());
}

bool CFilePathAccessor::Exists() const {
    struct stat st {};
    return stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CFilePathAccessor::IsReadOnly() const {
    if (readOnly_) return true;
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return false;
    // Mode bits first: the super-user may write any file, and must not write these.
    return (st.st_mode & 0222) == 0 || access(path_.c_str(), W_OK) != 0;
}

std::optional<int64_t> CFilePathAccessor::GetModificationTime() const {
    struct stat st {};
    if (stat(path_.c_str(), &st) != 0) return std::nullopt;
    return int64_t(st.st_mtim.tv_sec);
}

bool CFilePathAccessor::IsSameFile(const IBinaryFileAccessor& other) const {
    if (auto* same = dynamic_cast<const CFilePathAccessor*>(&other)) {
        struct stat a {
        }, b{};
        if (stat(path_.c_str(), &a) == 0 && stat(same->path_.c_str(), &b) == 0)
            return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        return path_ == same->path_;
    }
    return IBinaryFileAccessor::IsSameFile(other);
}

HxUtil::CMemBlob CFilePathAccessor::Read() const {
    // Without blocking: a pipe or a device at the path is refused below, never waited on.
    const int fd = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Fail(kErrFileRead, __LINE__);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        uint64_t(st.st_size) > kMaxCredentialFileSize) {
        close(fd);
        Fail(kErrFileRead, __LINE__);
    }
    HxUtil::CMemBlob bytes(uint32_t(st.st_size), 64);
    bytes.SetLength(uint32_t(st.st_size));
    uint8_t* p = bytes.MakeUnique();
    size_t done = 0;
    while (done < size_t(st.st_size)) {
        const ssize_t n = ::read(fd, p + done, size_t(st.st_size) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    // A file that shrank under the read is not read as a shorter one.
    if (done != size_t(st.st_size)) {
        HxUtil::WipeBlob(bytes);
        Fail(kErrFileRead, __LINE__);
    }
    return bytes;
}

void CFilePathAccessor::Write(const HxUtil::IConstMem& bytes) {
    if (IsReadOnly()) Fail(kErrFileReadOnly, __LINE__);
    const std::string_view view(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    if (osutil::ReplaceFile(path_, view, 0600) != 0) Fail(kErrFileWrite, __LINE__);
}

void CFilePathAccessor::Delete() {
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) Fail(kErrFileWrite, __LINE__);
    osutil::SyncFolder(osutil::FolderOf(path_));
}

// --- passwords ---

CSecData MakeP12PasswordKey(const HxUtil::IConstText& password) {
    HxUtil::CMemBlob form = HxUtil::ToBytesZ(password, 30);
    CSecData masked(form);
    HxUtil::WipeBlob(form);
    return masked;
}

bool SamePassword(const CSecData& a, const CSecData& b) {
    // One mask word per process: equal masked bytes are equal secrets.
    return HxUtil::EqualMem(a.storedBytes(), b.storedBytes());
}

} // namespace HxCrypt
