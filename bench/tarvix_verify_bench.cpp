// `tarvix verify` of a signed 1 GiB document (the whole program: the bundle loaded and started,
// the document opened, the signature validated with the signer's root trusted for the run)
// against `openssl dgst -sha256` of the file (goal: at most 1.2) and against extracting the same
// byte ranges with head and tail and `openssl cms -verify -binary -content` over them (goal: at
// most 1.5), in one run; the peak memory of every tarvix run (its maximum resident set, from
// the kernel's accounting of the child) against 64 MiB. The signature is openssl's
// (tarvix_verify_sign.py). The results are checked: tarvix's line "Sig1: valid." with exit
// status 0, openssl's "Verification successful" and a digest of 64 hex digits; with one signed
// byte flipped, tarvix's "Sig1: invalid." with exit status 1. Files, the profile among
// them, are written to the bench's own folder, removed at the end. Exits non-zero when a check
// fails.
// Usage: tarvix_verify_bench [folder] [MiB]   (default: the temporary folder, 1024 MiB)
#include "BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace {

bench::Finished Shell(const std::string& command, const std::string& log) {
    return bench::RunProgram({"/bin/sh", "-c", command}, log);
}

// Flips the byte at offset of path in place.
void Flip(const std::string& path, long long offset) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    unsigned char c = 0;
    if (fd < 0 || ::pread(fd, &c, 1, offset) != 1) throw std::runtime_error("cannot read " + path);
    c ^= 0x01;
    if (::pwrite(fd, &c, 1, offset) != 1) throw std::runtime_error("cannot write " + path);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using bench::Quote;
    const bench::Scratch scratch("tarvix_verify_bench", argc, argv);
    const fs::path& work = scratch.Path();
    const long mib = argc > 2 ? std::atol(argv[2]) : 1024;
    const fs::path padded = work / "padded.pdf", signedPdf = work / "signed.pdf";
    const std::string src = TARV_SOURCE_DIR, log = (work / "child.log").string();
    const std::vector<uint8_t> form = bench::ReadAll(src + "/RizOre/core/Tests/testdata/form.pdf");
    bench::WriteFormWithLargeStream(padded.string(), std::string(form.begin(), form.end()), mib);
    bench::Run("/usr/bin/python3 " + Quote(src + "/bench/tarvix_verify_sign.py") + " " +
               Quote(src) + " " + Quote(work.string()) + " " + Quote(padded.string()) + " " +
               Quote(signedPdf.string()));
    fs::remove(padded);

    // The reference's byte ranges and value, read once outside the timing.
    const std::string script = (work / "ranges.py").string();
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        std::fputs("import sys, pikepdf\n"
                   "p = pikepdf.open(sys.argv[1])\n"
                   "v = p.Root.AcroForm.Fields[0].V\n"
                   "print(' '.join(str(int(x)) for x in v.ByteRange))\n"
                   "open(sys.argv[2], 'wb').write(bytes(v.Contents))\n",
                   f);
        std::fclose(f);
    }
    const std::string value = (work / "value.der").string();
    const bench::Finished ranges =
        bench::RunProgram({"/usr/bin/python3", script, signedPdf.string(), value}, log);
    long long r0, r1, r2, r3;
    if (ranges.status != 0 ||
        std::sscanf(ranges.out.c_str(), "%lld %lld %lld %lld", &r0, &r1, &r2, &r3) != 4) {
        std::printf("no byte range: %s\n", ranges.out.c_str());
        return 1;
    }
    const std::string extracted = (work / "ranges.bin").string();
    const std::string cms = "{ head -c " + std::to_string(r1) + " " + Quote(signedPdf.string()) +
                            "; tail -c +" + std::to_string(r2 + 1) + " " +
                            Quote(signedPdf.string()) + "; } > " + Quote(extracted) +
                            " && openssl cms -verify -binary -inform DER -in " + Quote(value) +
                            " -content " + Quote(extracted) + " -CAfile " +
                            Quote((work / "root.pem").string()) + " -purpose any -out /dev/null";
    const std::vector<std::string> ours = {TARVIX_PROGRAM, "verify", signedPdf.string(), "--trust",
                                           (work / "root.pem").string()};

    int status = 0;
    long peakKiB = 0;
    auto fail = [&](const char* who, const bench::Finished& o) {
        std::printf("%s: status %d: %s", who, o.status, o.out.c_str());
        status = 1;
    };
    auto verify = [&] {
        const bench::Finished o = bench::RunProgram(ours, log);
        peakKiB = std::max(peakKiB, o.peakKiB);
        if (o.status != 0 || o.out.find("Sig1: valid. ") != 0) fail("tarvix verify", o);
    };
    bench::Run("cat " + Quote(signedPdf.string()) + " > /dev/null"); // both start from the cache
    const size_t bytes = static_cast<size_t>(mib) << 20;
    const std::string what = "tarvix verify " + std::to_string(mib) + " MiB";
    bench::Compare(what, "openssl dgst -sha256", 1.2, 5, bytes, verify, [&] {
        const bench::Finished o =
            bench::RunProgram({"openssl", "dgst", "-sha256", signedPdf.string()}, log);
        const size_t eq = o.out.rfind("= ");
        if (o.status != 0 || eq == std::string::npos || o.out.size() - eq - 2 < 64)
            fail("openssl dgst", o);
    });
    bench::Compare(what, "head, tail and openssl cms -verify", 1.5, 3, bytes, verify, [&] {
        const bench::Finished o = Shell(cms, log);
        if (o.status != 0 || o.out.find("Verification successful") == std::string::npos)
            fail("openssl cms -verify", o);
    });
    fs::remove(extracted);
    std::printf("%s: peak memory of the runs %.1f MiB, goal <= 64 MiB: %s\n", what.c_str(),
                peakKiB / 1024.0, peakKiB <= 64 * 1024 ? "met" : "MISSED");

    // One signed byte flipped, in the middle of the large stream: the signature is invalid.
    const long long middle = r1 / 2;
    Flip(signedPdf.string(), middle);
    const bench::Finished flipped = bench::RunProgram(ours, log);
    Flip(signedPdf.string(), middle);
    if (flipped.status != 1 || flipped.out.find("Sig1: invalid. ") != 0)
        fail("tarvix verify of a flipped byte", flipped);
    else
        std::printf("%s: with a signed byte flipped: %s", what.c_str(), flipped.out.c_str());
    if (status) std::printf("a check failed\n");
    return status;
}
