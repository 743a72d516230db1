// Decoding a corpus of real certificates through the certificate codec against OpenSSL's
// d2i_X509 of the same corpus, in the same run; only the decoding is timed (goal: at most 0.7
// of d2i_X509's time).  Each certificate's re-encoding is compared with its input outside the
// clock.  The corpus is every DER certificate of the PKITS data (python3-cryptography-vectors)
// and of the ASN.1 fixtures that OpenSSL reads as a certificate.  Exits non-zero when a
// re-encoding differs.  Not registered with CTest: run build/.../bench/x509_bench in a
// release build.
#include <X509TestDoubles.h>

#include <TestHost.h>

#include "BenchSupport.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

bool OpensslReadsCertificate(const std::string& der);
bool OpensslTimesFollowRfc5280(const std::string& der);
long OpensslDecode(const std::vector<std::string>& corpus, int rounds);

namespace {

constexpr int kRounds = 20;
constexpr int kRepetitions = 7;
constexpr double kGoal = 0.7;

std::vector<std::string> Corpus(std::vector<std::string>& names) {
    std::vector<std::string> out;
    const std::string here = __FILE__;
    const std::string root = here.substr(0, here.rfind('/'));
    for (const std::string& folder :
         {std::string("/usr/lib/python3/dist-packages/cryptography_vectors/x509/PKITS_data/certs"),
          root + "/../Common/HxCrypt/Tests/testdata/asn1"}) {
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".crt" && ext != ".der") continue;
            const std::vector<uint8_t> bytes = bench::ReadAll(e.path());
            std::string der(bytes.begin(), bytes.end());
            // Only what OpenSSL reads as a certificate, so both sides do the same work.
            if (!OpensslReadsCertificate(der)) continue;
            out.push_back(std::move(der));
            names.push_back(e.path().string());
        }
    }
    return out;
}

void Decode(const HxUtil::CMemBlob& der, x509test::Cert& cert) {
    BER::CDecoder d(der);
    static_cast<X509::ICertificate&>(cert).decode(d);
}

// The certificates whose re-encoding differs from their input, each named.  A validity time
// whose type is not the one RFC 5280 asks for is written in that type, so such an input is
// named but not counted.
size_t Differing(const std::vector<HxUtil::CMemBlob>& corpus,
                 const std::vector<std::string>& corpusDer, const std::vector<std::string>& names) {
    size_t differing = 0;
    for (size_t i = 0; i < corpus.size(); ++i) {
        const HxUtil::CMemBlob& der = corpus[i];
        x509test::Cert cert;
        Decode(der, cert);
        const HxUtil::CMemBlob again =
            BER::encodeToBlob(static_cast<const X509::ICertificate&>(cert).encode());
        if (HxUtil::EqualMem(again, der)) continue;
        const bool counted = OpensslTimesFollowRfc5280(corpusDer[i]);
        std::printf("re-encoding differs from its input%s: %s\n",
                    counted ? "" : " (validity times re-typed as RFC 5280 asks)",
                    names[i].c_str());
        differing += counted;
    }
    return differing;
}

} // namespace

int main(int argc, char** argv) {
    bench::Scratch scratch("x509_bench", argc, argv);
    tarv::testing::BootHost().RecordCalls(false);
    std::vector<std::string> names;
    const std::vector<std::string> corpus = Corpus(names);
    std::vector<HxUtil::CMemBlob> blobs;
    for (const auto& der : corpus)
        blobs.emplace_back(der.data(), uint32_t(der.size()));
    std::printf("%zu certificates, %d rounds per run\n", corpus.size(), kRounds);
    if (corpus.empty()) return 1;
    if (const size_t differing = Differing(blobs, corpus, names)) {
        std::printf("%zu re-encodings differ from their input\n", differing);
        return 1;
    }
    bench::Compare(
        "decoding", "d2i_X509", kGoal, kRepetitions, 0,
        [&] {
            for (int r = 0; r < kRounds; ++r)
                for (const auto& der : blobs) {
                    x509test::Cert cert;
                    Decode(der, cert);
                    bench::Keep(cert);
                }
        },
        [&] { bench::Keep(OpensslDecode(corpus, kRounds)); });
    return 0;
}
