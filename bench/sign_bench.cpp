// Signing and validating a large document against the physical limit, in one run:
//   signing (the save for signing, the signed bytes read and hashed once by the handler, the
//   value written in place, the file put in place) against `openssl dgst -sha256`, `cp` and
//   `sync` of the same file; and
//   validating (the signed bytes read and hashed once) against `openssl dgst -sha256` of it.
// The document's bytes are held once: peak memory grows by far less than the file while it is
// signed and validated.  Exits non-zero when a ratio is above 1.2 or memory grows by a second
// copy.
// Usage: sign_bench [folder] [MiB]   (default: the system's temporary folder, 1024 MiB)
#include "SigTestSupport.h"
#include "bench_files.h"

#include "RizOre/CSigDict.h"
#include "RizOre/SigInfo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

double Seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The process's peak resident memory so far, in MiB.
long PeakMiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

// The form fixture with an update that adds one stream of `mib` MiB.
void Generate(const std::string& path, long mib) {
    benchfiles::WriteFormWithLargeStream(path, sigtest::ReadFile(sigtest::DataDir() / "form.pdf"),
                                         mib);
}

int Run(const std::string& command) {
    return std::system(command.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    long mib = argc > 2 ? std::atol(argv[2]) : 1024;
    std::string path = folder + "/sign_bench.pdf", copy = folder + "/sign_bench_copy.pdf";
    Generate(path, mib);
    std::printf("document: %ld MiB\n", mib);

    // The physical limit: reading and hashing the bytes once, copying them, flushing the copy.
    std::string quoted = sigtest::Quote(path), quotedCopy = sigtest::Quote(copy);
    double dgst = Seconds([&] { Run("openssl dgst -sha256 " + quoted + " > /dev/null"); });
    double cp = Seconds([&] { Run("cp " + quoted + " " + quotedCopy + " && sync " + quotedCopy); });
    std::filesystem::remove(copy);

    sigtest::BootWithBundle();
    int status = 0;
    sigtest::TestHandler handler;
    long peakOpen = 0, peakSigned = 0, peakValidated = 0;
    double sign = 0, validate = 0;
    {
        CPDDoc doc = sigtest::OpenDocument(path);
        peakOpen = PeakMiB();
        sign = Seconds([&] { sigtest::SignDocumentField(doc, path, handler, {}); });
        peakSigned = PeakMiB();
        doc.Close();
    }
    {
        CPDDoc doc = sigtest::OpenDocument(path);
        long before = PeakMiB();
        CSigDict sd;
        sigtest::Bind(sd, doc, sigtest::FindField(doc, "Sig1").DictGet(QelAtom("V")));
        validate = Seconds([&] {
            sd.Load();
            sd.Validate(&handler.rec, handler.rec.engine);
        });
        peakValidated = PeakMiB() - before + peakOpen;
        if (sd.sigInfo.Digest() != kSigValTrue) {
            std::printf("the signature did not validate\n");
            status = 1;
        }
        doc.Close();
    }
    std::filesystem::remove(path);

    double signRatio = sign / (dgst + cp), validateRatio = validate / dgst;
    std::printf("reference: openssl dgst -sha256 %.2f s, cp + sync %.2f s\n", dgst, cp);
    std::printf("signing    %.2f s: %.2f x (dgst + cp + sync)\n", sign, signRatio);
    std::printf("validating %.2f s: %.2f x dgst\n", validate, validateRatio);
    std::printf("peak memory: %ld MiB open, %ld MiB signed, %ld MiB validated\n", peakOpen,
                peakSigned, peakValidated);
    if (signRatio > 1.2 || validateRatio > 1.2) status = 1;
    if (peakSigned - peakOpen > mib / 4 || peakValidated - peakOpen > mib / 4) {
        std::printf("memory grew by a second copy of the document\n");
        status = 1;
    }
    return status;
}
