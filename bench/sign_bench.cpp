// `tarvix sign` of a 1 GiB document, the whole program (the bundle loaded, a digital ID made by
// openssl opened, the document opened and saved for signing, the signed bytes hashed, the
// value written in place, the file flushed and put in place), against the least that work
// takes: `openssl dgst -sha256` of the file, `cp` of it and `sync` of the copy, in one run.
// Both run in turn several times on the same document (each signing writes a fresh OUT); the
// medians, the ratio and the goal (at most 1.2) are printed, and the peak memory of each
// signing (its maximum resident set) against 64 MiB plus the objects of the document's last
// revision (its stream's data not counted).  The output is checked after the runs, outside
// the clock: the signed file's byte range covers all but the value (tests/e2e/sign-check.py),
// `openssl cms -verify` accepts the value over the signed bytes and refuses them with one byte
// flipped, OUT begins with the whole of IN, and IN's digest is the same before, during and
// after the runs.  Files, the profile among them, are written to the bench's own folder,
// removed at the end.  Exits non-zero when a signing or a check fails.
// Usage: sign_bench [folder] [MiB]   (default: the temporary folder, 1024 MiB)
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Quote;

constexpr int kRuns = 5;
constexpr double kGoal = 1.2;
constexpr long kMemoryGoalMiB = 64;

bench::Finished Shell(const std::string& command, const fs::path& log) {
    return bench::RunProgram({"/bin/sh", "-c", command}, log);
}

// The first word of `openssl dgst -sha256 -r`'s line.
std::string DigestOf(const bench::Finished& dgst) {
    return dgst.status == 0 ? dgst.out.substr(0, dgst.out.find(' ')) : "(failed)";
}

} // namespace

