// Opening and unlocking a digital-ID file here against openssl pkcs12 doing the same work in
// the same run, on the same files: one RSA-2048 ID written by openssl with legacy encryption
// (40-bit RC2 certificates, triple-DES key, SHA-1 MAC) at 2,048 and at 100,000 iterations.
//   open:   read the file, check its MAC, decrypt its certificates, pair them with the key;
//           against `openssl pkcs12 -noout` (goal: at most 1.0 at 100,000 iterations);
//   unlock: the same and the key decrypted, as a digital-ID file is unlocked; against
//           `openssl pkcs12 -nodes` writing the key and certificates to /dev/null.
// Each side runs several times; the medians and their ratio (ours / openssl's) are printed
// with the goal.  Exits non-zero when a file does not open.  Not registered with CTest: run
// build/.../bench/p12_unlock_bench [folder] in a release build.
#include <HxCrypt/PKCS12/PFXKeyPairCollection.h>
#include <HxPKI/Providers/CredentialFile.h>

#include <HxUtil/Text.h>
#include <HxUtil/SecretBlob.h>

#include <TestHost.h>

#include "BenchSupport.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int kRepetitions = 7;
constexpr double kGoal = 1.0;
constexpr const char* kPassword = "bench-pass";

HxCrypt::CSymmetricKey PasswordKey() {
    HxUtil::CMemBlob plain = HxCrypt::MakeP12PasswordKey(HxUtil::CText(kPassword)).getData();
    HxCrypt::CSymmetricKey key(plain);
    HxUtil::WipeBlob(plain);
    return key;
}

void OpenHere(const std::string& path) {
    const std::vector<uint8_t> bytes = bench::ReadAll(path);
    HxCrypt::PFXKeyPairCollection file(HxUtil::CConstMem(bytes.data(), uint32_t(bytes.size())),
                                       PasswordKey());
    if (file.keyPairs().empty()) throw std::runtime_error("no ID in " + path);
    for (const auto& pair : file.keyPairs())
        if (file.getCertificateDER(pair).Size() == 0) throw std::runtime_error("no certificate");
}

void UnlockHere(const std::string& path) {
    HxCrypt::P12CredentialFile file(new HxCrypt::CFilePathAccessor(path));
    if (!file.unlock(HxCrypt::MakeP12PasswordKey(HxUtil::CText(kPassword))))
        throw std::runtime_error("not unlocked: " + path);
    if (file.credentialsBegin() == file.credentialsEnd())
        throw std::runtime_error("no ID in " + path);
}

} // namespace

int main(int argc, char** argv) {
    try {
        bench::Scratch dir("p12_unlock_bench", argc, argv);
        tarv::testing::BootHost().RecordCalls(false);
        const std::string key = (dir / "k.pem").string(), cert = (dir / "c.pem").string();
        bench::Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + bench::Quote(key) +
                   " -out " + bench::Quote(cert) + " -days 30 -subj /CN=Bench >/dev/null 2>&1");
        for (int iterations : {2048, 100000}) {
            const std::string p12 = (dir / ("id" + std::to_string(iterations) + ".p12")).string();
            bench::Run("openssl pkcs12 -export -legacy -macalg sha1 -iter " +
                       std::to_string(iterations) + " -in " + bench::Quote(cert) + " -inkey " +
                       bench::Quote(key) + " -passout pass:" + kPassword + " -out " +
                       bench::Quote(p12));
            const std::string openssl = "openssl pkcs12 -in " + bench::Quote(p12) +
                                        " -legacy -passin pass:" + kPassword;
            // Both sides must read the file before anything is timed.
            bench::Run(openssl + " -noout 2>/dev/null");
            OpenHere(p12);
            const std::string count = std::to_string(iterations) + " iterations";
            bench::Compare("open at " + count, "openssl pkcs12 -noout", kGoal, kRepetitions, 0,
                           [&] { OpenHere(p12); },
                           [&] { bench::Run(openssl + " -noout 2>/dev/null"); });
            bench::Compare("unlock at " + count, "openssl pkcs12 -nodes", kGoal, kRepetitions, 0,
                           [&] { UnlockHere(p12); },
                           [&] { bench::Run(openssl + " -nodes -out /dev/null 2>/dev/null"); });
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
