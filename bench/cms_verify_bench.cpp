// Verifying a detached CMS signature over a 256 MiB file, here against `openssl cms -verify`
// doing the same work in the same run.  The file holds random bytes; the signature is made
// here (RSA-2048, SHA-256, with signed attributes) with a key and certificate that openssl
// makes.  Ours: read and decode the signature, map the file and verify the signer info over
// it.  Each side runs several times; the medians and their ratio (ours / openssl's) are
// printed with the goal (at most 1.2).  Files are written to the bench's own folder, removed
// at the end.  Not registered with CTest: run build/.../bench/cms_verify_bench [folder] in a
// release build (default folder: the system's temporary folder).
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxUtil/ConstMem.h>
#include <HxUtil/DataSource.h>

#include <TestHost.h>

#include "BenchSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = size_t(256) << 20;
constexpr int kRepetitions = 5;
constexpr double kGoal = 1.2;

using bench::Blob;
using bench::Mapping;
using bench::Memory;
using bench::Quote;
using bench::ReadAll;
using bench::Run;
using bench::Seconds;

// Reads the signature file, decodes it and verifies its one signer over the mapped content.
bool VerifyHere(const fs::path& signature, const fs::path& content) {
    const HxCrypt::CMSSignedData sd =
        HxCrypt::CMSSignedData::fromContentInfo(Blob(ReadAll(signature)));
    const HxCrypt::CMSSignerInfo& signer = *sd.getSignerInfosBegin();
    const HxCrypt::CCert cert(*sd.findCertificate(signer));
    HxCrypt::CPublicKey key = cert.getPublicKey();
    const Mapping map(content);
    HxUtil::CDataSource source(Memory(map));
    return signer.verify(key, source);
}

} // namespace

int main(int argc, char** argv) {
    const bench::Scratch dir("cms_verify_bench", argc, argv);
    tarv::testing::BootHost().RecordCalls(false);
    int status = 0;
    try {
        const fs::path data = dir / "content.bin", sig = dir / "sig.der";
        const fs::path keyFile = dir / "key.p8.der", certFile = dir / "cert.der";
        Run("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Bench -days 1 -sha256 -keyout " +
            Quote((dir / "key.pem").string()) + " -out " + Quote((dir / "cert.pem").string()) +
            " 2>/dev/null");
        Run("openssl pkcs8 -topk8 -nocrypt -in " + Quote((dir / "key.pem").string()) +
            " -outform DER -out " + Quote(keyFile.string()));
        Run("openssl x509 -in " + Quote((dir / "cert.pem").string()) + " -outform DER -out " +
            Quote(certFile.string()));
        std::printf("writing %zu MiB of random bytes to %s\n", kFileSize >> 20, data.c_str());
        bench::WriteRandom(data, kFileSize);

        // Signed here: SHA-256 (NULL parameters), a signingTime beside the computed attributes.
        const HxCrypt::CCert cert(Blob(ReadAll(certFile)));
        const HxCrypt::CPrivateKey key(Blob(ReadAll(keyFile)));
        const uint8_t sha256Der[] = {0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                     0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00};
        const HxCrypt::CAlgorithmID sha256(HxUtil::CConstMem(sha256Der, sizeof sha256Der));
        HxCrypt::CMSSignedData sd;
        HxCrypt::CTVPairSet attributes;
        attributes.set(HxCrypt::COID(HxCrypt::OIDRow::kSigningTime),
                       new HxCrypt::CSigningTimeAttr(HxUtil::CTime()));
        const double signTime = Seconds([&] {
            const Mapping map(data);
            HxUtil::CDataSource source(Memory(map));
            sd.addSigner(cert, key, source, sha256, &attributes);
        });
        sd.addCertificate(cert);
        const HxUtil::CMemBlob der =
            HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(HxCrypt::OIDRow::kSignedData, sd));
        std::ofstream(sig, std::ios::binary)
            .write(reinterpret_cast<const char*>(der.Data()), der.Size());
        std::printf("signed here in %.3f s\n", signTime);

        const std::string openssl = "openssl cms -verify -binary -inform DER -content " +
                                    Quote(data.string()) + " -noverify -in " + Quote(sig.string()) +
                                    " -out /dev/null 2>/dev/null";
        // Warm the page cache, and check that both sides accept the signature.
        Run(openssl);
        if (!VerifyHere(sig, data)) throw std::runtime_error("our verification failed");

        bench::Compare(
            "verify 256 MiB", "openssl cms -verify", kGoal, kRepetitions, kFileSize,
            [&] {
                if (!VerifyHere(sig, data)) throw std::runtime_error("our verification failed");
            },
            [&] { Run(openssl); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    } catch (...) {
        std::fprintf(stderr, "failed with an exception of the crypto layer\n");
        status = 1;
    }
    return status;
}
