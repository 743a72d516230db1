// One serial looked up in a CRL of 100,000 entries made at run time by `openssl ca -gencrl`
// (crl_bench_make.sh), the CRL's signature checked with the CA's key: the serial of the last
// entry and one the CRL does not list.  Ours reads the CRL file, checks its signature and looks
// the certificate up (the CRL checker's lookup); the references, on the same files in the same
// run, are `openssl crl -inform DER -noout -text` (reading and printing the whole DER CRL) and
// `openssl verify -crl_check -CAfile ca.pem -CRLfile crl.pem` (the PEM CRL).  The medians and
// the ratios (ours / openssl's) are printed with the goal (at most 1.0 each).  The files are
// made anew in the bench's own folder, removed at the end.  Not registered with CTest: run
// build/.../bench/crl_bench [folder] in a release build.
#include <HxPKI/Library.h>
#include <HxPKI/Providers/CRLRevChecker.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/DataSource.h>

#include "BenchSupport.h"
#include <TestHost.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRepetitions = 7;
constexpr double kGoal = 1.0;

HxUtil::CMemBlob ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Reads the CRL file, checks its signature with the CA's key and looks the leaf up: the
// reason of its entry, or kNotRevoked.
uint32_t Ours(const fs::path& crlFile, const HxCrypt::CCert& ca, const HxCrypt::CCert& leaf) {
    const HxCrypt::CRL crl(ReadFile(crlFile));
    HxUtil::CDataSource tbs(crl.getTBSEncoding());
    HxCrypt::CPublicKey key = ca.getPublicKey();
    if (!HxCrypt::verifySignature(crl.getSignature(), tbs, crl.getSignatureAlgorithm(), key))
        throw std::runtime_error("the CRL's signature does not check");
    const HxUtil::CTime now;
    HxUtil::CTime revoked;
    return HxCrypt::LookupCertInCRL(crl, leaf, now, now, revoked);
}

} // namespace

int main(int argc, char** argv) {
    try {
        const bench::Scratch dir("crl_bench", argc, argv);
        const std::string here = fs::path(__FILE__).parent_path().string();
        bench::Run("sh " + bench::Quote(here + "/crl_bench_make.sh") + " " +
                   bench::Quote(dir.Path().string()));
        tarv::testing::BootHost().RecordCalls(false);
        HxPKI::Initialize();
        {
            const HxCrypt::CCert ca(ReadFile(dir / "ca.der"));
            const std::string f = bench::Quote(dir.Path().string()) + "/";
            const std::string text =
                "openssl crl -inform DER -in " + f + "crl.der -noout -text >/dev/null";
            struct Case {
                const char* name;
                uint32_t expected; // keyCompromise, or not listed
            } cases[] = {{"last", 1}, {"absent", HxCrypt::kNotRevoked}};
            for (const Case& c : cases) {
                const HxCrypt::CCert leaf(ReadFile(dir / (std::string(c.name) + ".der")));
                // openssl verify exits with 2 for a revoked certificate: its output is checked
                // once.
                const std::string verify = "openssl verify -crl_check -CAfile " + f +
                                           "ca.pem -CRLfile " + f + "crl.pem " + f + c.name +
                                           ".pem";
                const std::string want =
                    c.expected == HxCrypt::kNotRevoked ? ": OK" : "certificate revoked";
                bench::Run(verify + " 2>&1 | grep -q '" + want + "'");
                const auto lookup = [&](const char* file) {
                    if (Ours(dir / file, ca, leaf) != c.expected)
                        throw std::runtime_error("wrong lookup result");
                };
                const std::string what = std::string(c.name) + " serial of 100000";
                bench::Compare(what + ", DER", "openssl crl -text", kGoal, kRepetitions, 0,
                               [&] { lookup("crl.der"); }, [&] { bench::Run(text); });
                bench::Compare(what + ", PEM", "openssl verify -crl_check", kGoal, kRepetitions,
                               0, [&] { lookup("crl.pem"); },
                               [&] { bench::Run(verify + " >/dev/null 2>&1 || true"); });
            }
        }
        HxPKI::Terminate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
