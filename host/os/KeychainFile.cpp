/*
 * Translates between PKCS#12 bytes and the certificates and keys of a KeychainFile, using OpenSSL.
 * Reading works with or without a password: without one, only the unencrypted parts are listed and
 * the keys stay closed; with one, the MAC is checked and every key must open. Writing puts
 * certificates in the clear and encrypts each key, so a file written here shows its certificates
 * while it is locked. Importing an identity goes through the same reader and then gives the key
 * and its certificate a common id. The public functions clear OpenSSL's error queue when they
 * return.
 */
#include "KeychainFile.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <climits>

namespace tarv::host::keychain {
namespace {

// Used for the encryption of the keys and for the MAC. It must not exceed kMaxIterations, or
// ReadKeychainFile would refuse the files written here.
constexpr int kIterations = 2048;

// The stacks are freed together with their elements, so an element taken from one with a get0 or
// value call must not be freed or outlive it.
struct Free {
    void operator()(PKCS12* p) const { PKCS12_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(PKCS8_PRIV_KEY_INFO* p) const { PKCS8_PRIV_KEY_INFO_free(p); }
    void operator()(STACK_OF(PKCS7) * p) const { sk_PKCS7_pop_free(p, PKCS7_free); }
    void operator()(STACK_OF(PKCS12_SAFEBAG) * p) const {
        sk_PKCS12_SAFEBAG_pop_free(p, PKCS12_SAFEBAG_free);
    }
    void operator()(PKCS12_SAFEBAG* p) const { PKCS12_SAFEBAG_free(p); }
};
template <class T> using Ptr = std::unique_ptr<T, Free>;

// What OpenSSL leaves on its error queue is not for the next user of the library.
struct ClearErrors {
    ~ClearErrors() { ERR_clear_error(); }
};
using Bags = Ptr<STACK_OF(PKCS12_SAFEBAG)>;

// The library context that opens encrypted parts: the default algorithms and the legacy ones
// (RC2, with which older tools encrypt certificates), kept apart from the process's context.
OSSL_LIB_CTX* OpeningContext() {
    static OSSL_LIB_CTX* ctx = [] {
        // Loading any provider by name turns off OpenSSL's automatic loading of the default one,
        // so both are named. The context is made once and kept until the process ends.
        OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
        if (c) {
            OSSL_PROVIDER_load(c, "default");
            OSSL_PROVIDER_load(c, "legacy");
        }
        return c;
    }();
    return ctx;
}

// The password in the form OpenSSL takes. It points into the SecretBytes, which must outlive it,
// and the length goes with the text because no terminating zero is promised.
struct Pass {
    explicit Pass(const osutil::SecretBytes& p)
        : text(p.empty() ? "" : reinterpret_cast<const char*>(p.data())),
          length(static_cast<int>(p.size())) {}
    const char* text;
    int length;
};

// The DER that an OpenSSL encoder writes of the object; empty when it fails.
template <class T, class Encode> std::string DerOf(const T* object, Encode encode) {
    unsigned char* p = nullptr;
    // Given a null pointer, the encoder allocates the buffer itself; it is copied and then freed
    // with OpenSSL's own function.
    int n = encode(object, &p);
    if (n <= 0) return {};
    std::string der(reinterpret_cast<char*>(p), static_cast<size_t>(n));
    OPENSSL_free(p);
    return der;
}

Ptr<X509> ParseCert(std::string_view der) {
    auto* p = reinterpret_cast<const unsigned char*>(der.data());
    if (der.size() > LONG_MAX) return nullptr;
    Ptr<X509> x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    // The decoder stops at the end of the certificate and moves p there; bytes after it make the
    // input invalid.
    if (x && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) x.reset();
    return x;
}

// The id that ties a key to its certificate, as raw bytes; empty when the bag has none or it is
// not an octet string.
std::string KeyIdOf(const PKCS12_SAFEBAG* bag) {
    const ASN1_TYPE* t = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
    if (!t || t->type != V_ASN1_OCTET_STRING || !t->value.octet_string) return {};
    const ASN1_OCTET_STRING* s = t->value.octet_string;
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                       static_cast<size_t>(ASN1_STRING_length(s)));
}

bool VerifyMac(PKCS12* p12, const osutil::SecretBytes& password) {
    Pass pass(password);
    if (PKCS12_verify_mac(p12, pass.text, pass.length)) return true;
    // An empty password is written either way.
    return password.empty() && PKCS12_verify_mac(p12, nullptr, 0);
}

PKey OpenKey(const PKCS12_SAFEBAG* bag, const osutil::SecretBytes& password) {
    Ptr<PKCS8_PRIV_KEY_INFO> opened;
    const PKCS8_PRIV_KEY_INFO* p8 = nullptr;
    // A plain key belongs to the bag and is only borrowed. A shrouded one is decrypted into a new
    // object, which opened holds until the key has been made from it.
    if (PKCS12_SAFEBAG_get_nid(bag) == NID_keyBag) {
        p8 = PKCS12_SAFEBAG_get0_p8inf(bag);
    } else {
        Pass pass(password);
        opened.reset(
            PKCS12_decrypt_skey_ex(bag, pass.text, pass.length, OpeningContext(), nullptr));
        p8 = opened.get();
    }
    if (!p8) return nullptr;
    EVP_PKEY* key = EVP_PKCS82PKEY(p8);
    return key ? PKey(key, EVP_PKEY_free) : nullptr;
}

// Adds the certificates and keys of one safe to out, in file order. The encrypted flag tells
// whether the safe around them was encrypted, not the key bag itself.
OSStatus ReadBags(const STACK_OF(PKCS12_SAFEBAG) * bags, bool encrypted,
                  const osutil::SecretBytes* password, KeychainFile& out, int depth = 0) {
    // Safes can be nested without limit in the format. The outer one is depth 0, so four levels
    // inside it are read and a fifth ends the recursion with an error.
    if (depth > 4) return kTarvKcErrDecode;
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_certBag: {
            if (PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate) break;
            Ptr<X509> x(PKCS12_SAFEBAG_get1_cert(bag));
            std::string der = x ? DerOf(x.get(), i2d_X509) : std::string();
            if (der.empty()) return kTarvKcErrDecode;
            auto item = std::make_shared<CertItem>();
            item->usage = UsageOf(der);
            item->der = std::move(der);
            item->keyId = KeyIdOf(bag);
            item->encrypted = encrypted;
            out.certs.push_back(std::move(item));
            break;
        }
        case NID_keyBag:
        case NID_pkcs8ShroudedKeyBag: {
            auto item = std::make_shared<KeyItem>();
            item->keyId = KeyIdOf(bag);
            item->bag = DerOf(bag, i2d_PKCS12_SAFEBAG);
            item->encrypted = encrypted;
            // Without a password the key is still listed, with its id and its encoded bag but no
            // usable key. With one, a single key that does not open fails the whole file.
            if (password) {
                item->key = OpenKey(bag, *password);
                if (!item->key) return kTarvKcErrAuthFailed;
            }
            out.keys.push_back(std::move(item));
            break;
        }
        case NID_safeContentsBag:
            if (OSStatus st =
                    ReadBags(PKCS12_SAFEBAG_get0_safes(bag), encrypted, password, out, depth + 1))
                return st;
            break;
        default:
            break; // CRLs, secrets: not part of a keychain's identities
        }
    }
    return 0;
}

