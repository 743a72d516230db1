#include "StandardSecurity.h"

#include "CryptCoders.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace tarv::pdf {
namespace {

constexpr unsigned char kPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41,
                                    0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
                                    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80,
                                    0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::string Digest(const EVP_MD* md, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), out, &n, md, nullptr) != 1)
        throw std::runtime_error("digest");
    return std::string(reinterpret_cast<char*>(out), n);
}

std::string Md5(std::string_view data) {
    return Digest(EVP_md5(), data);
}

std::string Padded(std::string_view password) {
    std::string p(password.substr(0, 32));
    p.append(reinterpret_cast<const char*>(kPad), 32 - p.size());
    return p;
}

std::string Random(size_t n) {
    std::string bytes(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("random");
    return bytes;
}

std::string LittleEndian(int32_t p) {
    const auto u = static_cast<uint32_t>(p);
    return std::string{char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF),
                       char((u >> 24) & 0xFF)};
}

// AES-256 without padding: CBC with a zero IV, or ECB.
std::string Aes256(std::string_view key, std::string_view data, bool encrypt, bool ecb,
                   std::string_view iv = {}) {
    const EVP_CIPHER* cipher = ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
    if (key.size() == 16) cipher = EVP_aes_128_cbc();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    unsigned char zero[16] = {};
    const unsigned char* ivp =
        iv.empty() ? zero : reinterpret_cast<const unsigned char*>(iv.data());
    std::string out(data.size() + 32, '\0');
    int n = 0, m = 0;
    bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr,
                                reinterpret_cast<const unsigned char*>(key.data()),
                                ecb ? nullptr : ivp, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
              EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                               reinterpret_cast<const unsigned char*>(data.data()),
                               static_cast<int>(data.size())) == 1 &&
              EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &m) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) throw std::runtime_error("aes");
    out.resize(size_t(n + m));
    return out;
}

// Revision 6's password hash over password, salt and (for the owner) the /U value.
std::string Hash6(std::string_view password, std::string_view salt, std::string_view udata) {
    std::string k = Digest(EVP_sha256(), std::string(password) + std::string(salt) +
                                             std::string(udata));
    for (int round = 0;; ++round) {
        std::string k1;
        const std::string unit = std::string(password) + k + std::string(udata);
        for (int i = 0; i < 64; ++i)
            k1 += unit;
        std::string e = Aes256(k.substr(0, 16), k1, true, false, k.substr(16, 16));
        int sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += static_cast<unsigned char>(e[i]);
        const EVP_MD* md = sum % 3 == 0 ? EVP_sha256() : sum % 3 == 1 ? EVP_sha384() : EVP_sha512();
        k = Digest(md, e);
        if (round >= 63 && static_cast<unsigned char>(e.back()) <= round - 31) break;
    }
    return k.substr(0, 32);
}

// Revisions 2 to 4.
std::string OwnerKey(std::string_view owner, int revision, size_t keyLength) {
    std::string h = Md5(Padded(owner));
    if (revision >= 3)
        for (int i = 0; i < 50; ++i)
            h = Md5(h.substr(0, keyLength));
    return h.substr(0, keyLength);
}

std::string OwnerValue(std::string_view owner, std::string_view user, int revision,
                       size_t keyLength) {
    const std::string key = OwnerKey(owner, revision, keyLength);
    std::string o = Rc4(key, Padded(user));
    if (revision >= 3)
        for (int i = 1; i <= 19; ++i) {
            std::string k = key;
            for (char& c : k)
                c = static_cast<char>(c ^ i);
            o = Rc4(k, o);
        }
    return o;
}

osutil::SecretBytes FileKey4(std::string_view user, std::string_view o, int32_t p,
                             std::string_view id0, int revision, size_t keyLength,
                             bool encryptMetadata) {
    std::string in = Padded(user) + std::string(o) + LittleEndian(p) + std::string(id0);
    if (revision >= 4 && !encryptMetadata) in += std::string(4, '\xFF');
    std::string h = Md5(in);
    if (revision >= 3)
        for (int i = 0; i < 50; ++i)
            h = Md5(h.substr(0, keyLength));
    osutil::SecretBytes key(std::string_view(h).substr(0, keyLength));
    std::fill(h.begin(), h.end(), '\0');
    return key;
}

