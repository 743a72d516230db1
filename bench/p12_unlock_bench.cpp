// Opening and unlocking a digital-ID file here against `openssl pkcs12 -in f.p12 -nodes
// -legacy -passin ...` doing the same work in the same run, on the same files: one RSA-2048
// ID written by openssl with legacy encryption (40-bit RC2 certificates, triple-DES key,
// SHA-1 MAC) at 2,048 and at 100,000 iterations.  Ours: read the file, check its MAC, decrypt
// its certificates, pair them with the key and decrypt the key once.  Each side runs several
// times; the medians and their ratio (ours / openssl's) are printed per count.  Not
// registered with CTest: run build/.../bench/p12_unlock_bench [folder] in a release build
// (default folder: the system's temporary folder).
#include <HxPKI/Providers/CredentialFile.h>

#include <HxUtil/Text.h>

#include <TestHost.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRepetitions = 7;
constexpr const char* kPassword = "bench-pass";

using bench::Median;
using bench::Quote;
using bench::Run;
using bench::Seconds;

void UnlockHere(const std::string& path) {
    HxCrypt::P12CredentialFile file(new HxCrypt::CFilePathAccessor(path));
    if (!file.unlock(HxCrypt::PKCS12PasswordForm(HxUtil::CText(kPassword))))
        throw std::runtime_error("not unlocked: " + path);
    if (file.credentialsBegin() == file.credentialsEnd())
        throw std::runtime_error("no ID in " + path);
}

} // namespace

int main(int argc, char** argv) {
    try {
        tarv::testing::BootHost();
        const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
        const fs::path dir = base / ("p12_unlock_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const std::string key = (dir / "k.pem").string(), cert = (dir / "c.pem").string();
        Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + Quote(key) + " -out " +
            Quote(cert) + " -days 30 -subj /CN=Bench >/dev/null 2>&1");
        for (int iterations : {2048, 100000}) {
            const std::string p12 = (dir / ("id" + std::to_string(iterations) + ".p12")).string();
            Run("openssl pkcs12 -export -legacy -macalg sha1 -iter " + std::to_string(iterations) +
                " -in " + Quote(cert) + " -inkey " + Quote(key) + " -passout pass:" + kPassword +
                " -out " + Quote(p12));
            std::vector<double> ours, theirs;
            for (int i = 0; i < kRepetitions; ++i) {
                ours.push_back(Seconds([&] { UnlockHere(p12); }));
                theirs.push_back(Seconds([&] {
                    Run("openssl pkcs12 -in " + Quote(p12) + " -nodes -legacy -passin pass:" +
                        kPassword + " -out /dev/null 2>/dev/null");
                }));
            }
            const double a = Median(ours), b = Median(theirs);
            std::printf("iterations %6d: ours %.4f s, openssl %.4f s, ratio %.3f\n", iterations, a,
                        b, a / b);
        }
        fs::remove_all(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
