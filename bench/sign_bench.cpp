// Signing and validating a large document against the physical limit, in one run:
//   signing (the save for signing, the signed bytes read and hashed once by the handler, the
//   value written in place, the file put in place) against `openssl dgst -sha256`, `cp` and
//   `sync` of the same file; and
//   validating (the signed bytes read and hashed once) against `openssl dgst -sha256` of it.
// The document's bytes are held once: peak memory grows by far less than the file while it is
// signed and validated.  Each side runs three times (every signing on a fresh copy of the
// unsigned document); the medians, their ratios and the goals (at most 1.2 each, memory
// growing by less than a quarter of the document) are printed.  Files are written to the
// bench's own folder, removed at the end.  Exits non-zero when a signature does not validate.
// Usage: sign_bench [folder] [MiB]   (default: the system's temporary folder, 1024 MiB)
#include "BenchSupport.h"
#include "SigTestSupport.h"
#include "TestHost.h"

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
#include <vector>

namespace {

// The process's peak resident memory so far, in MiB.
long PeakMiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

constexpr int kRuns = 3;
constexpr double kGoal = 1.2;

} // namespace

int main(int argc, char** argv) {
    const bench::Scratch scratch("sign_bench", argc, argv);
    long mib = argc > 2 ? std::atol(argv[2]) : 1024;
    const std::string unsigned_ = (scratch / "unsigned.pdf").string();
    const std::string path = (scratch / "sign_bench.pdf").string();
    const std::string copy = (scratch / "copy.pdf").string();
    bench::WriteFormWithLargeStream(unsigned_, sigtest::ReadFile(sigtest::DataDir() / "form.pdf"),
                                    mib);
    std::printf("document: %ld MiB\n", mib);

    // The physical limit: reading and hashing the bytes once, copying them, flushing the copy.
    const std::string quoted = bench::Quote(unsigned_), quotedCopy = bench::Quote(copy);
    std::vector<double> dgst, cp, sign, validate;
    for (int i = 0; i < kRuns; ++i) {
        dgst.push_back(
            bench::Seconds([&] { bench::Run("openssl dgst -sha256 " + quoted + " > /dev/null"); }));
        cp.push_back(bench::Seconds(
            [&] { bench::Run("cp " + quoted + " " + quotedCopy + " && sync " + quotedCopy); }));
        std::filesystem::remove(copy);
    }

    sigtest::BootWithBundle();
    tarv::host::Host::Get().RecordCalls(false);
    int status = 0;
    sigtest::TestHandler handler;
    long peakOpen = 0, peakSigned = 0, peakValidated = 0;
    for (int i = 0; i < kRuns; ++i) {
        std::filesystem::copy_file(unsigned_, path,
                                   std::filesystem::copy_options::overwrite_existing);
        CPDDoc doc = sigtest::OpenDocument(path);
        peakOpen = PeakMiB();
        sign.push_back(bench::Seconds([&] { sigtest::SignDocumentField(doc, path, handler, {}); }));
        peakSigned = std::max(peakSigned, PeakMiB());
        doc.Close();
    }
    for (int i = 0; i < kRuns; ++i) {
        CPDDoc doc = sigtest::OpenDocument(path);
        long before = PeakMiB();
        CSigDict sd;
        sigtest::Bind(sd, doc, sigtest::FindField(doc, "Sig1").DictGet(QelAtom("V")));
        validate.push_back(bench::Seconds([&] {
            sd.Load();
            sd.Validate(&handler.rec, handler.rec.engine);
        }));
        peakValidated = std::max(peakValidated, PeakMiB() - before + peakOpen);
        if (sd.sigInfo.Digest() != kSigValTrue) {
            std::printf("the signature did not validate\n");
            status = 1;
        }
        doc.Close();
    }

    const double d = bench::Median(dgst), c = bench::Median(cp);
    const double s = bench::Median(sign), v = bench::Median(validate);
    std::printf("medians of %d runs: openssl dgst -sha256 %.2f s, cp + sync %.2f s\n", kRuns, d, c);
    std::printf("signing    %.2f s against dgst + cp + sync %.2f s\n", s, d + c);
    bench::PrintVerdict("signing", s / (d + c), kGoal);
    std::printf("validating %.2f s against dgst %.2f s\n", v, d);
    bench::PrintVerdict("validating", v / d, kGoal);
    std::printf("peak memory: %ld MiB open, %ld MiB signed, %ld MiB validated\n", peakOpen,
                peakSigned, peakValidated);
    const bool grew = peakSigned - peakOpen > mib / 4 || peakValidated - peakOpen > mib / 4;
    std::printf("memory: %s\n", grew ? "MISSED, it grew by a second copy of the document"
                                      : "met, no second copy of the document");
    return status;
}
