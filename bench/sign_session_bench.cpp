// One signing session through the PKI services over a 256 MiB file, here against
// `openssl cms -sign -binary` doing the same work in the same run: a detached CMS signature
// (kind 2), RSA-2048, SHA-256, with signed attributes, made with the same key and certificate
// (made by openssl).  Ours: Sign, GetMaxSignatureSize and FinishSign with a software digital
// ID and a property provider that adds a signingTime, the file mapped.  Each side runs several
// times; the medians and their ratio (ours / openssl's) are printed with the goal (at most
// 1.2).  Files, the profile among them, are written to the bench's own folder, removed at the
// end.  Not registered with CTest: run build/.../bench/sign_session_bench [folder] in a
// release build (default folder: the system's temporary folder).
#include <HxPKI/CMSSig.h>
#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/Library.h>
#include <HxPKI/PKCS1Sig.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SigFactory.h>
#include <HxPKI/SigOperations.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/CMS/CMSAttributes.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxUtil/ConstMem.h>
#include <HxUtil/DataSource.h>

#include <TestHost.h>

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = size_t(256) << 20;
constexpr int kRepetitions = 5;

using namespace bench;

// The digital ID: the certificate and key openssl made, signing in software.
class BenchID : public HxUtil::CBase, public HxPKI::ICredential {
public:
    explicit BenchID(HxUtil::CMemBlob cert) : cert_(std::move(cert)) {}
    uint32_t GetLoginState() override { return HxPKI::kLoggedIn; }
    uint32_t Logout() override { return HxPKI::kLoggedIn; }
    uint32_t PrepareLogin(bool) override { return HxPKI::kLoggedIn; }
    HxUtil::CMemBlob GetCertificate() override { return cert_; }
    HxUtil::CText GetName() override { return HxUtil::CText("Bench"); }
    HxUtil::CText GetDisplayName() override { return HxUtil::CText("Bench"); }
    const char* GetType() override { return "FILE"; }
    HxUtil::CText GetLocation() override { return HxUtil::CText("bench"); }
    HxCrypt::CAlgorithmID GetKeyAlgorithm() override {
        return HxCrypt::CAlgorithmID(HxCrypt::RSAParams());
    }

private:
    HxUtil::CMemBlob cert_;
};

class BenchSession : public HxUtil::CBase, public HxUtil::ISession {};

class BenchProvider : public HxPKI::ICredProvider {
public:
    BenchProvider(HxUtil::CMemBlob cert, HxUtil::CMemBlob key)
        : id_(std::move(cert)), key_(std::move(key)) {}
    const char* GetID() const override { return "Bench_IDs"; }
    void Register() override { HxPKI::SPIRegistry::RegisterCredProvider(this); }
    void OpenSession(HxUtil::MultiSession& store) override {
        store.AddSession(GetID(), new BenchSession());
    }
    void CloseSession(HxUtil::MultiSession& store) override { store.RemoveSession(GetID()); }
    bool HasSession(HxUtil::MultiSession& store) override { return store.GetSession(GetID()); }
    HxPKI::CredPosition CredentialsBegin(HxUtil::MultiSession&) override {
        return HxPKI::CredPosition(new Iter(&id_));
    }
    HxPKI::CredPosition CredentialsEnd(HxUtil::MultiSession&) override {
        return HxPKI::CredPosition(new Iter(&id_ + 1));
    }
    HxPKI::ISigCreator* CreateSigCreator(HxUtil::MultiSession&, const HxPKI::CredPosition&,
                                         int32_t kind,
                                         const HxCrypt::CAlgorithmID& digest) override {
        return HxPKI::SigFactory::Create(kind, HxCrypt::CCert(id_.GetCertificate()),
                                         new HxCrypt::CPrivateKey(key_), digest);
    }
    void DecryptInit(HxUtil::MultiSession&, const HxPKI::CredPosition&) override {}
    HxUtil::CMemBlob DecryptUpdate(HxUtil::MultiSession&, const HxUtil::IConstMem&) override {
        return {};
    }
    HxUtil::CMemBlob DecryptFinal(HxUtil::MultiSession&) override { return {}; }

private:
    using Iter = HxUtil::CSTLIterator<HxPKI::ICredential, BenchID*>;
    BenchID id_;
    HxUtil::CMemBlob key_;
};

