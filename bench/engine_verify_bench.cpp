// Validating a signed 256 MiB document through the default handler's engine (the signature
// core reads the byte ranges, the engine's verification session digests them and checks the
// CMS value and the signer's chain) against extracting the same ranges with head and tail and
// `openssl cms -verify -binary -content` over them, in one run; the ratio of the medians is
// printed with the goal (at most 1.5).  Everything, the profile among it, is written to a
// folder of its own, removed at the end.  Exits non-zero when a verification fails.
// Usage: engine_verify_bench [folder] [MiB]   (default: the temporary folder, 256 MiB)
#include "BenchSupport.h"
#include "SigTestSupport.h"
#include "TestHost.h"

#include "HandlerRecords.h"
#include "QvkHandler/Engine.h"
#include "QvkHandler/EngineGlobal.h"

#include "RizOre/SigDict/CSigDict.h"
#include "RizOre/SigDict/SigInfo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const bench::Scratch folder("engine_verify_bench", argc, argv);
    const long mib = argc > 2 ? std::atol(argv[2]) : 256;
    const fs::path ids = folder / "ids", path = folder / "engine_verify.pdf";
    bench::Run("sh " + bench::Quote(std::string(ENGINE_TESTDATA) + "/make_ids.sh") + " " +
               bench::Quote(ids.string()));
    bench::WriteFormWithLargeStream(path, sigtest::ReadFile(sigtest::DataDir() / "form.pdf"), mib);
    sigtest::BootWithBundle();
    tarv::host::Host::Get().RecordCalls(false);
    sigtest::TestHandler carrier; // the record's place in the signing helpers
    auto engine = std::make_unique<CQvkHandlerEngineImpl>(1);
    TarvSecurityHandlerRec rec{};
    rec.size = sizeof rec;
    rec.engine = engine.get();
    FillQvkHandlerCallbacks(rec);
    carrier.rec = rec;
    QvkHandler::AddDigitalIDFile((ids / "user.p12").string(), osutil::SecretBytes("user-pass"));
    const std::string rootDer = sigtest::ReadFile(ids / "root.der");
    QvkHandler::SetTrustedCertificates(
        {HxUtil::CMemBlob(rootDer.data(), static_cast<uint32_t>(rootDer.size()))});

    engine->SelectCredential(nullptr, 3, nullptr, nullptr, 0);
    {
        CPDDoc doc = sigtest::OpenDocument(path.string());
        sigtest::SignOptions o;
        o.password = "user-pass";
        sigtest::SignDocumentField(doc, path.string(), carrier, o);
        doc.Close();
    }
    engine->PerformOperation(3);

    // The reference's byte ranges, from the signature dictionary as pikepdf reads it.
    const std::string script = (folder / "engine_verify_ranges.py").string();
    sigtest::WriteFile(script, "import sys, pikepdf\n"
                               "p = pikepdf.open(sys.argv[1])\n"
                               "v = p.Root.AcroForm.Fields[0].V\n"
                               "print(' '.join(str(int(x)) for x in v.ByteRange))\n"
                               "open(sys.argv[2], 'wb').write(bytes(v.Contents))\n");
    const std::string value = (folder / "engine_verify_value.der").string();
    const std::string ranges = sigtest::Shell("/usr/bin/python3 " + bench::Quote(script) + " " +
                                              bench::Quote(path.string()) + " " +
                                              bench::Quote(value))
                                   .out;
    long long r0, r1, r2, r3;
    if (std::sscanf(ranges.c_str(), "%lld %lld %lld %lld", &r0, &r1, &r2, &r3) != 4) {
        std::printf("no byte range: %s\n", ranges.c_str());
        return 1;
    }
    const std::string extracted = (folder / "engine_verify_ranges.bin").string();
    const std::string reference =
        "{ head -c " + std::to_string(r1) + " " + bench::Quote(path.string()) + "; tail -c +" +
        std::to_string(r2 + 1) + " " + bench::Quote(path.string()) + "; } > " +
        bench::Quote(extracted) + " && openssl cms -verify -binary -inform DER -in " +
        bench::Quote(value) + " -content " + bench::Quote(extracted) + " -CAfile " +
        bench::Quote((ids / "root.pem").string()) + " -purpose any -out /dev/null 2>/dev/null";

    int status = 0;
    bench::Compare(
        "validate " + std::to_string(mib) + " MiB", "head, tail and openssl cms -verify", 1.5, 3,
        static_cast<size_t>(mib) << 20,
        [&] {
            CPDDoc doc = sigtest::OpenDocument(path.string());
            CSigDict sd;
            sigtest::Bind(sd, doc, sigtest::FindField(doc, "Sig1").DictGet(QelAtom("V")));
            sd.Load();
            sd.Validate(&carrier.rec, carrier.rec.engine);
            if (sd.sigInfo.Int("digest", -1) != 7) status = 1;
            doc.Close();
        },
        [&] {
            if (std::system(reference.c_str()) != 0) status = 1;
        });
    if (status) std::printf("a verification failed\n");
    engine.reset();
    QvkHandler::ShutdownProviders();
    return status;
}
