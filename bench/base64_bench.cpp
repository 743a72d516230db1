// Base64 of 64 MiB through HxUtil against OpenSSL's EVP_EncodeBlock / EVP_DecodeBlock in the
// same run.  Both sides produce a new output buffer each time (HxUtil's result is a fresh
// CMemBlob in host memory; OpenSSL writes into a fresh heap block).  Goal (ours / OpenSSL's):
// at most 1.5 each way.  Exits non-zero when either side's output differs from the other's.
// Not registered with CTest: run build/.../bench/base64_bench in a release build.
#include "HxUtil/Encoding.h"
#include "TestHost.h"

#include "BenchSupport.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kBytes = 64u << 20;
constexpr int kRepetitions = 5;
constexpr double kGoal = 1.5;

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

} // namespace

int main(int argc, char** argv) {
    bench::Scratch scratch("base64_bench", argc, argv);
    tarv::testing::BootHost().RecordCalls(false);
    const auto& text = Text();
    HxUtil::CConstMem plain(Plain().data(), kBytes);
    HxUtil::CConstMem encoded(text.data(), static_cast<uint32_t>(text.size()));
    // HxUtil's text ends in one zero byte.
    const HxUtil::CMemBlob ours = HxUtil::EncodeBase64(plain);
    if (ours.Size() != text.size() + 1 ||
        !HxUtil::EqualMemBytes(HxUtil::CConstMem(ours.Data(), encoded.Size()), text.data(),
                               encoded.Size())) {
        std::printf("HxUtil's encoding differs from OpenSSL's\n");
        return 1;
    }
    if (!HxUtil::EqualMemBytes(HxUtil::DecodeBase64(encoded), Plain().data(), kBytes)) {
        std::printf("HxUtil's decoding differs from the input\n");
        return 1;
    }
    bench::Compare(
        "encode 64 MiB", "EVP_EncodeBlock", kGoal, kRepetitions, kBytes,
        [&] { bench::Keep(HxUtil::EncodeBase64(plain)); },
        [&] {
            std::unique_ptr<unsigned char[]> out(new unsigned char[text.size() + 1]);
            bench::Keep(EVP_EncodeBlock(out.get(), Plain().data(), static_cast<int>(kBytes)));
        });
    bench::Compare(
        "decode 64 MiB", "EVP_DecodeBlock", kGoal, kRepetitions, text.size(),
        [&] { bench::Keep(HxUtil::DecodeBase64(encoded)); },
        [&] {
            std::unique_ptr<unsigned char[]> out(new unsigned char[text.size() / 4 * 3]);
            bench::Keep(EVP_DecodeBlock(out.get(), text.data(), static_cast<int>(text.size())));
        });
    return 0;
}
