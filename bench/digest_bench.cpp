// SHA-256 and RIPEMD-160 of 256 MiB through CDigestContext against OpenSSL's own digests doing
// the same work in the same run; the digests of both sides must be equal.  Goals (ours /
// OpenSSL's): SHA-256, which runs in OpenSSL behind the context, at most 1.05; RIPEMD-160, the
// library's own routine, at most 1.2.  Exits non-zero when the digests differ.  Not
// registered with CTest: run build/.../bench/digest_bench in a release build.
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxUtil/ConstMem.h>

#include <TestHost.h>

#include "BenchSupport.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kBuffer = 64u << 20; // digested 4 times: 256 MiB
constexpr size_t kRounds = 4;
constexpr size_t kChunk = 1u << 20;
constexpr int kRepetitions = 5;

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

std::string Hex(const uint8_t* p, size_t n) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        out += two;
    }
    return out;
}

std::string OwnDigest(const std::vector<uint8_t>& algorithmDer) {
    const auto& data = Data();
    HxCrypt::CAlgorithmID algorithm(
        HxUtil::CConstMem(algorithmDer.data(), uint32_t(algorithmDer.size())));
    HxCrypt::CDigestContext context(algorithm);
    for (size_t r = 0; r < kRounds; ++r)
        for (size_t at = 0; at < data.size(); at += kChunk)
            context.update(HxUtil::CConstMem(data.data() + at, uint32_t(kChunk)));
    const HxUtil::CMemBlob digest = context.final();
    return Hex(digest.Data(), digest.Size());
}

std::string OpensslDigest(const char* name) {
    const auto& data = Data();
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, md, nullptr);
    for (size_t r = 0; r < kRounds; ++r)
        for (size_t at = 0; at < data.size(); at += kChunk)
            EVP_DigestUpdate(ctx, data.data() + at, kChunk);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, out, &n);
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    return Hex(out, n);
}

// False when the two sides' digests differ.
bool Compare(const char* name, const std::vector<uint8_t>& algorithm, double goal) {
    const std::string ours = OwnDigest(algorithm), theirs = OpensslDigest(name);
    std::printf("%s: ours %s, OpenSSL's %s\n", name, ours.c_str(), theirs.c_str());
    if (ours != theirs) {
        std::printf("%s: the digests differ\n", name);
        return false;
    }
    bench::Compare(name, "OpenSSL", goal, kRepetitions, kBuffer * kRounds,
                   [&] { bench::Keep(OwnDigest(algorithm)); },
                   [&] { bench::Keep(OpensslDigest(name)); });
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bench::Scratch scratch("digest_bench", argc, argv);
    tarv::testing::BootHost().RecordCalls(false);
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    Data();
    bool same = Compare("SHA256",
                        {0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                         0x01, 0x05, 0x00},
                        1.05);
    same &= Compare("RIPEMD160", {0x30, 0x09, 0x06, 0x05, 0x2b, 0x24, 0x03, 0x02, 0x01, 0x05, 0x00},
                    1.2);
    return same ? 0 : 1;
}