std::string UserValue(const osutil::SecretBytes& key, std::string_view id0, int revision) {
    if (revision == 2) return Rc4(key.View(), Padded(""));
    std::string u = Rc4(key.View(), Md5(std::string(reinterpret_cast<const char*>(kPad), 32) +
                                        std::string(id0)));
    for (int i = 1; i <= 19; ++i) {
        std::string k(key.View());
        for (char& c : k)
            c = static_cast<char>(c ^ i);
        u = Rc4(k, u);
    }
    return u + std::string(16, '\0');
}

Object Str(const std::string& bytes) {
    return Object::String(bytes, true);
}

Object CryptFilters(const char* method, int length) {
    Object std = Object::Dict();
    std.node->Put("Type", Object::Name("CryptFilter"));
    std.node->Put("CFM", Object::Name(method));
    std.node->Put("AuthEvent", Object::Name("DocOpen"));
    std.node->Put("Length", Object::Int(length));
    Object cf = Object::Dict();
    cf.node->Put("StdCF", std);
    return cf;
}

const Object* Entry(const Object& dict, const char* key) {
    return DictFind(dict, key);
}

std::string StringEntry(const Object& dict, const char* key) {
    const Object* o = Entry(dict, key);
    return o && o->kind == Kind::String ? o->node->bytes : std::string();
}

int64_t IntEntry(const Object& dict, const char* key, int64_t def) {
    const Object* o = Entry(dict, key);
    return o && o->kind == Kind::Int ? o->i : def;
}

} // namespace

std::string PasswordBytes(std::string_view utf8, int revision) {
    if (revision >= 5) return std::string(utf8.substr(0, 127));
    std::string latin;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            latin += char(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            latin += cp < 0x100 ? char(cp) : '?';
            ++i;
        } else {
            latin += '?';
        }
    }
    return latin.substr(0, 32);
}

StandardWritten MakeStandardSecurity(const StandardSettings& s, std::string_view id0) {
    StandardWritten w;
    w.dict = Object::Dict();
    Node& d = *w.dict.node;
    const std::string& owner = s.ownerPassword.empty() ? s.userPassword : s.ownerPassword;
    d.Put("Filter", Object::Name("Standard"));
    d.Put("P", Object::Int(s.permissions));
    if (s.revision >= 5) {
        d.Put("V", Object::Int(5));
        d.Put("R", Object::Int(6));
        d.Put("Length", Object::Int(256));
        w.fileKey = osutil::SecretBytes(Random(32));
        const std::string uv = Random(8), uk = Random(8), ov = Random(8), ok = Random(8);
        const std::string u = Hash6(s.userPassword, uv, "") + uv + uk;
        const std::string ue = Aes256(Hash6(s.userPassword, uk, ""), w.fileKey.View(), true, false);
        const std::string o = Hash6(owner, ov, u) + ov + ok;
        const std::string oe = Aes256(Hash6(owner, ok, u), w.fileKey.View(), true, false);
        std::string perms = LittleEndian(s.permissions) + std::string(4, '\xFF') +
                            (s.encryptMetadata ? "T" : "F") + "adb" + Random(4);
        d.Put("U", Str(u));
        d.Put("UE", Str(ue));
        d.Put("O", Str(o));
        d.Put("OE", Str(oe));
        d.Put("Perms", Str(Aes256(w.fileKey.View(), perms, true, true)));
        d.Put("CF", CryptFilters("AESV3", 32));
    } else {
        const size_t keyLength = s.revision == 2 ? 5 : 16;
        d.Put("V", Object::Int(s.revision == 2 ? 1 : s.revision == 3 ? 2 : 4));
        d.Put("R", Object::Int(s.revision));
        d.Put("Length", Object::Int(int64_t(keyLength) * 8));
        const std::string o = OwnerValue(owner, s.userPassword, s.revision, keyLength);
        w.fileKey = FileKey4(s.userPassword, o, s.permissions, id0, s.revision, keyLength,
                             s.encryptMetadata || s.revision < 4);
        d.Put("O", Str(o));
        d.Put("U", Str(UserValue(w.fileKey, id0, s.revision)));
        if (s.revision == 4) d.Put("CF", CryptFilters(s.aes ? "AESV2" : "V2", 16));
    }
    if (s.revision >= 4) {
        const char* filter = s.attachmentsOnly ? "Identity" : "StdCF";
        d.Put("StmF", Object::Name(filter));
        d.Put("StrF", Object::Name(filter));
        if (s.attachmentsOnly) d.Put("EFF", Object::Name("StdCF"));
        if (!s.encryptMetadata) d.Put("EncryptMetadata", Object::Bool(false));
    }
    return w;
}

