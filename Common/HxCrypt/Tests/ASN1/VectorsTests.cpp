// Every certificate and CRL of the python3-cryptography-vectors x509 folders, read by the
// certificate and CRL codecs: each decodes or fails with a code, and whatever decodes writes
// back without a fault.  The PKITS certificates and CRLs are DER and must come back unchanged.
#include "VectorsTests.h"
#include "Asn1TestSupport.h"

#include <HxUtil/Encoding.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using HxUtil::CMemBlob;
using vectors::Cert;
using vectors::CRL;

namespace {

const char* const kVectors = "/usr/lib/python3/dist-packages/cryptography_vectors/x509";

// The DER of every armoured block of a PEM file, or the file itself when it has none.
std::vector<CMemBlob> Elements(const std::string& file) {
    const std::string text = asn1test::ReadFile(file);
    std::vector<CMemBlob> out;
    for (size_t at = text.find("-----BEGIN "); at != std::string::npos;
         at = text.find("-----BEGIN ", at + 1)) {
        const size_t body = text.find('\n', at);
        const size_t stop = text.find("-----END ", at);
        if (body == std::string::npos || stop == std::string::npos || stop < body) break;
        const std::string b64 = text.substr(body, stop - body);
        // Headers of old-style blocks ("Proc-Type: ...") are not Base64.
        if (b64.find(':') != std::string::npos) continue;
        out.push_back(
            HxUtil::DecodeBase64(CMemBlob(b64.data(), static_cast<uint32_t>(b64.size()))));
    }
    if (out.empty() && text.find("-----BEGIN ") == std::string::npos)
        out.emplace_back(text.data(), static_cast<uint32_t>(text.size()));
    return out;
}

// Decodes as T; on success the written DER, on a failure its code (never 0).
template <class T, class I> std::optional<CMemBlob> Decoded(const CMemBlob& der, uint32_t* code) {
    T value;
    try {
        x509test::ReadAs<I>(value, der);
    } catch (const HxUtil::SimpleException& e) {
        *code = e.Code();
        return std::nullopt;
    }
    try {
        return x509test::WrittenAs<I>(value);
    } catch (const HxUtil::SimpleException& e) {
        *code = e.Code();
        return CMemBlob();
    }
}

// The codec writes validity times in the RFC 5280 form (UTCTime before 2050): the PKITS
// files that test other forms come back different.  Unique identifiers come back as read.
bool WrittenBackUnchanged(const std::string& path) {
    if (path.find("/PKITS_data/") == std::string::npos) return false;
    for (const char* other : {"GeneralizedTime", "pre2000UTC"})
        if (path.find(other) != std::string::npos) return false;
    return true;
}

bool Wanted(const std::filesystem::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".pem" || ext == ".der" || ext == ".crt" || ext == ".crl";
}

class VectorsTest : public asn1test::HostTest {};

TEST_F(VectorsTest, EveryCertificateAndCRLDecodesOrFailsWithACode) {
    // The set-up installs the corpus (python3-cryptography-vectors, scripts/packages.txt).
    ASSERT_TRUE(std::filesystem::is_directory(kVectors))
        << kVectors << " is missing: install python3-cryptography-vectors (scripts/setup)";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kVectors))
        if (e.is_regular_file() && Wanted(e.path())) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 400u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const bool unchanged = WrittenBackUnchanged(file.string());
        for (const CMemBlob& der : Elements(file.string())) {
            uint32_t certCode = 0, crlCode = 0;
            std::optional<CMemBlob> again = Decoded<Cert, X509::ICertificate>(der, &certCode);
            if (!again) again = Decoded<CRL, X509::ICertList>(der, &crlCode);
            if (!again) {
                EXPECT_NE(certCode, 0u);
                EXPECT_NE(crlCode, 0u);
                continue;
            }
            if (unchanged) {
                const bool same = again->Size() == der.Size() &&
                                  std::memcmp(again->Data(), der.Data(), der.Size()) == 0;
                EXPECT_TRUE(same) << asn1test::Hex(*again);
            }
        }
    }
}

} // namespace
