// What every run costs: `tarvix verify` of a small signed document (about 18 KB) against
// `openssl cms -verify` of the same signature over the same signed bytes, and `tarvix start`
// (loading and starting the bundle, nothing else) against `openssl version`; each at most
// twice its peer.  Whole processes, run in turn with their peer.
//
// The document is made here: one page with a text of about 16 KB, signed once with
// `tarvix sign` by an ID that openssl makes for the run.  Outside the clock the signature's
// /Contents and its /ByteRange bytes are cut into files of their own for openssl.  Each run of
// ours must print one line that says valid and exit 0; each of openssl's must exit 0, and
// `openssl version` must name OpenSSL.
// Usage: small_verify_bench [folder] [runs]   (default: the temporary folder, 21 runs)
#include "BenchSupport.h"

#include <sstream>

namespace {

namespace fs = std::filesystem;
using bench::Quote;

constexpr double kGoal = 2.0;

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = bench::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// A one-page document whose content stream shows lines of text, bytes long in all.
void WriteDocument(const fs::path& path, size_t bytes) {
    std::string content = "BT /F1 9 Tf 40 760 Td 11 TL\n";
    for (int line = 0; content.size() < bytes; ++line)
        content += "(Line " + std::to_string(line) + " of the small document, in words.) '\n";
    content += "ET";
    std::ofstream(path, std::ios::binary) << bench::RawFile(
        "%PDF-1.7",
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
         "/Resources << /Font << /F1 5 0 R >> >> >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
             "\nendstream",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        " /ID [<736d616c6c> <736d616c6c>]");
}

// The signed bytes of the file's one signature into content, its value (DER) into der.
void CutSignature(const fs::path& file, const fs::path& content, const fs::path& der) {
    const std::string text = ReadText(file);
    const size_t at = text.rfind("/ByteRange");
    long long r[4];
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at, "/ByteRange [%lld %lld %lld %lld", &r[0], &r[1], &r[2],
                    &r[3]) != 4)
        throw std::runtime_error("no /ByteRange in " + file.string());
    std::ofstream(content, std::ios::binary)
        << text.substr(static_cast<size_t>(r[0]), static_cast<size_t>(r[1]))
        << text.substr(static_cast<size_t>(r[2]), static_cast<size_t>(r[3]));
    // The gap between the ranges is the hex string <...> of the value, zeros behind.
    std::string hex = text.substr(static_cast<size_t>(r[1]) + 1,
                                  static_cast<size_t>(r[2] - r[1]) - 2);
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    // A DER SEQUENCE with its length: the padding behind it is no part of the value.
    const auto b = [&](size_t i) { return static_cast<uint8_t>(bytes.at(i)); };
    size_t length = b(1), head = 2;
    if (length & 0x80) {
        const size_t n = length & 0x7F;
        length = 0;
        for (size_t i = 0; i < n; ++i)
            length = length << 8 | b(2 + i);
        head += n;
    }
    std::ofstream(der, std::ios::binary) << bytes.substr(0, head + length);
}

// Runs ours and the peer in turn, each run's outcome checked, and prints the verdict.
bool Compare(const std::string& what, const std::string& peer, int runs,
             const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
             const fs::path& log, const std::function<bool(const bench::Finished&)>& oursRight,
             const std::function<bool(const bench::Finished&)>& theirsRight) {
    std::vector<double> here, there;
    bool right = true;
    for (int i = 0; i < runs; ++i) {
        const bench::Finished a = bench::RunProgram(ours, log);
        const bench::Finished b = bench::RunProgram(theirs, log);
        if (!oursRight(a) || !theirsRight(b)) {
            std::printf("%s: run %d: a wrong result: ours (%d) said:\n%s\n%s (%d) said:\n%s\n",
                        what.c_str(), i + 1, a.status, a.out.c_str(), peer.c_str(), b.status,
                        b.out.c_str());
            right = false;
        }
        here.push_back(a.seconds);
        there.push_back(b.seconds);
    }
    const double x = bench::Median(here), y = bench::Median(there);
    std::printf("%s: median of %d runs: ours %.2f ms, %s %.2f ms\n", what.c_str(), runs, 1000 * x,
                peer.c_str(), 1000 * y);
    bench::PrintVerdict(what, x / y, kGoal);
    std::fflush(stdout);
    return right;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const bench::Scratch scratch("small_verify_bench", argc, argv);
        const fs::path& work = scratch.Path();
        const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
        const fs::path log = work / "command.log";
        bench::MakeSignerID(work);
        const fs::path base = work / "base.pdf", file = work / "signed.pdf";
        WriteDocument(base, 12 << 10);
        bench::Run(Quote(TARVIX_PROGRAM) + " sign " + Quote(base.string()) + " -o " +
                   Quote(file.string()) + " --id " + Quote((work / "id.p12").string()) +
                   " --password-file " + Quote((work / "password").string()) + " >" +
                   Quote(log.string()) + " 2>&1");
        std::printf("the signed document: %ju bytes\n", static_cast<uintmax_t>(fs::file_size(file)));
        const fs::path content = work / "signed-bytes.bin", der = work / "signature.der";
        CutSignature(file, content, der);

        const std::string cert = (work / "cert.pem").string();
        const std::vector<std::string> verify = {TARVIX_PROGRAM, "verify", file.string(),
                                                 "--trust", cert};
        const std::vector<std::string> cms = {
            "openssl", "cms",     "-verify",       "-binary", "-inform", "DER",
            "-in",     der.string(), "-content", content.string(), "-CAfile", cert,
            "-purpose", "any",    "-out",          "/dev/null"};
        const auto valid = [](const bench::Finished& f) {
            std::istringstream lines(f.out);
            int n = 0;
            for (std::string line; std::getline(lines, line);)
                n += line.find(": valid. ") != std::string::npos;
            return f.status == 0 && n == 1;
        };
        const auto exited = [](const bench::Finished& f) { return f.status == 0; };
        bool right = Compare("tarvix verify of a small document", "openssl cms -verify", runs,
                             verify, cms, log, valid, exited);
        right &= Compare(
            "tarvix start", "openssl version", runs, {TARVIX_PROGRAM, "start"},
            {"openssl", "version"}, log, exited, [](const bench::Finished& f) {
                return f.status == 0 && f.out.rfind("OpenSSL ", 0) == 0;
            });
        if (!right) std::printf("a run gave a wrong result\n");
        return right ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "small_verify_bench: %s\n", e.what());
        return 1;
    }
}