// Adds a signingTime, as the engine's providers add their signed attributes.
class SigningTimeProvider : public HxPKI::IAuthPropProvider {
public:
    const char* GetID() const override { return "Bench_SigningTime"; }
    void Register() override { HxPKI::SPIRegistry::RegisterAuthPropProvider(this); }
    HxCrypt::COID GetAttrType() const override {
        return HxCrypt::COID(HxCrypt::OIDRow::kSigningTime);
    }
    HxUtil::CIterator<const HxCrypt::COID> AttrOIDsBegin() const override { return {}; }
    HxUtil::CIterator<const HxCrypt::COID> AttrOIDsEnd() const override { return {}; }
    bool IsEnabled(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*) override {
        return true;
    }
    uint32_t GetMaxSize(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*) override {
        return 32;
    }
    HxUtil::CMemBlob CreateAttribute(HxPKI::Context&, HxPKI::IPrefContext&,
                                     HxPKI::ICertGraph*) override {
        return HxCrypt::EncodeToBlob(HxCrypt::CSigningTimeAttr(HxUtil::CTime()));
    }
    void CheckAttribute(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*,
                        HxPKI::ICertSource*, const HxUtil::IConstMem&,
                        HxPKI::IPropAttributes&) override {}
};

// Sign, GetMaxSignatureSize and FinishSign over the mapped file; the value.
HxUtil::CMemBlob SignHere(const fs::path& content) {
    HxPKI::Context context;
    const std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    const HxPKI::Credential credential = *HxPKI::EnumCredentials(context);
    const Mapping map(content);
    HxUtil::CDataSource source(Memory(map));
    std::unique_ptr<HxPKI::ICertGraph> graph;
    HxPKI::Sign(context, *prefs, HxCrypt::CAlgorithmID(HxCrypt::SHA256Params()),
                HxPKI::kSigKindCMSDetached, source, credential, {}, {}, graph);
    const uint32_t room = HxPKI::GetMaxSignatureSize(context);
    HxUtil::CMemBlob value = HxPKI::FinishSign(context);
    if (value.Size() > room) throw std::runtime_error("the value outgrew its room");
    context.PopActiveSigSession();
    return value;
}

} // namespace

int main(int argc, char** argv) {
    const Scratch dir("sign_session_bench", argc, argv);
    tarv::testing::BootHost().RecordCalls(false);
    HxPKI::Initialize();
    HxPKI::RegisterPKCS1SigFactories();
    HxPKI::RegisterCMSSigFactories();
    int status = 0;
    try {
        const fs::path data = dir / "content.bin", ours = dir / "ours.der";
        const fs::path key = dir / "key.pem", cert = dir / "cert.pem";
        Run("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Bench -days 1 -sha256 -keyout " +
            Quote(key.string()) + " -out " + Quote(cert.string()) + " 2>/dev/null");
        Run("openssl pkcs8 -topk8 -nocrypt -in " + Quote(key.string()) + " -outform DER -out " +
            Quote((dir / "key.p8.der").string()));
        Run("openssl x509 -in " + Quote(cert.string()) + " -outform DER -out " +
            Quote((dir / "cert.der").string()));
        std::printf("writing %zu MiB of random bytes to %s\n", kFileSize >> 20, data.c_str());
        WriteRandom(data, kFileSize);

        BenchProvider provider(Blob(ReadAll(dir / "cert.der")), Blob(ReadAll(dir / "key.p8.der")));
        SigningTimeProvider signingTime;
        provider.Register();
        signingTime.Register();

        const std::string openssl = "openssl cms -sign -binary -md sha256 -outform DER -in " +
                                    Quote(data.string()) + " -signer " + Quote(cert.string()) +
                                    " -inkey " + Quote(key.string()) + " -out " +
                                    Quote((dir / "openssl.der").string()) + " 2>/dev/null";
        // Warm the page cache, and check that openssl accepts what is made here.
        Run(openssl);
        {
            const HxUtil::CMemBlob value = SignHere(data);
            std::ofstream(ours, std::ios::binary)
                .write(reinterpret_cast<const char*>(value.Data()), value.Size());
        }
        Run("openssl cms -verify -binary -inform DER -noverify -content " + Quote(data.string()) +
            " -in " + Quote(ours.string()) + " -out /dev/null 2>/dev/null");

        Compare("sign 256 MiB", "openssl cms -sign", 1.2, kRepetitions, kFileSize,
                [&] { SignHere(data); }, [&] { Run(openssl); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    } catch (...) {
        std::fprintf(stderr, "failed with an exception of the PKI services\n");
        status = 1;
    }
    HxPKI::Terminate();
    return status;
}
