#include "MSStoreFile.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/SymmetricCipher.h>
#include <HxUtil/SecretBlob.h>
#include <osutil/AtomicFile.h>
#include <osutil/StopPoint.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ms {
namespace {

constexpr char kDataMagic[4] = {'M', 'S', 'T', 'D'};
constexpr char kIndexMagic[4] = {'M', 'S', 'T', 'I'};
constexpr uint32_t kSplitFormat = 1; // schemas in the index file, records in the data file
constexpr uint32_t kFormat = 2;      // everything in the data file
constexpr uint32_t kIVSize = 16;
constexpr uint32_t kDigestSize = 32;

[[noreturn]] void Throw(int32_t code) {
    throw TypedStoreException(code);
}

// A file error naming the file, what was done to it and the cause.
[[noreturn]] void ThrowIO(const char* doing, const std::string& path, int err) {
    throw TypedStoreException(TypedStoreException::kIO,
                              std::string("cannot ") + doing + " " + path + ": " + std::strerror(err));
}

// Bytes in the files' big-endian layout, in a buffer that is wiped when it moves or goes.
struct Writer {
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
    void End() const {
        if (pos_ != n_) Throw(TypedStoreException::kDamaged);
    }

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
};

const uint8_t* Bytes(std::string_view s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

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

void AppendDigest(Writer& file, const StoreKeys& keys) {
    HxUtil::CMemBlob d = Digest(keys.digest, file.v.data(), file.v.size());
    file.Raw(d.Data(), d.Size());
}

// The file's bytes; nothing when it does not exist.  Any other failure to read it, or a file
// that is not a plain file, is kIO.
std::optional<std::string> ReadIfThere(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        ThrowIO("read", path, errno);
    }
    std::string bytes;
    struct stat st;
    int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    char buf[8192];
    while (!err) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    if (close(fd) != 0 && !err) err = errno;
    if (err) ThrowIO("read", path, err);
    return bytes;
}

std::string ReadFile(const std::string& path) {
    std::optional<std::string> bytes = ReadIfThere(path);
    if (!bytes) Throw(TypedStoreException::kIO);
    return std::move(*bytes);
}

void Replace(const std::string& path, std::string_view bytes) {
    if (int err = osutil::ReplaceFile(path, bytes, 0600)) ThrowIO("write", path, err);
}

// The format a file's header names; 0 when it has not the magic.
uint32_t FormatOf(std::string_view file, const char magic[4]) {
    if (file.size() < 8 || std::memcmp(file.data(), magic, 4) != 0) return 0;
    return Reader(Bytes(file) + 4, 4).U32();
}

// Checks the magic, the digest and the format of a file; answers a reader over its body.
Reader Open(std::string_view file, const char magic[4], uint32_t format, const StoreKeys& keys) {
    if (file.size() < 8 + kDigestSize || std::memcmp(file.data(), magic, 4) != 0)
        Throw(TypedStoreException::kDamaged);
    size_t body = file.size() - kDigestSize;
    if (!SameDigest(Digest(keys.digest, file.data(), body), Bytes(file) + body))
        Throw(TypedStoreException::kBadKey);
    Reader r(Bytes(file) + 8, body - 8);
    if (FormatOf(file, magic) != format) Throw(TypedStoreException::kDamaged);
    return r;
}

// The records' plain bytes of a data file's body (IV, length, cipher text).
HxUtil::SecretBytes Decrypt(Reader& file, const StoreKeys& keys) {
    const uint8_t* iv = file.Take(kIVSize);
    uint32_t length = file.U32();
    const uint8_t* cipher = file.Take(length);
    file.End();
    HxUtil::SecretBytes key = Plain(keys.encryption);
    try {
        HxCrypt::CAlgorithmID aes(HxCrypt::AES256CBCParams(HxUtil::CConstMem(iv, kIVSize), true));
        return HxUtil::TakeSecret(HxCrypt::decryptData(
            aes, HxCrypt::CSymmetricKey(HxUtil::MemOf(key)), HxUtil::CConstMem(cipher, length)));
    } catch (...) {
        Throw(TypedStoreException::kDamaged);
    }
}

MSSchemaObj::Field ReadField(Reader& r) {
    MSSchemaObj::Field field;
    field.name = r.Str();
    field.type = static_cast<int32_t>(r.U32());
    field.indexed = r.U8() != 0;
    field.unique = r.U8() != 0;
    return field;
}

void ReadRecords(Reader& r, TableImage& table) {
    for (uint32_t n = r.U32(); n > 0; --n) {
        auto [it, fresh] = table.records.try_emplace(r.U64());
        if (!fresh) Throw(TypedStoreException::kDamaged);
        for (uint32_t f = r.U32(); f > 0; --f) {
            std::string name = r.Str();
            it->second[name] = r.Secret();
        }
    }
}

// Format 1: the schemas, the generation and the next identifier in the index file; the
// generation again, and the records, in the data file.
StoreImage DecodeSplit(std::string_view data, std::string_view index, const StoreKeys& keys) {
    StoreImage image;
    image.format = kSplitFormat;
    Reader ir = Open(index, kIndexMagic, kSplitFormat, keys);
    image.generation = ir.U64();
    image.nextId = ir.U64();
    for (uint32_t t = ir.U32(); t > 0; --t) {
        TableImage& table = image.tables[ir.Str()];
        for (uint32_t f = ir.U32(); f > 0; --f)
            table.fields.push_back(ReadField(ir));
    }
    ir.End();

    Reader dr = Open(data, kDataMagic, kSplitFormat, keys);
    HxUtil::SecretBytes body = Decrypt(dr, keys);
    Reader r(body.data(), body.size());
    if (r.U64() != image.generation) Throw(TypedStoreException::kDamaged); // files of two commits
    for (uint32_t t = r.U32(); t > 0; --t) {
        auto it = image.tables.find(r.Str());
        if (it == image.tables.end()) Throw(TypedStoreException::kDamaged);
        ReadRecords(r, it->second);
    }
    r.End();
    return image;
}

// Format 2: the generation, the next identifier, and each table with its schema and records.
StoreImage Decode(std::string_view data, const StoreKeys& keys) {
    StoreImage image;
    image.format = kFormat;
    Reader dr = Open(data, kDataMagic, kFormat, keys);
    HxUtil::SecretBytes body = Decrypt(dr, keys);
    Reader r(body.data(), body.size());
    image.generation = r.U64();
    image.nextId = r.U64();
    for (uint32_t t = r.U32(); t > 0; --t) {
        auto [it, fresh] = image.tables.try_emplace(r.Str());
        if (!fresh) Throw(TypedStoreException::kDamaged);
        for (uint32_t f = r.U32(); f > 0; --f)
            it->second.fields.push_back(ReadField(r));
        ReadRecords(r, it->second);
    }
    r.End();
    return image;
}

std::string_view IndexMark() {
    static constexpr char mark[8] = {'M', 'S', 'T', 'I', 0, 0, 0, char(kFormat)};
    return std::string_view(mark, sizeof mark);
}

bool Present(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return true;
    if (errno != ENOENT) Throw(TypedStoreException::kIO);
    return false;
}

void Unlink(const std::string& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) ThrowIO("remove", path, errno);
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
    std::string data = ReadFile(path);
    if (FormatOf(data, kDataMagic) == kSplitFormat)
        return DecodeSplit(data, ReadFile(IndexPath(path)), keys);
    return Decode(data, keys);
}

