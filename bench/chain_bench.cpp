// Building and validating the chain of one end-entity certificate among a pool of 10,000
// certificates (100 CAs under one root, 9,900 end entities; made by chain_bench_pool.py),
// here against `openssl verify -CAfile root.pem -untrusted pool.pem target.pem` in the same
// run.  Each side reads the root and the pool from their files every time.  Ours: parse the
// PEM files, build the graph through the chain builder with the root trusted and the pool
// untrusted, validate it, and require a path-valid trusted chain.  The medians and their
// ratio (ours / openssl's) are printed.  Not registered with CTest: run
// build/.../bench/chain_bench [folder] in a release build (the pool is made there when absent).
#include "Providers/ChainBuilder.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Library.h>
#include <HxPKI/Services.h>
#include <HxUtil/Encoding.h>

#include <TestHost.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRepetitions = 5;

double Seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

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
    const fs::path dir =
        fs::path(argc > 1 ? argv[1] : fs::temp_directory_path().string()) / "chain_bench";
    fs::create_directories(dir);
    if (!fs::exists(dir / "pool.pem")) {
        const std::string here = fs::path(__FILE__).parent_path().string();
        Run("/usr/bin/python3 " + Quote(here + "/chain_bench_pool.py") + " " + Quote(dir.string()));
    }
    setenv("TARVIX_HOME", dir.string().c_str(), 1);
    tarv::testing::BootHost();
    HxPKI::Initialize();
    HxCrypt::ChainBuilder builder;
    builder.Register();

    const std::string verify = "openssl verify -CAfile " + Quote((dir / "root.pem").string()) +
                               " -untrusted " + Quote((dir / "pool.pem").string()) + " " +
                               Quote((dir / "target.pem").string()) + " >/dev/null";
    std::vector<double> ours, theirs;
    for (int i = 0; i < kRepetitions; ++i) {
        bool valid = false;
        ours.push_back(Seconds([&] { valid = Ours(dir); }));
        if (!valid) throw std::runtime_error("no path-valid trusted chain");
        theirs.push_back(Seconds([&] { Run(verify); }));
    }
    HxPKI::Terminate();
    const double a = Median(ours), b = Median(theirs);
    std::printf("chain of one among 10000: ours %.3f s, openssl verify %.3f s, ratio %.2f\n", a, b,
                a / b);
    return 0;
}
