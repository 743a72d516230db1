// Base64 of 64 MiB through HxUtil against OpenSSL's EVP_EncodeBlock / EVP_DecodeBlock, timed
// in the same iterations.  Both sides produce a new output buffer each time (HxUtil's result
// is a fresh CMemBlob in host memory; OpenSSL writes into a fresh heap block).  The counter
// "ratio" is HxUtil's time over OpenSSL's.
#include "HxUtil/Encoding.h"
#include "TestHost.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kBytes = 64u << 20;

const std::vector<unsigned char>& Plain() {
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> v(kBytes);
        std::mt19937 rng(7);
        for (auto& b : v)
            b = static_cast<unsigned char>(rng());
        return v;
    }();
    return bytes;
}

const std::vector<unsigned char>& Text() {
    static const std::vector<unsigned char> text = [] {
        std::vector<unsigned char> t((kBytes + 2) / 3 * 4 + 1);
        int n = EVP_EncodeBlock(t.data(), Plain().data(), static_cast<int>(kBytes));
        t.resize(static_cast<size_t>(n));
        return t;
    }();
    return text;
}

template <class Ours, class Theirs>
void Compare(benchmark::State& state, uint64_t bytes, Ours&& ours, Theirs&& theirs) {
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, theirsSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours();
        auto t1 = Clock::now();
        theirs();
        auto t2 = Clock::now();
        double a = std::chrono::duration<double>(t1 - t0).count();
        oursSeconds += a;
        theirsSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["ratio"] = oursSeconds / theirsSeconds;
    state.counters["openssl_MiB/s"] = static_cast<double>(bytes) *
                                      static_cast<double>(state.iterations()) / theirsSeconds /
                                      (1 << 20);
}

void BM_Base64Encode(benchmark::State& state) {
    tarv::testing::BootHost();
    HxUtil::CConstMem in(Plain().data(), kBytes);
    const size_t room = Text().size() + 1;
    Compare(
        state, kBytes, [&] { benchmark::DoNotOptimize(HxUtil::EncodeBase64(in)); },
        [&] {
            std::unique_ptr<unsigned char[]> out(new unsigned char[room]);
            benchmark::DoNotOptimize(
                EVP_EncodeBlock(out.get(), Plain().data(), static_cast<int>(kBytes)));
        });
}

void BM_Base64Decode(benchmark::State& state) {
    tarv::testing::BootHost();
    const auto& text = Text();
    HxUtil::CConstMem in(text.data(), static_cast<uint32_t>(text.size()));
    if (!HxUtil::EqualMemBytes(HxUtil::DecodeBase64(in), Plain().data(), kBytes)) {
        state.SkipWithError("HxUtil decoding differs from the input");
        return;
    }
    Compare(
        state, text.size(), [&] { benchmark::DoNotOptimize(HxUtil::DecodeBase64(in)); },
        [&] {
            std::unique_ptr<unsigned char[]> out(new unsigned char[text.size() / 4 * 3]);
            benchmark::DoNotOptimize(
                EVP_DecodeBlock(out.get(), text.data(), static_cast<int>(text.size())));
        });
}

BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

BENCHMARK_MAIN();
