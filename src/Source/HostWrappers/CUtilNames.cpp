// Display texts of credential store kinds and of algorithms.
#include "CUtil.h"

#include "HostStrings.h"
#include "StringTable.h"

namespace {

struct Named {
    const char* key;
    const char* resource;
};

constexpr Named kStoreKinds[] = {
    {"FILE", "IDS_CredMCLV_Storage_File"},         {"MSCAPI", "IDS_CredMCLV_Storage_Win"},
    {"PKCS11", "IDS_CredMCLV_Storage_P11"},        {"RC", "IDS_CredMCLV_Storage_Roaming"},
    {"KEYCHAIN", "IDS_CredMCLV_Storage_Keychain"}, {"DONT_KNOW", "IDS_UNKNOWN"},
};

constexpr Named kAlgorithms[] = {
    {"1.2.840.113549.2.2", "IDS_CV_CERT_DETAILS_ALG_MD2"},
    {"1.2.840.113549.2.4", "IDS_CV_CERT_DETAILS_ALG_MD4"},
    {"1.2.840.113549.2.5", "IDS_CV_CERT_DETAILS_ALG_MD5"},
    {"1.3.14.3.2.26", "IDS_CV_CERT_DETAILS_ALG_SHA1"},
    {"2.16.840.1.101.3.4.2.1", "IDS_CV_CERT_DETAILS_ALG_SHA256"},
    {"2.16.840.1.101.3.4.2.2", "IDS_CV_CERT_DETAILS_ALG_SHA384"},
    {"2.16.840.1.101.3.4.2.3", "IDS_CV_CERT_DETAILS_ALG_SHA512"},
    {"1.3.36.3.2.2", "IDS_CV_CERT_DETAILS_ALG_RIPEMD128"},
    {"1.3.36.3.2.1", "IDS_CV_CERT_DETAILS_ALG_RIPEMD160"},
    {"1.3.36.3.2.3", "IDS_CV_CERT_DETAILS_ALG_RIPEMD256"},
    {"1.2.840.113549.1.1.1", "IDS_CV_CERT_DETAILS_ALG_RSA"},
    {"1.2.840.10040.4.1", "IDS_CV_CERT_DETAILS_ALG_DSA"},
    {"1.2.840.113549.1.1.4", "IDS_CV_CERT_DETAILS_ALG_MD5RSA"},
    {"1.2.840.113549.1.1.5", "IDS_CV_CERT_DETAILS_ALG_SHA1RSA"},
    {"1.3.14.3.2.29", "IDS_CV_CERT_DETAILS_ALG_SHA1RSA"},
    {"1.2.840.113549.1.1.11", "IDS_CV_CERT_DETAILS_ALG_SHA256RSA"},
    {"1.2.840.113549.1.1.12", "IDS_CV_CERT_DETAILS_ALG_SHA384RSA"},
    {"1.2.840.113549.1.1.13", "IDS_CV_CERT_DETAILS_ALG_SHA512RSA"},
    {"1.3.36.3.3.1.3", "IDS_CV_CERT_DETAILS_ALG_RIPEMD128RSA"},
    {"1.3.36.3.3.1.2", "IDS_CV_CERT_DETAILS_ALG_RIPEMD160RSA"},
    {"1.3.36.3.3.1.4", "IDS_CV_CERT_DETAILS_ALG_RIPEMD256RSA"},
    {"1.2.840.10040.4.3", "IDS_CV_CERT_DETAILS_ALG_SHA1DSA"},
    {"1.3.14.3.2.27", "IDS_CV_CERT_DETAILS_ALG_SHA1DSA"},
};

CHxText ResourceText(const char* name) {
    return CHxText(static_cast<uint16_t>(StringTableNumber(name)));
}

CHxText Utf8Text(const std::string& s) {
    return CHxText(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8);
}

} // namespace

CHxText CUtil::GetStoreKindText(const char* kind) {
    for (const Named& k : kStoreKinds)
        if (SafeStrEqual(kind, k.key)) return ResourceText(k.resource);
    return kind ? Utf8Text(kind) : CHxText();
}

CHxText CUtil::GetAlgorithmName(const HxCrypt::COID& algorithm) {
    for (const Named& a : kAlgorithms)
        if (HxCrypt::COID::fromDotted(a.key) == algorithm) return ResourceText(a.resource);
    return Utf8Text(algorithm.toDotted());
}