int main(int argc, char** argv) {
    const bench::Scratch scratch("sign_bench", argc, argv);
    const fs::path& work = scratch.Path();
    const long mib = argc > 2 ? std::atol(argv[2]) : 1024;
    const std::string src = TARV_SOURCE_DIR;
    const fs::path in = work / "in.pdf", out = work / "out.pdf", copy = work / "copy.pdf";
    const fs::path log = work / "run.log", small = work / "small.pdf";
    int failures = 0;
    auto check = [&](bool ok, const std::string& what, const std::string& detail = "") {
        if (ok) return;
        std::printf("FAILED: %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        ++failures;
    };

    // A self-signed digital ID, and the form padded with one stream of mib MiB.
    bench::Run("cd " + Quote(work.string()) +
               " && openssl req -x509 -newkey rsa:2048 -nodes -keyout signer.key -out signer.pem"
               " -days 30 -subj /CN=Bench -addext keyUsage=critical,digitalSignature >/dev/null"
               " 2>&1 && openssl pkcs12 -export -legacy -in signer.pem -inkey signer.key"
               " -passout pass:signer-pass -out signer.p12 && printf 'signer-pass\\n' >password"
               " && chmod 600 password");
    const std::vector<uint8_t> form = bench::ReadAll(src + "/RizOre/core/Tests/testdata/form.pdf");
    bench::WriteFormWithLargeStream(in.string(), std::string(form.begin(), form.end()), mib);
    fs::copy_file(src + "/RizOre/core/Tests/testdata/form.pdf", small);
    bench::Run("sync " + Quote(in.string())); // its own writing is not timed with a run's
    const size_t inSize = fs::file_size(in);
    const size_t lastRevision = inSize - form.size() - (static_cast<size_t>(mib) << 20);
    std::printf("document: %ld MiB, its last revision %zu bytes besides its stream's data\n", mib,
                lastRevision);

    auto sign = [&](const fs::path& document) {
        return bench::RunProgram({TARVIX_PROGRAM, "sign", document.string(), "-o", out.string(),
                                  "--id", (work / "signer.p12").string(), "--password-file",
                                  (work / "password").string(), "--field", "Sig1"},
                                 log);
    };
    const std::string dgstCommand = "openssl dgst -sha256 -r " + Quote(in.string());
    const std::string copyCommand = "cp " + Quote(in.string()) + " " + Quote(copy.string()) +
                                    " && sync " + Quote(copy.string());
    const std::string inDigest = DigestOf(Shell(dgstCommand, log));

    const bench::Finished smallRun = sign(small);
    check(smallRun.status == 0, "tarvix sign of the form alone", smallRun.out);
    fs::remove(out);

    std::vector<double> ours, dgst, cp, reference;
    long peakKiB = 0;
    for (int i = 0; i < kRuns; ++i) {
        fs::remove(out);
        fs::remove(copy);
        const bench::Finished s = sign(in);
        check(s.status == 0 && s.out.find("signed Sig1 of ") == 0, "tarvix sign", s.out);
        ours.push_back(s.seconds);
        peakKiB = std::max(peakKiB, s.peakKiB);
        const bench::Finished d = Shell(dgstCommand, log);
        const bench::Finished c = Shell(copyCommand, log);
        check(d.status == 0 && c.status == 0, "the reference", d.out + c.out);
        check(DigestOf(d) == inDigest, "IN changed during the runs");
        dgst.push_back(d.seconds);
        cp.push_back(c.seconds);
        reference.push_back(d.seconds + c.seconds);
        std::printf("run %d: tarvix sign %.3f s (%ld MiB); openssl dgst %.3f s + cp and sync %.3f s"
                    " = %.3f s\n",
                    i + 1, s.seconds, s.peakKiB >> 10, d.seconds, c.seconds, reference.back());
        std::fflush(stdout);
    }
    fs::remove(copy);

    // The last OUT, judged by others.
    const std::string w = Quote(work.string());
    const bench::Finished judged =
        Shell("/usr/bin/python3 " + Quote(src + "/tests/e2e/sign-check.py") + " " +
                  Quote(out.string()) + " Sig1 " + w + " subfilter=orvq.pkcs7.detached",
              log);
    check(judged.status == 0, "the signed file's byte range (sign-check.py)", judged.out);
    const std::string verify =
        "cd " + w +
        " && openssl cms -verify -binary -inform DER -in sig.der"
        " -content ranges.bin -CAfile signer.pem -purpose any -out /dev/null";
    const bench::Finished good = Shell(verify, log);
    check(good.status == 0 && good.out.find("Verification successful") != std::string::npos,
          "openssl cms -verify of the signed bytes", good.out);
    {
        // One byte of the large stream flipped in the signed bytes.
        std::FILE* f = std::fopen((work / "ranges.bin").c_str(), "r+b");
        const long at = static_cast<long>(inSize / 2);
        int byte = f && std::fseek(f, at, SEEK_SET) == 0 ? std::fgetc(f) : EOF;
        check(byte != EOF && std::fseek(f, at, SEEK_SET) == 0 && std::fputc(byte ^ 1, f) != EOF,
              "flipping a signed byte");
        if (f) std::fclose(f);
    }
    const bench::Finished flipped = Shell(verify, log);
    check(flipped.status != 0 && flipped.out.find("Verification successful") == std::string::npos,
          "openssl cms -verify accepted a flipped byte", flipped.out);
    const bench::Finished prefix = Shell("cmp -n " + std::to_string(inSize) + " " +
                                             Quote(in.string()) + " " + Quote(out.string()),
                                         log);
    check(prefix.status == 0, "OUT does not begin with IN", prefix.out);
    check(DigestOf(Shell(dgstCommand, log)) == inDigest, "IN changed");

    const double o = bench::Median(ours), r = bench::Median(reference);
    std::printf("medians of %d runs: tarvix sign %.3f s; openssl dgst -sha256 %.3f s, cp and sync "
                "%.3f s, together %.3f s\n",
                kRuns, o, bench::Median(dgst), bench::Median(cp), r);
    bench::PrintVerdict("tarvix sign " + std::to_string(mib) + " MiB against dgst, cp and sync",
                        o / r, kGoal);
    const double memoryGoal = kMemoryGoalMiB + double(lastRevision) / (1 << 20);
    std::printf("peak memory: %.1f MiB at most over the runs (the form alone: %.1f MiB), goal <= "
                "%.1f MiB: %s\n",
                peakKiB / 1024.0, smallRun.peakKiB / 1024.0, memoryGoal,
                peakKiB / 1024.0 <= memoryGoal ? "met" : "MISSED");
    std::printf("output: %s\n", failures ? "WRONG" : "checked (cms -verify, a flipped byte, IN)");
    return failures ? 1 : 0;
}