osutil::SecretBytes StandardFileKey(const Object& dict, std::string_view id0,
                                    std::string_view password, bool* isOwner) {
    const int revision = static_cast<int>(IntEntry(dict, "R", 0));
    const std::string o = StringEntry(dict, "O"), u = StringEntry(dict, "U");
    if (isOwner) *isOwner = false;
    if (revision >= 5) {
        if (o.size() < 48 || u.size() < 48) return {};
        const std::string pw(password.substr(0, 127));
        auto hash = [&](std::string_view salt, std::string_view udata) {
            if (revision == 5)
                return Digest(EVP_sha256(), pw + std::string(salt) + std::string(udata));
            return Hash6(pw, salt, udata);
        };
        const std::string u48 = u.substr(0, 48);
        if (hash(o.substr(32, 8), u48) == o.substr(0, 32)) {
            if (isOwner) *isOwner = true;
            const std::string oe = StringEntry(dict, "OE");
            if (oe.size() < 32) return {};
            return osutil::SecretBytes(
                Aes256(hash(o.substr(40, 8), u48), oe.substr(0, 32), false, false));
        }
        if (hash(u.substr(32, 8), "") == u.substr(0, 32)) {
            const std::string ue = StringEntry(dict, "UE");
            if (ue.size() < 32) return {};
            return osutil::SecretBytes(
                Aes256(hash(u.substr(40, 8), ""), ue.substr(0, 32), false, false));
        }
        return {};
    }
    if (revision < 2 || o.size() < 32 || u.size() < 32) return {};
    const size_t keyLength =
        revision == 2 ? 5 : static_cast<size_t>(IntEntry(dict, "Length", 40) / 8);
    if (keyLength < 5 || keyLength > 16) return {};
    const auto p = static_cast<int32_t>(IntEntry(dict, "P", 0));
    const Object* em = DictFind(dict, "EncryptMetadata");
    const bool encryptMetadata = !(em && em->kind == Kind::Bool && !em->b);
    auto userKey = [&](std::string_view pw) -> osutil::SecretBytes {
        osutil::SecretBytes key =
            FileKey4(pw, o.substr(0, 32), p, id0, revision, keyLength, encryptMetadata);
        const std::string check = UserValue(key, id0, revision);
        const size_t n = revision == 2 ? 32 : 16;
        if (check.substr(0, n) == u.substr(0, n)) return key;
        return {};
    };
    if (osutil::SecretBytes key = userKey(password); !key.empty()) return key;
    // The owner password gives back the padded user password.
    const std::string ownerKey = OwnerKey(password, revision, keyLength);
    std::string user = o.substr(0, 32);
    if (revision == 2) {
        user = Rc4(ownerKey, user);
    } else {
        for (int i = 19; i >= 0; --i) {
            std::string k = ownerKey;
            for (char& c : k)
                c = static_cast<char>(c ^ i);
            user = Rc4(k, user);
        }
    }
    osutil::SecretBytes key = userKey(user);
    if (!key.empty() && isOwner) *isOwner = true;
    return key;
}

} // namespace tarv::pdf