STACK_OF(PKCS12_SAFEBAG) * OpenSafe(PKCS7* p7, const osutil::SecretBytes& password) {
    if (!p7->d.encrypted || !p7->d.encrypted->enc_data) return nullptr;
    PKCS7_ENC_CONTENT* content = p7->d.encrypted->enc_data;
    if (!content->algorithm || !content->enc_data) return nullptr;
    Pass pass(password);
    // The 1 asks OpenSSL to wipe the decrypted buffer once it has been decoded.
    return static_cast<STACK_OF(PKCS12_SAFEBAG)*>(
        PKCS12_item_decrypt_d2i_ex(content->algorithm, ASN1_ITEM_rptr(PKCS12_SAFEBAGS), pass.text,
                                   pass.length, content->enc_data, 1, OpeningContext(), nullptr));
}

} // namespace

// When the certificate has no keyUsage, all bits are set and both uses are allowed. One with only
// key encipherment gives decrypt alone, and one that cannot be parsed gives 0.
uint32_t UsageOf(std::string_view certificate) {
    ClearErrors clear;
    Ptr<X509> x = ParseCert(certificate);
    if (!x) return 0;
    const uint32_t ku = X509_get_key_usage(x.get()); // UINT32_MAX: no keyUsage
    uint32_t usage = 0;
    if (ku & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) usage |= kTarvKcKeyUseSign;
    if (ku & (KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT)) usage |= kTarvKcKeyUseDecrypt;
    return usage;
}

