// Cache file access and the cache folders under the host's user folder of kind 17.
#include "CacheFiles.h"

#include <QvkHandler/HandlerCaches.h>

#include "CHxPathName.h"
#include "CabAccess.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxUtil/Encoding.h>
#include <HxPKI/ServerNotice.h>
#include <HxUtil/Exception.h>
#include <osutil/AtomicFile.h>

#include <TarvFileHFT.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QvkPrefs {

std::optional<HxUtil::CMemBlob> ReadWholeFile(const std::string& path, uint64_t limit,
                                              const char* what) {
    // Without blocking: a pipe or a device at a stored path is refused below, never waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) {
        if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit)
            HxPKI::SayFileTooLarge(what, path, static_cast<uint64_t>(st.st_size), limit);
        close(fd);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return std::nullopt;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

int ReplaceWholeFile(const std::string& path, const HxUtil::IConstMem& bytes, int mode) {
    HxUtil::CMemBlob copy(bytes);
    return osutil::ReplaceFile(
        path, std::string_view(reinterpret_cast<const char*>(copy.Data()), copy.Size()),
        static_cast<mode_t>(mode));
}

std::optional<int64_t> HostFileDate(const std::string& path) {
    CHxPathName host(path.c_str(), false);
    TarvItemProps props{};
    props.size = sizeof props;
    if (host.IsEmpty() || !host.GetItemProperties(props) || !props.exists) return std::nullopt;
    return props.modified;
}

HxUtil::CMemBlob SHA1(const HxUtil::IConstMem& bytes) {
    HxCrypt::CDigestContext digest{HxCrypt::CAlgorithmID(HxCrypt::SHA1Params())};
    digest.update(bytes);
    return digest.final();
}

std::string SHA1Hex(const HxUtil::IConstMem& bytes) {
    const HxUtil::CMemBlob hex = HxUtil::EncodeHex(SHA1(bytes));
    // The encoder counts its closing zero byte.
    return std::string(reinterpret_cast<const char*>(hex.Data()), hex.Size() ? hex.Size() - 1 : 0);
}

} // namespace QvkPrefs

namespace QvkHandler {

int64_t SystemClock() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string CacheFolder(const char* name) {
    try {
        CHxPathName folder;
        if (folder.SetToStandardFolder(0, 17, true) != 0 || folder.IsEmpty()) return {};
        folder.AppendName(name);
        if (!folder.IsFolder() && !folder.CreateFolder(0)) return {};
        const std::string path = folder.PlatformPath();
        return folder.IsFolder() ? path : std::string();
    } catch (const HxUtil::CErr&) {
        return {};
    }
}

std::string CacheFileName(const HxUtil::IConstMem& bytes, const char* extension) {
    return QvkPrefs::SHA1Hex(bytes) + extension;
}

} // namespace QvkHandler
