#include "KeyStore.h"

#include "fs/FileSystem.h"

#include <osutil/AtomicFile.h>
#include <osutil/FileLock.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::host::keystore {
namespace {

constexpr char kMagic[4] = {'T', 'K', 'S', '1'};

using osutil::SecretBytes;
using Items = std::map<std::string, SecretBytes>;

[[noreturn]] void Fail(const std::string& what, int err) {
    throw std::runtime_error("key store: " + what + ": " + std::strerror(err));
}

[[noreturn]] void Damaged() {
    throw std::runtime_error("key store: " + StorePath() + ": the file is damaged");
}

std::string Folder() {
    return fs::ProfileRoot() + "/KeyStore";
}

// Holds the folder's lock file locked for its lifetime.
class Lock {
public:
    Lock() {
        if (int32_t rc = fs::MakeFolder(Folder(), true))
            throw std::runtime_error("key store: cannot make " + Folder() + " (file error " +
                                     std::to_string(rc) + ")");
        lock_.emplace(Folder() + "/lock");
        if (!lock_->Held()) throw std::runtime_error("key store: " + lock_->Message());
    }

private:
    std::optional<osutil::FileLock> lock_;
};

uint32_t ReadU32(const SecretBytes& b, size_t& pos) {
    if (b.size() - pos < 4) Damaged();
    uint32_t v = uint32_t(b[pos]) << 24 | uint32_t(b[pos + 1]) << 16 | uint32_t(b[pos + 2]) << 8 |
                 b[pos + 3];
    pos += 4;
    return v;
}

void PutU32(SecretBytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}

// The file's bytes, read straight into a wiped buffer of the file's size; empty when there
// is no file yet.
SecretBytes ReadStore(const std::string& path) {
    SecretBytes bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return bytes;
        Fail("cannot open " + path, errno);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        Fail("cannot read " + path, err);
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            Fail("cannot read " + path, err);
        }
        if (n == 0) break; // shorter than it was: what is there is judged
        done += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(done);
    return bytes;
}

Items Load() {
    SecretBytes bytes = ReadStore(StorePath());
    Items items;
    if (bytes.empty()) return items;
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        throw std::runtime_error("key store: " + StorePath() + ": not a key store file");
    size_t pos = 4;
    while (pos < bytes.size()) {
        uint32_t n = ReadU32(bytes, pos);
        if (bytes.size() - pos < n) Damaged();
        std::string name(bytes.View().substr(pos, n));
        pos += n;
        uint32_t m = ReadU32(bytes, pos);
        if (bytes.size() - pos < m) Damaged();
        items[name].Assign(bytes.data() + pos, m);
        pos += m;
    }
    return items;
}

void Save(const Items& items) {
    size_t size = sizeof kMagic;
    for (auto& [name, value] : items)
        size += 8 + name.size() + value.size();
    SecretBytes bytes;
    bytes.reserve(size); // one buffer: nothing is left behind by growth
    bytes.Append(kMagic, sizeof kMagic);
    for (auto& [name, value] : items) {
        PutU32(bytes, static_cast<uint32_t>(name.size()));
        bytes.Append(name);
        PutU32(bytes, static_cast<uint32_t>(value.size()));
        bytes.Append(value.data(), value.size());
    }
    // Every writer holds the lock: what a killed one left beside the file can go.  A leftover
    // that stays does no harm, so that failure does not stop the save.
    osutil::RemoveLeftovers(StorePath());
    const char* step = nullptr;
    if (int err = osutil::ReplaceFile(StorePath(), bytes.View(), 0600, &step))
        Fail("cannot replace " + StorePath() + " (" + step + ")", err);
}

// Runs change over the loaded items and saves them when it answers true.
template <class Change> bool Update(Change&& change) {
    Lock lock;
    Items items = Load();
    bool changed = change(items);
    if (changed) Save(items);
    return changed;
}

} // namespace

std::string StorePath() {
    return Folder() + "/items";
}

bool Add(const std::string& name, const SecretBytes& value) {
    return Update([&](Items& items) { return items.emplace(name, value).second; });
}

std::optional<SecretBytes> Find(const std::string& name) {
    std::optional<SecretBytes> found;
    Update([&](Items& items) {
        if (auto it = items.find(name); it != items.end()) found = it->second;
        return false;
    });
    return found;
}

bool Remove(const std::string& name) {
    return Update([&](Items& items) { return items.erase(name) > 0; });
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    Update([&](Items& items) {
        for (auto& [name, value] : items)
            names.push_back(name);
        return false;
    });
    return names;
}

} // namespace tarv::host::keystore
