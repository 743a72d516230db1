/*
 * Fetches OpenSSL digests and ciphers by name from the layer's library context and keeps those
 * found for later calls. A failed fetch is not remembered, so the next call tries again.
 */
#include "KitAlgorithms.h"

#include "LibContext.h"

#include <openssl/evp.h>

#include <map>
#include <string>

namespace HxCrypt::BSafe {

const EVP_MD* FetchDigest(KitDigestType type) {
    static const EVP_MD* fetched[6] = {};
    static const char* const names[6] = {"SHA1", "MD5", nullptr, "SHA256", "SHA384", "SHA512"};
    unsigned i = static_cast<unsigned>(type);
    // The names follow the order of KitDigestType, so a reordered enum needs a reordered table.
    if (i >= 6 || names[i] == nullptr) return nullptr;
    if (fetched[i] == nullptr && LibContext() != nullptr)
        fetched[i] = EVP_MD_fetch(LibContext(), names[i], nullptr);
    return fetched[i];
}

const EVP_CIPHER* FetchCipher(const char* name) {
    // Never deleted, so the map outlives the destructors of static objects.
    static std::map<std::string, const EVP_CIPHER*>* fetched =
        new std::map<std::string, const EVP_CIPHER*>();
    auto it = fetched->find(name);
    if (it != fetched->end()) return it->second;
    if (LibContext() == nullptr) return nullptr;
    if (InLegacyProvider(name) && !LegacyProviderLoaded()) return nullptr;
    const EVP_CIPHER* cipher = EVP_CIPHER_fetch(LibContext(), name, nullptr);
    if (cipher != nullptr) (*fetched)[name] = cipher;
    return cipher;
}

} // namespace HxCrypt::BSafe
