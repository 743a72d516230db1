// Building and validating the chain of one end-entity certificate among a pool of 10,000
// certificates (100 CAs under one root, 9,900 end entities; made by chain_bench_pool.py),
// here against `openssl verify -CAfile root.pem -untrusted pool.pem target.pem` in the same
// run.  Each side reads the root and the pool from their files every time.  Ours: parse the
// PEM files, build the graph through the chain builder with the root trusted and the pool
// untrusted, validate it, and require a path-valid trusted chain.  The medians and their
// ratio (ours / openssl's) are printed with the goal (at most 1.5).  The pool is made anew in
// the bench's own folder, removed at the end.  Not registered with CTest: run
// build/.../bench/chain_bench [folder] in a release build.
#include "ChainBuilder.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Library.h>
#include <HxPKI/Services.h>
#include <HxUtil/Encoding.h>

#include <TestHost.h>

#include "BenchSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRepetitions = 5;
constexpr double kGoal = 1.5;

class Collect : public HxUtil::CBase, public HxUtil::IOutputIterator<const HxUtil::PEMThingy> {
public:
    explicit Collect(std::vector<HxUtil::CMemBlob>& out) : out_(&out) {}
    IOutputIterator* Clone() const override { return new Collect(*this); }
    void Put(const HxUtil::PEMThingy& block) override { out_->push_back(block.data); }

private:
    std::vector<HxUtil::CMemBlob>* out_;
};

std::vector<HxUtil::CMemBlob> ReadCerts(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<HxUtil::CMemBlob> certs;
    Collect sink(certs);
    HxUtil::ParsePEM(HxUtil::CConstMem(text.data(), static_cast<uint32_t>(text.size())), sink);
    return certs;
}

bool Ours(const fs::path& dir) {
    const std::vector<HxUtil::CMemBlob> root = ReadCerts(dir / "root.pem");
    const HxCrypt::CCert target(ReadCerts(dir / "target.pem").at(0));
    HxPKI::CertSourceFromSingleCert anchor(root.at(0), 1, "Bench");
    HxCrypt::CertSourceFromSequence pool(ReadCerts(dir / "pool.pem"), 0);
    HxPKI::CertSourceComposition sources(anchor, pool);
    HxPKI::Context context;
    std::unique_ptr<HxPKI::ICertGraph> graph(
        HxPKI::Services::BuildCertGraph(context, target, sources));
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    HxPKI::Services::ValidateGraph(context, *prefs, *graph, sources, HxUtil::CTime());
    return !(HxPKI::GetPathValidAndTrustedChains(*graph) ==
             HxPKI::GetPathValidAndTrustedChainsEnd(*graph));
}

} // namespace

int main(int argc, char** argv) {
    try {
        const bench::Scratch dir("chain_bench", argc, argv);
        const std::string here = fs::path(__FILE__).parent_path().string();
        bench::Run("/usr/bin/python3 " + bench::Quote(here + "/chain_bench_pool.py") + " " +
                   bench::Quote(dir.Path().string()));
        tarv::testing::BootHost().RecordCalls(false);
        HxPKI::Initialize();
        HxCrypt::ChainBuilder builder;
        builder.Register();

        const std::string verify = "openssl verify -CAfile " +
                                   bench::Quote((dir / "root.pem").string()) + " -untrusted " +
                                   bench::Quote((dir / "pool.pem").string()) + " " +
                                   bench::Quote((dir / "target.pem").string()) + " >/dev/null";
        bench::Compare(
            "chain of one among 10000", "openssl verify", kGoal, kRepetitions, 0,
            [&] {
                if (!Ours(dir.Path())) throw std::runtime_error("no path-valid trusted chain");
            },
            [&] { bench::Run(verify); });
        HxPKI::Terminate();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
