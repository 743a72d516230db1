// `tarvix verify` of a signed 256 MiB document (the whole program: the bundle loaded and
// started, the document opened, the signature validated with the signer's root trusted for
// the run) against extracting the same byte ranges with head and tail and
// `openssl cms -verify -binary -content` over them, in one run.  The signature is openssl's
// (tarvix_verify_sign.py).  Both sides must say valid: tarvix's line "valid (validity 4)" with
// exit status 0, openssl's "Verification successful"; the ratio of the medians is printed with
// the goal (at most 1.5).  Files, the profile among them, are written to the bench's own
// folder, removed at the end.  Exits non-zero when a verification fails.
// Usage: tarvix_verify_bench [folder] [MiB]   (default: the temporary folder, 256 MiB)
#include "BenchSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome Shell(const std::string& command) {
    Outcome o;
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return o;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), p)) > 0)
        o.out.append(buffer.data(), n);
    const int rc = ::pclose(p);
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return o;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using bench::Quote;
    const bench::Scratch scratch("tarvix_verify_bench", argc, argv);
    const fs::path& work = scratch.Path();
    const long mib = argc > 2 ? std::atol(argv[2]) : 256;
    const fs::path padded = work / "padded.pdf", signedPdf = work / "signed.pdf";
    const std::string src = TARV_SOURCE_DIR;
    const std::vector<uint8_t> form =
        bench::ReadAll(src + "/RizOre/core/Tests/testdata/form.pdf");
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
    const Outcome ranges = Shell("/usr/bin/python3 " + Quote(script) + " " +
                                 Quote(signedPdf.string()) + " " + Quote(value));
    long long r0, r1, r2, r3;
    if (ranges.status != 0 ||
        std::sscanf(ranges.out.c_str(), "%lld %lld %lld %lld", &r0, &r1, &r2, &r3) != 4) {
        std::printf("no byte range: %s\n", ranges.out.c_str());
        return 1;
    }
    const std::string extracted = (work / "ranges.bin").string();
    const std::string reference =
        "{ head -c " + std::to_string(r1) + " " + Quote(signedPdf.string()) + "; tail -c +" +
        std::to_string(r2 + 1) + " " + Quote(signedPdf.string()) + "; } > " + Quote(extracted) +
        " && openssl cms -verify -binary -inform DER -in " + Quote(value) + " -content " +
        Quote(extracted) + " -CAfile " + Quote((work / "root.pem").string()) +
        " -purpose any -out /dev/null";
    const std::string ours = "TARVIX_HOME=" + Quote((work / "profile").string()) + " " +
                             Quote(TARVIX_PROGRAM) + " verify " + Quote(signedPdf.string()) +
                             " --trust " + Quote((work / "root.pem").string());

    int status = 0;
    bench::Compare(
        "tarvix verify " + std::to_string(mib) + " MiB", "head, tail and openssl cms -verify", 1.5,
        3, static_cast<size_t>(mib) << 20,
        [&] {
            const Outcome o = Shell(ours);
            if (o.status != 0 || o.out.find("Sig1: valid (validity 4)") != 0) {
                std::printf("tarvix verify: status %d: %s", o.status, o.out.c_str());
                status = 1;
            }
        },
        [&] {
            const Outcome o = Shell(reference);
            if (o.status != 0 || o.out.find("Verification successful") == std::string::npos) {
                std::printf("openssl cms -verify: status %d: %s", o.status, o.out.c_str());
                status = 1;
            }
        });
    if (status) std::printf("a verification failed\n");
    return status;
}
