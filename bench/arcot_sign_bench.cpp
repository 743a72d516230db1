// Signing a login challenge with a 2048-bit ArcotID card (the wallet fixture cara-2048.aid:
// the PIN's unmasking, the salted encoding and the raw RSA operation with the card's secret
// exponent, in constant time and without CRT parameters) against `openssl speed -seconds 2
// rsa2048` signing in the same run.  The ratio is our time per signature over openssl's; the
// goal is at most 5 (at least a fifth of openssl's rate).  Not registered with CTest: run
// build/.../bench/arcot_sign_bench [folder] in a release build.
#include <ArcotCrypto/ArcotWallet.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <TestHost.h>

#include "BenchSupport.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRepetitions = 5;
constexpr int kSignatures = 100;
constexpr double kGoal = 5.0;

// openssl's RSA-2048 signatures per second over two seconds (its machine-readable output).
double OpensslSignsPerSecond(const bench::fs::path& dir) {
    const std::string out = (dir / "speed.txt").string();
    bench::Run("openssl speed -seconds 2 -mr rsa2048 2>/dev/null | grep '^+F2:' > " + bench::Quote(out));
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    // +F2:count:bits:sign/s:verify/s
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        at = line.find(':', at);
        if (at == std::string::npos) throw std::runtime_error("no rate in: " + line);
        ++at;
    }
    return std::stod(line.substr(at));
}

} // namespace

int main(int argc, char** argv) {
    try {
        bench::Scratch dir("arcot_sign_bench", argc, argv);
        tarv::testing::BootHost().RecordCalls(false);
        const std::vector<uint8_t> bytes = bench::ReadAll(ARCOT_FIXTURES "/cara-2048.aid");
        ArcotCrypto::ArcotWallet wallet;
        wallet.Parse(HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size())));
        const ArcotCrypto::ArcotCardImpl& card = *wallet.Impl().Cards().front();
        const HxCrypt::CSecData pin("cara", 4);
        const HxUtil::CMemBlob challenge("c2lnbiB0aGlzIGNoYWxsZW5nZQ==", 28);
        bench::Keep(card.signChallenge(challenge, pin)); // the generator seeded outside the clock
        std::vector<double> ours, theirs;
        for (int i = 0; i < kRepetitions; ++i) {
            ours.push_back(bench::Seconds([&] {
                for (int n = 0; n < kSignatures; ++n) bench::Keep(card.signChallenge(challenge, pin));
            }) / kSignatures);
            theirs.push_back(1.0 / OpensslSignsPerSecond(dir.Path()));
            std::printf("run %d: ours %.6f s, openssl rsa2048 sign %.6f s per signature\n", i + 1, ours.back(),
                        theirs.back());
        }
        const double a = bench::Median(ours), b = bench::Median(theirs);
        std::printf("median of %d runs: ours %.6f s (%.0f/s), openssl %.6f s (%.0f/s) per signature\n", kRepetitions,
                    a, 1.0 / a, b, 1.0 / b);
        bench::PrintVerdict("2048-bit card challenge signature", a / b, kGoal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
