// Decoding and re-encoding a corpus of real certificates through the certificate codec,
// against OpenSSL's d2i_X509 / i2d_X509 on the same corpus in the same run.  The corpus is
// every DER certificate of the PKITS data (python3-cryptography-vectors) and of the ASN.1
// fixtures.  The "ratio" counter is ours / OpenSSL's time (target: within 1.5).
#include <X509TestDoubles.h>

#include <TestHost.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

bool OpensslReadsCertificate(const std::string& der);
long OpensslDecodeEncode(const std::vector<std::string>& corpus, int rounds);

namespace {

constexpr int kRounds = 20;

std::vector<std::string> Corpus() {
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
            std::ifstream in(e.path(), std::ios::binary);
            std::string der(std::istreambuf_iterator<char>(in), {});
            // Only what OpenSSL reads as a certificate, so both sides do the same work.
            if (OpensslReadsCertificate(der)) out.push_back(std::move(der));
        }
    }
    return out;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Own(const std::vector<HxUtil::CMemBlob>& corpus) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r)
        for (const auto& der : corpus) {
            x509test::Cert cert;
            BER::CDecoder d(der);
            static_cast<X509::ICertificate&>(cert).decode(d);
            benchmark::DoNotOptimize(
                BER::encodeToBlob(static_cast<const X509::ICertificate&>(cert).encode()));
        }
    return Seconds(start);
}

double Openssl(const std::vector<std::string>& corpus) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(OpensslDecodeEncode(corpus, kRounds));
    return Seconds(start);
}

void DecodeAndEncode(benchmark::State& state) {
    tarv::testing::BootHost();
    const std::vector<std::string> corpus = Corpus();
    std::vector<HxUtil::CMemBlob> blobs;
    for (const auto& der : corpus)
        blobs.emplace_back(der.data(), uint32_t(der.size()));
    double own = 0, reference = 0;
    for (auto _ : state) {
        own += Own(blobs);
        reference += Openssl(corpus);
    }
    state.counters["certificates"] = double(corpus.size());
    state.counters["ratio"] = reference > 0 ? own / reference : 0;
}

BENCHMARK(DecodeAndEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