// Replaces out from the start, so after an error it may be empty or hold only the parts read so
// far.
OSStatus ReadKeychainFile(std::string_view bytes, const osutil::SecretBytes* password,
                          KeychainFile& out) {
    ClearErrors clear;
    out = KeychainFile();
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.empty() || bytes.size() > LONG_MAX) return kTarvKcErrDecode;
    Ptr<PKCS12> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    if (!p12 || p != reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size())
        return kTarvKcErrDecode;
    // Has to come before the MAC and any decryption, since each of them derives a key with the
    // count the file asks for and a huge one would keep the host busy.
    if (HighestIterationCount(bytes) > kMaxIterations) return kTarvKcErrDecode;
    // A file without a MAC goes on; a wrong password then shows only when something encrypted
    // fails to open.
    if (password && PKCS12_mac_present(p12.get()) && !VerifyMac(p12.get(), *password))
        return kTarvKcErrAuthFailed;
    Ptr<STACK_OF(PKCS7)> safes(PKCS12_unpack_authsafes(p12.get()));
    if (!safes) return kTarvKcErrDecode;
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7* p7 = sk_PKCS7_value(safes.get(), i);
        Bags bags;
        bool encrypted = false;
        switch (OBJ_obj2nid(p7->type)) {
        case NID_pkcs7_data:
            bags.reset(PKCS12_unpack_p7data(p7));
            if (!bags) return kTarvKcErrDecode;
            break;
        case NID_pkcs7_encrypted:
            encrypted = true;
            // Without the password this part is passed over and the answer is still 0, so its
            // contents are missing from out.
            if (!password) continue;
            bags.reset(OpenSafe(p7, *password));
            if (!bags) return kTarvKcErrAuthFailed;
            break;
        default:
            continue; // parts sealed to a public key are not a keychain's
        }
        if (OSStatus st = ReadBags(bags.get(), encrypted, password, out)) return st;
    }
    return 0;
}

