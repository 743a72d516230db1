// `tarvix verify` of a 64 MiB document carrying 1, 10 and 50 signatures against the sum, over
// its signatures, of one `openssl dgst -sha256` of each signature's signed ranges: the work of
// verifying should grow with the bytes each signature signs and with nothing else.
//
// The document is made here: four pages, each showing a 16 MiB Flate image of pseudo-random
// pixels, signed again and again with `tarvix sign` (a new invisible field each time) by an ID
// that openssl makes for the run; the files after 1, 10 and 50 signatures are kept.  Each run
// times `tarvix verify` of a file (every line must say valid, the exit status 0) and then, for
// each /ByteRange of the file, `openssl dgst -sha256` of those ranges (cut into a file of their
// own before the clock starts).  The medians, their ratio and the goal (at most 1.05) are
// printed per count, and the peak memory of each count: 50 signatures at most 4 MiB above
// one, since what a signature needs is let go when its line is printed.  Everything is
// written to the bench's own folder, removed at the end.
// Usage: verify_count_bench [folder] [MiB] [runs]   (default: temporary folder, 64 MiB, 5 runs)
#include "BenchSupport.h"

#include <zlib.h>

#include <sstream>

namespace {

namespace fs = std::filesystem;
using bench::Quote;

constexpr int kPages = 4;
constexpr int kCounts[] = {1, 10, 50};
constexpr double kGoal = 1.05;
constexpr long kMemoryGoalKiB = 4 << 10; // above one signature's peak

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = bench::ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// The command's exit status; what it wrote (both streams) goes to `out`.
int Status(const std::string& command, const fs::path& out) {
    const int rc = std::system((command + " >" + Quote(out.string()) + " 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Pseudo-random pixels of one page's image, Flate-compressed.
std::string Image(size_t bytes, uint64_t seed) {
    std::string pixels(bytes, '\0');
    uint64_t x = seed;
    for (size_t i = 0; i + 8 <= bytes; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&pixels[i], &x, 8);
    }
    uLongf n = compressBound(static_cast<uLong>(bytes));
    std::string out(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n,
                  reinterpret_cast<const Bytef*>(pixels.data()), static_cast<uLong>(bytes),
                  1) != Z_OK)
        throw std::runtime_error("zlib");
    out.resize(n);
    return out;
}

// The unsigned document: a catalogue, a page tree and kPages pages, each with its image, its
// content and a font; mib MiB of images in all.
void WriteBase(const fs::path& path, long mib) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::vector<size_t> offsets;
    size_t at = 0;
    auto put = [&](const std::string& s) {
        f.write(s.data(), static_cast<std::streamsize>(s.size()));
        at += s.size();
    };
    auto object = [&](const std::string& body) {
        offsets.push_back(at);
        put(std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n");
    };
    put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int p = 0; p < kPages; ++p)
        kids += std::to_string(4 + 3 * p) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const size_t width = 2048, height = (static_cast<size_t>(mib) << 20) / kPages / (width * 3);
    for (int p = 0; p < kPages; ++p) {
        const int page = 4 + 3 * p, content = page + 1, image = page + 2;
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
               std::to_string(content) +
               " 0 R /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 " +
               std::to_string(image) + " 0 R >> >> >>");
        const std::string text = "q 512 0 0 600 50 120 cm /Im1 Do Q BT /F1 14 Tf 50 80 Td (Page " +
                                 std::to_string(p + 1) + ") Tj ET";
        object("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text +
               "\nendstream");
        const std::string data = Image(width * height * 3, 0x9E3779B97F4A7C15ull + p);
        object("<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
               std::to_string(height) +
               " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
               std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
    const size_t xref = at;
    put("xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
    char entry[32];
    for (size_t off : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
        put(entry);
    }
    put("trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
        " /Root 1 0 R /ID [<62656e6368> <62656e6368>] >>\nstartxref\n" + std::to_string(xref) +
        "\n%%EOF\n");
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

struct Range {
    long long start, length;
};

// The signed ranges of each signature of the file, from its /ByteRange entries.
std::vector<std::vector<Range>> ByteRanges(const fs::path& path) {
    const std::string text = ReadText(path);
    std::vector<std::vector<Range>> out;
    for (size_t at = text.find("/ByteRange"); at != std::string::npos;
         at = text.find("/ByteRange", at + 1)) {
        long long r[4];
        if (std::sscanf(text.c_str() + at, "/ByteRange [%lld %lld %lld %lld", &r[0], &r[1], &r[2],
                        &r[3]) == 4)
            out.push_back({{r[0], r[1]}, {r[2], r[3]}});
    }
    return out;
}

void Cut(const std::string& file, const std::vector<Range>& ranges, const fs::path& out) {
    std::ifstream in(file, std::ios::binary);
    std::ofstream o(out, std::ios::binary | std::ios::trunc);
    std::vector<char> buffer(1 << 20);
    for (const Range& r : ranges) {
        in.seekg(r.start);
        for (long long left = r.length; left > 0;) {
            const auto n = static_cast<std::streamsize>(
                std::min<long long>(left, static_cast<long long>(buffer.size())));
            in.read(buffer.data(), n);
            o.write(buffer.data(), n);
            left -= n;
        }
    }
    if (!in || !o) throw std::runtime_error("cannot cut the ranges of " + file);
}

} // namespace

int main(int argc, char** argv) {
    const bench::Scratch scratch("verify_count_bench", argc, argv);
    const fs::path& work = scratch.Path();
    const long mib = argc > 2 ? std::atol(argv[2]) : 64;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::string tarvix = Quote(TARVIX_PROGRAM);
    const fs::path log = work / "command.log";

    // The signer's own ID, made by openssl for the run.
    bench::MakeSignerID(work);
    const fs::path base = work / "signed-0.pdf";
    WriteBase(base, mib);
    if (Status("qpdf --check " + Quote(base.string()), log) != 0)
        throw std::runtime_error("qpdf --check of the document: " + ReadText(log));

    std::printf("signing %ld MiB %d times\n", mib, kCounts[std::size(kCounts) - 1]);
    std::fflush(stdout);
    fs::path last = base;
    for (int n = 1; n <= kCounts[std::size(kCounts) - 1]; ++n) {
        const fs::path next = work / ("signed-" + std::to_string(n) + ".pdf");
        if (Status(tarvix + " sign " + Quote(last.string()) + " -o " + Quote(next.string()) +
                       " --id " + Quote((work / "id.p12").string()) + " --password-file " +
                       Quote((work / "password").string()),
                   log) != 0)
            throw std::runtime_error("tarvix sign: " + ReadText(log));
        if (std::find(std::begin(kCounts), std::end(kCounts), n - 1) == std::end(kCounts))
            fs::remove(last);
        last = next;
    }

    int status = 0;
    std::vector<long> peaks; // KiB, the largest of the runs, per count
    for (int count : kCounts) {
        const fs::path file = work / ("signed-" + std::to_string(count) + ".pdf");
        const std::vector<std::vector<Range>> signatures = ByteRanges(file);
        if (signatures.size() != static_cast<size_t>(count)) {
            std::printf("%d signatures: %zu byte ranges in the file\n", count, signatures.size());
            return 1;
        }
        const std::string what = "tarvix verify, " + std::to_string(count) + " signatures";
        const std::vector<std::string> verify = {TARVIX_PROGRAM, "verify", file.string(),
                                                 "--trust", (work / "cert.pem").string()};
        std::vector<double> ours, theirs;
        long peak = 0;
        for (int run = 1; run <= runs; ++run) {
            const bench::Finished f = bench::RunProgram(verify, log);
            ours.push_back(f.seconds);
            peak = std::max(peak, f.peakKiB);
            const int rc = f.status;
            const std::string& out = f.out;
            std::istringstream lines(out);
            int valid = 0;
            for (std::string line; std::getline(lines, line);)
                valid += line.find(": valid. ") != std::string::npos;
            if (rc != 0 || valid != count) {
                std::printf("%s: status %d, %d valid lines:\n%s", what.c_str(), rc, valid,
                            out.c_str());
                status = 1;
            }
            double sum = 0;
            for (const std::vector<Range>& ranges : signatures) {
                const fs::path cut = work / "ranges.bin";
                Cut(file.string(), ranges, cut);
                int dgst = 0;
                sum += bench::Seconds(
                    [&] { dgst = Status("openssl dgst -sha256 " + Quote(cut.string()), log); });
                if (dgst != 0) throw std::runtime_error("openssl dgst: " + ReadText(log));
                fs::remove(cut);
            }
            theirs.push_back(sum);
            std::printf("%s: run %d: ours %.4f s, openssl dgst of each signature's ranges %.4f s\n",
                        what.c_str(), run, ours.back(), theirs.back());
        }
        const double a = bench::Median(ours), b = bench::Median(theirs);
        std::printf("%s: median of %d runs: ours %.4f s, openssl dgst of each signature's ranges "
                    "%.4f s; peak memory %.1f MiB\n",
                    what.c_str(), runs, a, b, peak / 1024.0);
        bench::PrintVerdict(what, a / b, kGoal);
        std::fflush(stdout);
        peaks.push_back(peak);
    }
    const long above = peaks.back() - peaks.front();
    std::printf("peak memory of %d signatures: %.1f MiB above one signature's (%.1f MiB), goal <= "
                "%.1f MiB: %s\n",
                kCounts[std::size(kCounts) - 1], above / 1024.0, peaks.front() / 1024.0,
                kMemoryGoalKiB / 1024.0, above <= kMemoryGoalKiB ? "met" : "MISSED");
    if (status) std::printf("a verification failed\n");
    return status;
}
