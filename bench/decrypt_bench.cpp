// `tarvix decrypt` of a certificate-encrypted 100 MB document (the whole program: the bundle
// started, the recipient's envelope opened, every stream decrypted into the output) against
// `qpdf --decrypt` of a password-encrypted file of the same content, both AES-128, in one run.
// The document (decrypt_bench.py make) is ten pages, each drawing a 10 MB image.  Each side
// runs several times in turn; the medians of the times and the ratio are printed with the goal
// (at most 1.0), and the largest peak memory (max RSS) of each with its goal (ours at most
// twice qpdf's).  Both outputs are checked: qpdf --check, and the content equal to the plain
// document's (decrypt_bench.py same).  Files, the profile among them, are written to the
// bench's own folder, removed at the end.  Exits non-zero when an output is wrong.
// Usage: decrypt_bench [folder] [MB]   (default: the temporary folder, 100 MB)
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::Quote;

// Runs argv with its output in the log; answers its peak memory in KiB and fails unless it
// exits with status 0.
long RunMeasured(const std::vector<std::string>& argv, const bench::fs::path& log) {
    const bench::Finished run = bench::RunProgram(argv, log);
    if (run.status != 0)
        throw std::runtime_error("failed: " + argv[0] + " " + argv[1] + ": " + run.out);
    return run.peakKiB;
}

bool Passes(const std::string& what, const std::string& command, const std::string& expect) {
    std::string out;
    if (std::FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (size_t n = std::fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        ::pclose(p);
    }
    const bool ok = out.find(expect) != std::string::npos;
    std::printf("%s: %s\n", what.c_str(), ok ? "passed" : ("FAILED: " + out).c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const bench::Scratch scratch("decrypt_bench", argc, argv);
    const long mb = argc > 2 ? std::atol(argv[2]) : 100;
    const std::string src = TARV_SOURCE_DIR, tarvix = TARVIX_PROGRAM;
    const std::string script = "/usr/bin/python3 " + Quote(src + "/bench/decrypt_bench.py");
    const std::string keys = src + "/RizOre/crypt/Tests/testdata/";
    const std::string plain = scratch / "plain.pdf", sealed = scratch / "sealed.pdf";
    const std::string locked = scratch / "locked.pdf";
    const std::string ours = scratch / "ours.pdf", theirs = scratch / "theirs.pdf";
    bench::Run(script + " make " + Quote(plain) + " " + std::to_string(mb));
    bench::Run(Quote(tarvix) + " encrypt " + Quote(plain) + " -o " + Quote(sealed) +
               " --cipher aes128 --recipient " + Quote(keys + "alice.pem") + " > /dev/null");
    bench::Run("qpdf --object-streams=disable --encrypt u o 128 --use-aes=y -- " + Quote(plain) +
               " " + Quote(locked));
    std::printf("sizes: plain %.1f MB, certificate-encrypted %.1f MB, password-encrypted %.1f MB\n",
                double(bench::fs::file_size(plain)) / 1e6,
                double(bench::fs::file_size(sealed)) / 1e6,
                double(bench::fs::file_size(locked)) / 1e6);
    // Both sides read from the page cache.
    bench::Run("cat " + Quote(sealed) + " " + Quote(locked) + " > /dev/null");

    long ourPeak = 0, theirPeak = 0;
    bench::Compare(
        "decrypt", "qpdf --decrypt", 1.0, 7, bench::fs::file_size(sealed),
        [&] {
            ourPeak =
                std::max(ourPeak, RunMeasured({tarvix, "decrypt", sealed, "-o", ours, "--cert",
                                               keys + "alice.pem", "--key", keys + "alice.key.pem"},
                                              scratch / "ours.log"));
        },
        [&] {
            theirPeak = std::max(theirPeak,
                                 RunMeasured({"qpdf", "--password=u", "--decrypt", locked, theirs},
                                             scratch / "theirs.log"));
        });
    std::printf("decrypt: peak memory: ours %.1f MiB, qpdf --decrypt %.1f MiB\n", ourPeak / 1024.0,
                theirPeak / 1024.0);
    bench::PrintVerdict("decrypt: peak memory", double(ourPeak) / double(theirPeak), 2.0);

    bool ok = Passes("qpdf --check of ours", "qpdf --check " + Quote(ours),
                     "No syntax or stream encoding errors");
    ok = Passes("ours against the plain document",
                script + " same " + Quote(plain) + " " + Quote(ours), "same content") &&
         ok;
    ok = Passes("qpdf's against the plain document",
                script + " same " + Quote(plain) + " " + Quote(theirs), "same content") &&
         ok;
    return ok ? 0 : 1;
}