// The certificates go into one unencrypted safe and the keys into another, where each key is
// encrypted by itself. The MAC covers both and is made with the same password.
OSStatus WriteKeychainFile(const KeychainFile& content, const osutil::SecretBytes& password,
                           std::string& out) {
    ClearErrors clear;
    Pass pass(password);
    Bags certs(sk_PKCS12_SAFEBAG_new_null()), keys(sk_PKCS12_SAFEBAG_new_null());
    if (!certs || !keys) return kTarvKcErrIO;
    // Puts the id on a bag and hands it to the stack. Until the push succeeds held owns the bag
    // and frees it on every early return; afterwards the stack does, hence the release.
    auto push = [](STACK_OF(PKCS12_SAFEBAG) * to, PKCS12_SAFEBAG * bag, const std::string& id) {
        Ptr<PKCS12_SAFEBAG> held(bag);
        if (!bag) return false;
        if (!id.empty() && !PKCS12_add_localkeyid(
                               bag, reinterpret_cast<unsigned char*>(const_cast<char*>(id.data())),
                               static_cast<int>(id.size())))
            return false;
        if (!sk_PKCS12_SAFEBAG_push(to, bag)) return false;
        held.release();
        return true;
    };
    for (const auto& cert : content.certs) {
        Ptr<X509> x = ParseCert(cert->der);
        if (!x || !push(certs.get(), PKCS12_SAFEBAG_create_cert(x.get()), cert->keyId))
            return kTarvKcErrDecode;
    }
    for (const auto& key : content.keys) {
        // A key that was read without the password cannot be encrypted anew, so the file is
        // refused as a whole rather than written without it.
        if (!key->key) return kTarvKcErrLocked;
        Ptr<PKCS8_PRIV_KEY_INFO> p8(EVP_PKEY2PKCS8(key->key.get()));
        if (!p8) return kTarvKcErrDecode;
        PKCS12_SAFEBAG* bag =
            PKCS12_SAFEBAG_create_pkcs8_encrypt_ex(NID_aes_256_cbc, pass.text, pass.length, nullptr,
                                                   0, kIterations, p8.get(), nullptr, nullptr);
        if (!push(keys.get(), bag, key->keyId)) return kTarvKcErrIO;
    }
    STACK_OF(PKCS7)* raw = nullptr;
    // The -1 stands for no encryption of the safe. The first call creates the list in raw and the
    // second adds to it.
    bool packed = PKCS12_add_safe(&raw, certs.get(), -1, 0, nullptr) &&
                  PKCS12_add_safe(&raw, keys.get(), -1, 0, nullptr);
    // Taken over before the result is tested, so that a failure of the second call does not leak
    // the list.
    Ptr<STACK_OF(PKCS7)> safes(raw);
    if (!packed) return kTarvKcErrIO;
    Ptr<PKCS12> p12(PKCS12_add_safes(safes.get(), 0));
    if (!p12 ||
        !PKCS12_set_mac(p12.get(), pass.text, pass.length, nullptr, 0, kIterations, EVP_sha256()))
        return kTarvKcErrIO;
    out = DerOf(p12.get(), i2d_PKCS12);
    return out.empty() ? kTarvKcErrIO : 0;
}

// Reads a file with exactly one key and finds that key's certificate by comparing public keys, not
// by the ids in the file, which may be missing. The key's own certificate comes first in out,
// followed by the others in file order.
OSStatus ReadIdentityFile(std::string_view bytes, const osutil::SecretBytes& password,
                          KeychainFile& out) {
    ClearErrors clear;
    KeychainFile read;
    if (OSStatus st = ReadKeychainFile(bytes, &password, read)) return st;
    if (read.keys.size() != 1) return kTarvKcErrDecode;
    std::shared_ptr<KeyItem> key = read.keys.front();
    std::shared_ptr<CertItem> mine;
    for (const auto& cert : read.certs) {
        Ptr<X509> x = ParseCert(cert->der);
        if (x && X509_check_private_key(x.get(), key->key.get()) == 1) {
            mine = cert;
            break;
        }
    }
    if (!mine) return kTarvKcErrDecode;
    unsigned char digest[SHA_DIGEST_LENGTH];
    // The SHA-1 of the certificate, 20 bytes, becomes the new id of both, so the pair does not
    // depend on what the importing file used.
    SHA1(reinterpret_cast<const unsigned char*>(mine->der.data()), mine->der.size(), digest);
    const std::string id(reinterpret_cast<char*>(digest), sizeof digest);
    out = KeychainFile();
    mine->keyId = id;
    mine->encrypted = false;
    key->keyId = id;
    key->encrypted = false;
    out.certs.push_back(mine);
    for (const auto& cert : read.certs) {
        if (cert == mine) continue;
        // The other certificates, such as those of issuers, lose their id so that none of them can
        // be matched to the key.
        cert->keyId.clear();
        cert->encrypted = false;
        out.certs.push_back(cert);
    }
    out.keys.push_back(key);
    return 0;
}

} // namespace tarv::host::keychain
