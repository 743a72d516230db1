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

namespace {

// RFC 5280: UTCTime for dates up to 2049, GeneralizedTime from 2050.
bool FollowsRfc5280(const ASN1_TIME* t) {
    struct tm tm {};
    if (!ASN1_TIME_to_tm(t, &tm)) return false;
    const bool utc = tm.tm_year + 1900 < 2050;
    return ASN1_STRING_type(t) == (utc ? V_ASN1_UTCTIME : V_ASN1_GENERALIZEDTIME);
}

} // namespace

// True when both validity times of the certificate have the type RFC 5280 asks for.
bool OpensslTimesFollowRfc5280(const std::string& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* x = d2i_X509(nullptr, &p, long(der.size()));
    const bool follow =
        x && FollowsRfc5280(X509_get0_notBefore(x)) && FollowsRfc5280(X509_get0_notAfter(x));
    X509_free(x);
    return follow;
}

// d2i_X509 of every certificate, rounds times (each freed again); how many were read.
long OpensslDecode(const std::vector<std::string>& corpus, int rounds) {
    long read = 0;
    for (int r = 0; r < rounds; ++r)
        for (const auto& der : corpus) {
            const auto* p = reinterpret_cast<const unsigned char*>(der.data());
            X509* x = d2i_X509(nullptr, &p, long(der.size()));
            read += x != nullptr;
            X509_free(x);
        }
    return read;
}
