#include "KeyStore.h"

#include "fs/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::host::keystore {
namespace {

constexpr char kMagic[4] = {'T', 'K', 'S', '1'};

using Items = std::map<std::string, std::vector<uint8_t>>;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("key store: " + what + ": " + std::strerror(errno));
}

std::string Folder() {
    return fs::ProfileRoot() + "/KeyStore";
}

void Wipe(std::vector<uint8_t>& v) {
    if (!v.empty()) explicit_bzero(v.data(), v.size());
    v.clear();
}

void Wipe(Items& items) {
    for (auto& [name, value] : items)
        Wipe(value);
    items.clear();
}

// Holds the folder's lock file locked for its lifetime.
class Lock {
public:
    Lock() {
        if (fs::MakeFolder(Folder(), true) != 0) Fail("cannot make " + Folder());
        fd_ = open((Folder() + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) Fail("cannot open the lock file");
        if (flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            Fail("cannot lock");
        }
    }
    ~Lock() { close(fd_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    int fd_;
};

uint32_t ReadU32(const std::vector<uint8_t>& b, size_t& pos) {
    if (b.size() - pos < 4) throw std::runtime_error("key store: the file is damaged");
    uint32_t v = uint32_t(b[pos]) << 24 | uint32_t(b[pos + 1]) << 16 | uint32_t(b[pos + 2]) << 8 |
                 b[pos + 3];
    pos += 4;
    return v;
}

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<uint8_t>(v >> shift));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return bytes;
        Fail("cannot open " + path);
    }
    uint8_t buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            explicit_bzero(buf, sizeof buf);
            Wipe(bytes);
            Fail("cannot read " + path);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    explicit_bzero(buf, sizeof buf);
    close(fd);
    return bytes;
}

Items Load() {
    std::vector<uint8_t> bytes = ReadFile(StorePath());
    Items items;
    if (bytes.empty()) return items;
    try {
        if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
            throw std::runtime_error("key store: not a key store file");
        size_t pos = 4;
        while (pos < bytes.size()) {
            uint32_t n = ReadU32(bytes, pos);
            if (bytes.size() - pos < n) throw std::runtime_error("key store: the file is damaged");
            std::string name(bytes.begin() + pos, bytes.begin() + pos + n);
            pos += n;
            uint32_t m = ReadU32(bytes, pos);
            if (bytes.size() - pos < m) throw std::runtime_error("key store: the file is damaged");
            items[name].assign(bytes.begin() + pos, bytes.begin() + pos + m);
            pos += m;
        }
    } catch (...) {
        Wipe(bytes);
        Wipe(items);
        throw;
    }
    Wipe(bytes);
    return items;
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write the key store");
        done += static_cast<size_t>(n);
    }
}

void Save(const Items& items) {
    std::vector<uint8_t> bytes(kMagic, kMagic + 4);
    for (auto& [name, value] : items) {
        PutU32(bytes, static_cast<uint32_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        PutU32(bytes, static_cast<uint32_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    std::string tmp = StorePath() + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Wipe(bytes);
        Fail("cannot create " + tmp);
    }
    try {
        WriteAll(fd, bytes);
        if (fsync(fd) != 0) Fail("cannot flush " + tmp);
    } catch (...) {
        close(fd);
        unlink(tmp.c_str());
        Wipe(bytes);
        throw;
    }
    close(fd);
    Wipe(bytes);
    if (rename(tmp.c_str(), StorePath().c_str()) != 0) {
        unlink(tmp.c_str());
        Fail("cannot replace " + StorePath());
    }
}

// Runs change over the loaded items and saves them when it answers true.
template <class Change> bool Update(Change&& change) {
    Lock lock;
    Items items = Load();
    bool changed = false;
    try {
        changed = change(items);
        if (changed) Save(items);
    } catch (...) {
        Wipe(items);
        throw;
    }
    Wipe(items);
    return changed;
}

} // namespace

std::string StorePath() {
    return Folder() + "/items";
}

bool Add(const std::string& name, const std::vector<uint8_t>& value) {
    return Update([&](Items& items) { return items.emplace(name, value).second; });
}

std::optional<std::vector<uint8_t>> Find(const std::string& name) {
    std::optional<std::vector<uint8_t>> found;
    Update([&](Items& items) {
        if (auto it = items.find(name); it != items.end()) found = it->second;
        return false;
    });
    return found;
}

bool Remove(const std::string& name) {
    return Update([&](Items& items) {
        auto it = items.find(name);
        if (it == items.end()) return false;
        Wipe(it->second);
        items.erase(it);
        return true;
    });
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