void WriteImage(const std::string& path, const StoreKeys& keys, StoreImage& image) {
    Writer body;
    body.U64(image.generation);
    body.U64(image.nextId);
    body.U32(static_cast<uint32_t>(image.tables.size()));
    for (auto& [name, table] : image.tables) {
        body.Str(name);
        body.U32(static_cast<uint32_t>(table.fields.size()));
        for (auto& f : table.fields) {
            body.Str(f.name);
            body.U32(static_cast<uint32_t>(f.type));
            body.U8(f.indexed);
            body.U8(f.unique);
        }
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
    Writer data;
    data.Raw(kDataMagic, 4);
    data.U32(kFormat);
    data.Raw(iv.Data(), iv.Size());
    data.Blob(cipher.Data(), cipher.Size());
    AppendDigest(data, keys);

    // A new store's index file is marked first: until its data file is in place there is no
    // store.  The first commit of an earlier-format store marks it after the data file; when
    // that fails the commit stands, and the next opening marks it.
    const bool created = image.format == 0;
    if (created) Replace(IndexPath(path), IndexMark());
    if (created) osutil::StepDone(osutil::kStoreCreateWrite, 2);
    Replace(path, data.v.View()); // the commit
    if (created) osutil::StepDone(osutil::kStoreCreateWrite, 3);
    if (created || image.format == kFormat ||
        osutil::ReplaceFile(IndexPath(path), IndexMark(), 0600) == 0)
        image.format = kFormat;
}

void Recover(const std::string& path, const StoreKeys& keys) {
    const std::string index = IndexPath(path);
    if (osutil::RemoveLeftovers(path) != 0 || osutil::RemoveLeftovers(index) != 0)
        Throw(TypedStoreException::kIO);

    // The format-1 writer wrote "<file>.tmp" for both files, then renamed the data file and
    // then the index file.
    const std::string dataTemp = path + ".tmp", indexTemp = index + ".tmp";
    bool renamed = false;
    if (Present(dataTemp)) { // neither was renamed
        Unlink(dataTemp);
        Unlink(indexTemp);
        renamed = true;
    } else if (std::optional<std::string> next = ReadIfThere(indexTemp)) {
        bool belongs = false; // the index of the data file now in place
        if (std::optional<std::string> data = ReadIfThere(path)) {
            try {
                DecodeSplit(*data, *next, keys);
                belongs = true;
            } catch (const TypedStoreException& e) {
                if (e.getErrorCode() == TypedStoreException::kIO) throw;
            }
        }
        if (belongs && rename(indexTemp.c_str(), index.c_str()) != 0)
            Throw(TypedStoreException::kIO);
        if (!belongs) Unlink(indexTemp);
        renamed = true;
    }
    if (renamed && osutil::SyncFolder(osutil::FolderOf(path)) != 0) Throw(TypedStoreException::kIO);

    std::optional<std::string> data = ReadIfThere(path);
    if (data && FormatOf(*data, kDataMagic) == kFormat && ReadIfThere(index) != IndexMark())
        Replace(index, IndexMark());
}

FileLock::FileLock(const std::string& path, bool exclusive)
    : lock_(path + ".lock", exclusive ? osutil::FileLock::kExclusive : osutil::FileLock::kShared) {
    if (!lock_.Held()) throw TypedStoreException(TypedStoreException::kIO, lock_.Message());
}

FileLock::~FileLock() = default;

} // namespace ms
