// 1 GiB through CDigestContext with SHA-256 and RIPEMD-160, against OpenSSL's own digests
// doing the same work in the same run.  The "ratio" counter is ours / OpenSSL's time.
#include <HxCrypt/AlgorithmID.h>
#include <HxCrypt/DigestContext.h>
#include <HxUtil/ConstMem.h>

#include <TestHost.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kBuffer = 64u << 20; // digested 16 times: 1 GiB
constexpr size_t kRounds = 16;
constexpr size_t kChunk = 1u << 20;

const std::vector<uint8_t>& Data() {
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kBuffer);
        uint32_t x = 12345;
        for (auto& b : d)
            b = uint8_t(x = x * 1103515245u + 12345u);
        return d;
    }();
    return data;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double OwnDigest(const std::vector<uint8_t>& algorithmDer) {
    const auto& data = Data();
    HxCrypt::CAlgorithmID algorithm(
        HxUtil::CConstMem(algorithmDer.data(), uint32_t(algorithmDer.size())));
    auto start = std::chrono::steady_clock::now();
    HxCrypt::CDigestContext context(algorithm);
    for (size_t r = 0; r < kRounds; ++r)
        for (size_t at = 0; at < data.size(); at += kChunk)
            context.update(HxUtil::CConstMem(data.data() + at, uint32_t(kChunk)));
    benchmark::DoNotOptimize(context.final());
    return Seconds(start);
}

double OpensslDigest(const char* name) {
    const auto& data = Data();
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
    (void)legacy;
    (void)deflt;
    auto start = std::chrono::steady_clock::now();
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, md, nullptr);
    for (size_t r = 0; r < kRounds; ++r)
        for (size_t at = 0; at < data.size(); at += kChunk)
            EVP_DigestUpdate(ctx, data.data() + at, kChunk);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, out, &n);
    benchmark::DoNotOptimize(out);
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    return Seconds(start);
}

void Compare(benchmark::State& state, const std::vector<uint8_t>& algorithm, const char* name) {
    tarv::testing::BootHost();
    Data();
    double own = 0, reference = 0;
    for (auto _ : state) {
        double t = OwnDigest(algorithm);
        reference += OpensslDigest(name);
        own += t;
        state.SetIterationTime(t);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kBuffer * kRounds));
    state.counters["openssl_s"] = reference / double(state.iterations());
    state.counters["ratio"] = own / reference;
}

void SHA256(benchmark::State& state) {
    Compare(
        state,
        {0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00},
        "SHA256");
}

void RIPEMD160(benchmark::State& state) {
    Compare(state, {0x30, 0x09, 0x06, 0x05, 0x2b, 0x24, 0x03, 0x02, 0x01, 0x05, 0x00}, "RIPEMD160");
}

BENCHMARK(SHA256)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RIPEMD160)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
