#include "MSStoreFile.h"

#include <HxCrypt/AlgorithmID.h>
#include <HxCrypt/AlgorithmIDParams.h>
#include <HxCrypt/DigestContext.h>
#include <HxCrypt/SymmetricCipher.h>
#include <HxUtil/SecretBlob.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ms {
namespace {

constexpr char kDataMagic[4] = {'M', 'S', 'T', 'D'};
constexpr char kIndexMagic[4] = {'M', 'S', 'T', 'I'};
constexpr uint32_t kVersion = 1;
constexpr uint32_t kIVSize = 16;
constexpr uint32_t kDigestSize = 32;

[[noreturn]] void Throw(int32_t code) {
    throw TypedStoreException(code);
}

// Bytes in the files' big-endian layout, in a buffer that is wiped when it moves or goes.
struct Bytes {
    HxUtil::SecretBytes v;
    void U8(uint8_t b) { v.push_back(b); }
    void U32(uint32_t x) {
        for (int s = 24; s >= 0; s -= 8)
            v.push_back(static_cast<uint8_t>(x >> s));
    }
    void U64(uint64_t x) {
        U32(static_cast<uint32_t>(x >> 32));
        U32(static_cast<uint32_t>(x));
    }
    void Raw(const void* p, size_t n) { v.Append(p, n); }
    void Blob(const void* p, size_t n) {
        U32(static_cast<uint32_t>(n));
        Raw(p, n);
    }
    void Str(const std::string& s) { Blob(s.data(), s.size()); }
};

// Bounds-checked reading; anything short is a damaged store.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    const uint8_t* Take(size_t k) {
        if (n_ - pos_ < k) Throw(TypedStoreException::kDamaged);
        const uint8_t* r = p_ + pos_;
        pos_ += k;
        return r;
    }
    uint8_t U8() { return *Take(1); }
    uint32_t U32() {
        const uint8_t* b = Take(4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    uint64_t U64() {
        uint64_t hi = U32();
        return hi << 32 | U32();
    }
    std::string Str() {
        uint32_t k = U32();
        const uint8_t* b = Take(k);
        return std::string(reinterpret_cast<const char*>(b), k);
    }
    HxCrypt::CSecData Secret() {
        uint32_t k = U32();
        return HxCrypt::CSecData(Take(k), k);
    }
    bool AtEnd() const { return pos_ == n_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

HxUtil::CMemBlob Digest(const HxCrypt::CSecData& key, const void* bytes, size_t n) {
    HxUtil::SecretBytes k = Plain(key);
    HxCrypt::CHMACContext hmac(HxCrypt::CAlgorithmID(HxCrypt::SHA256Params()), HxUtil::MemOf(k));
    hmac.update(HxUtil::CConstMem(bytes, static_cast<uint32_t>(n)));
    return hmac.final();
}

bool SameDigest(const HxUtil::CMemBlob& a, const uint8_t* b) {
    if (a.Size() != kDigestSize) return false;
    uint8_t diff = 0;
    for (uint32_t i = 0; i < kDigestSize; ++i)
        diff |= a.Data()[i] ^ b[i];
    return diff == 0;
}

// The file's bytes; a missing file is an empty one.
void ReadFile(const std::string& path, Bytes& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Throw(errno == ENOENT ? TypedStoreException::kDamaged : TypedStoreException::kIO);
    uint8_t buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            Throw(TypedStoreException::kIO);
        }
        if (n == 0) break;
        out.Raw(buf, static_cast<size_t>(n));
    }
    close(fd);
}

// Checks the magic, version and digest of a file; answers a reader over its body.
Reader Open(const Bytes& file, const char magic[4], const StoreKeys& keys) {
    const auto& v = file.v;
    if (v.size() < 8 + kDigestSize || std::memcmp(v.data(), magic, 4) != 0)
        Throw(TypedStoreException::kDamaged);
    size_t body = v.size() - kDigestSize;
    if (!SameDigest(Digest(keys.digest, v.data(), body), v.data() + body))
        Throw(TypedStoreException::kBadKey);
    Reader r(v.data() + 4, body - 4);
    if (r.U32() != kVersion) Throw(TypedStoreException::kDamaged);
    return r;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Throw(TypedStoreException::kIO);
    size_t done = 0;
    while (done < bytes.v.size()) {
        ssize_t n = write(fd, bytes.v.data() + done, bytes.v.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            unlink(path.c_str());
            Throw(TypedStoreException::kIO);
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0) {
        close(fd);
        unlink(path.c_str());
        Throw(TypedStoreException::kIO);
    }
    close(fd);
}

void AppendDigest(Bytes& file, const StoreKeys& keys) {
    HxUtil::CMemBlob d = Digest(keys.digest, file.v.data(), file.v.size());
    file.Raw(d.Data(), d.Size());
}

} // namespace

HxUtil::SecretBytes Plain(const HxCrypt::CSecData& secret) {
    return HxUtil::TakeSecret(secret.getData());
}

StoreKeys DeriveKeys(const HxUtil::IConstMem& keyItem) {
    auto derive = [&](const char* label) {
        HxCrypt::CHMACContext hmac(HxCrypt::CAlgorithmID(HxCrypt::SHA256Params()), keyItem);
        hmac.update(HxUtil::CConstMem(label, static_cast<uint32_t>(std::strlen(label))));
        HxUtil::SecretBytes k = HxUtil::TakeSecret(hmac.final());
        return HxCrypt::CSecData(k.data(), static_cast<uint32_t>(k.size()));
    };
    return StoreKeys{derive("MSTypedStore encryption"), derive("MSTypedStore digest")};
}

std::string IndexPath(const std::string& path) {
    return path + "i";
}
std::string KeyItemName(const std::string& path) {
    return path + "k";
}

FileStamp StampOf(const std::string& path) {
    FileStamp s;
    const std::string files[2] = {path, IndexPath(path)};
    for (int i = 0; i < 2; ++i) {
        struct stat st;
        if (stat(files[i].c_str(), &st) != 0) continue;
        s.device[i] = st.st_dev;
        s.inode[i] = st.st_ino;
        s.size[i] = st.st_size;
        s.modified[i] = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return s;
}

StoreImage ReadImage(const std::string& path, const StoreKeys& keys) {
    StoreImage image;
    Bytes index;
    ReadFile(IndexPath(path), index);
    Reader ir = Open(index, kIndexMagic, keys);
    image.generation = ir.U64();
    image.nextId = ir.U64();
    for (uint32_t t = ir.U32(); t > 0; --t) {
        TableImage& table = image.tables[ir.Str()];
        for (uint32_t f = ir.U32(); f > 0; --f) {
            MSSchemaObj::Field field;
            field.name = ir.Str();
            field.type = static_cast<int32_t>(ir.U32());
            field.indexed = ir.U8() != 0;
            field.unique = ir.U8() != 0;
            table.fields.push_back(field);
        }
    }
    if (!ir.AtEnd()) Throw(TypedStoreException::kDamaged);

    Bytes data;
    ReadFile(path, data);
    Reader dr = Open(data, kDataMagic, keys);
    const uint8_t* iv = dr.Take(kIVSize);
    uint32_t length = dr.U32();
    const uint8_t* cipher = dr.Take(length);
    if (!dr.AtEnd()) Throw(TypedStoreException::kDamaged);
    HxUtil::SecretBytes key = Plain(keys.encryption);
    HxUtil::SecretBytes body;
    try {
        HxCrypt::CAlgorithmID aes(HxCrypt::AES256CBCParams(HxUtil::CConstMem(iv, kIVSize), true));
        body = HxUtil::TakeSecret(HxCrypt::decryptData(
            aes, HxCrypt::CSymmetricKey(HxUtil::MemOf(key)), HxUtil::CConstMem(cipher, length)));
    } catch (...) {
        Throw(TypedStoreException::kDamaged);
    }
    Reader r(body.data(), body.size());
    if (r.U64() != image.generation) Throw(TypedStoreException::kDamaged); // files of two commits
    for (uint32_t t = r.U32(); t > 0; --t) {
        auto it = image.tables.find(r.Str());
        if (it == image.tables.end()) Throw(TypedStoreException::kDamaged);
        for (uint32_t n = r.U32(); n > 0; --n) {
            Fields& fields = it->second.records[r.U64()];
            for (uint32_t f = r.U32(); f > 0; --f) {
                std::string name = r.Str();
                fields[name] = r.Secret();
            }
        }
    }
    if (!r.AtEnd()) Throw(TypedStoreException::kDamaged);
    return image;
}

void WriteImage(const std::string& path, const StoreKeys& keys, const StoreImage& image) {
    Bytes index;
    index.Raw(kIndexMagic, 4);
    index.U32(kVersion);
    index.U64(image.generation);
    index.U64(image.nextId);
    index.U32(static_cast<uint32_t>(image.tables.size()));
    for (auto& [name, table] : image.tables) {
        index.Str(name);
        index.U32(static_cast<uint32_t>(table.fields.size()));
        for (auto& f : table.fields) {
            index.Str(f.name);
            index.U32(static_cast<uint32_t>(f.type));
            index.U8(f.indexed);
            index.U8(f.unique);
        }
    }
    AppendDigest(index, keys);

    Bytes body;
    body.U64(image.generation);
    body.U32(static_cast<uint32_t>(image.tables.size()));
    for (auto& [name, table] : image.tables) {
        body.Str(name);
        body.U32(static_cast<uint32_t>(table.records.size()));
        for (auto& [id, fields] : table.records) {
            body.U64(id);
            body.U32(static_cast<uint32_t>(fields.size()));
            for (auto& [field, value] : fields) {
                body.Str(field);
                HxUtil::SecretBytes plain = Plain(value);
                body.Blob(plain.data(), plain.size());
            }
        }
    }
    HxUtil::SecretBytes key = Plain(keys.encryption);
    HxCrypt::AES256CBCParams params; // a fresh random IV
    HxUtil::CMemBlob iv = params.iv();
    HxUtil::CMemBlob cipher;
    try {
        cipher =
            HxCrypt::encryptData(HxCrypt::CAlgorithmID(params),
                                 HxCrypt::CSymmetricKey(HxUtil::MemOf(key)), HxUtil::MemOf(body.v));
    } catch (...) {
        Throw(TypedStoreException::kIO);
    }
    Bytes data;
    data.Raw(kDataMagic, 4);
    data.U32(kVersion);
    data.Raw(iv.Data(), iv.Size());
    data.Blob(cipher.Data(), cipher.Size());
    AppendDigest(data, keys);

    const std::string dataTmp = path + ".tmp", indexTmp = IndexPath(path) + ".tmp";
    WriteFile(dataTmp, data);
    try {
        WriteFile(indexTmp, index);
    } catch (...) {
        unlink(dataTmp.c_str());
        throw;
    }
    if (rename(dataTmp.c_str(), path.c_str()) != 0 ||
        rename(indexTmp.c_str(), IndexPath(path).c_str()) != 0) {
        unlink(dataTmp.c_str());
        unlink(indexTmp.c_str());
        Throw(TypedStoreException::kIO);
    }
}

FileLock::FileLock(const std::string& path, bool exclusive) {
    fd_ = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) Throw(TypedStoreException::kIO);
    while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno == EINTR) continue;
        close(fd_);
        Throw(TypedStoreException::kIO);
    }
}

FileLock::~FileLock() {
    close(fd_);
}

} // namespace ms
