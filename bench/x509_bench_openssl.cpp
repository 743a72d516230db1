// The OpenSSL side of x509_bench, apart because OpenSSL's X509 type and the certificate
// codec's X509 namespace cannot meet in one translation unit.
#include <openssl/x509.h>

#include <string>
#include <vector>

bool OpensslReadsCertificate(const std::string& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* x = d2i_X509(nullptr, &p, long(der.size()));
    X509_free(x);
    return x != nullptr;
}

// d2i_X509 and i2d_X509 of every certificate, rounds times; the sum of the encoded sizes.
long OpensslDecodeEncode(const std::vector<std::string>& corpus, int rounds) {
    long total = 0;
    for (int r = 0; r < rounds; ++r)
        for (const auto& der : corpus) {
            const auto* p = reinterpret_cast<const unsigned char*>(der.data());
            X509* x = d2i_X509(nullptr, &p, long(der.size()));
            unsigned char* out = nullptr;
            total += i2d_X509(x, &out);
            OPENSSL_free(out);
            X509_free(x);
        }
    return total;
}
