// The openssl side of the test support (kept apart: openssl's X509 is not the crypto layer's).
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>

namespace sigtest {

// Returns the raw digest bytes, not hex, cut to the length the algorithm wrote, such as 20 for
// SHA1.
std::string Digest(const std::string& data, const char* name) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    EVP_Digest(data.data(), data.size(), md, &n, EVP_get_digestbyname(name), nullptr);
    return std::string(reinterpret_cast<char*>(md), n);
}

std::string RsaSignDigest(const std::string& keyDer, const std::string& digest) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(keyDer.data());
    EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(keyDer.size()));
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    EVP_PKEY_sign_init(ctx);
    EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
    // With a digest type set, the PKCS#1 padding wraps the input in a SHA-1 DigestInfo, so callers
    // pass the 20 digest bytes alone.
    EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha1());
    // The first call has no output buffer and only reports the largest size; the second signs and
    // sets n to the length written.
    size_t n = 0;
    EVP_PKEY_sign(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(digest.data()),
                  digest.size());
    std::string sig(n, '\0');
    EVP_PKEY_sign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &n,
                  reinterpret_cast<const unsigned char*>(digest.data()), digest.size());
    sig.resize(n);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return sig;
}

} // namespace sigtest
