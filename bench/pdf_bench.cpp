// The object layer against independent tools, in one run:
//   open a generated 100 MB, 5,000-page document and walk every object (decoding every
//   stream) against `qpdf --check` of the same file; and
//   append an incremental update to it (through a temporary file and a rename, as the host's
//   save does) against `cp` of the same file, and against `cp` and `sync`.
// The medians of several runs, their ratios and the goals (open and walk at most 1.0, the
// update at most 2.0 of cp and 1.0 of cp and sync) are printed.  Files are written to the
// bench's own folder, removed at the end.  Exits non-zero when qpdf --check fails.
// Usage: pdf_bench [folder]   (default: the system's temporary folder)
#include "BenchSupport.h"
#include "pdf/model/Document.h"
#include "pdf/model/Filters.h"
#include "pdf/model/Pages.h"
#include "pdf/model/SaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tarv::pdf;

namespace {

// 5,000 pages, each drawing an image XObject of 20 KB of random bytes (Flate data that does
// not shrink), with a small content stream: about 100 MB.
void Generate(const std::string& path, int pages) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offs(3 + 3 * static_cast<size_t>(pages), 0);
    auto obj = [&](size_t num, const std::string& body) {
        offs[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    };
    auto stream = [&](size_t num, const std::string& dict, const std::string& data) {
        offs[num] = out.size();
        out += std::to_string(num) + " 0 obj\n<< " + dict + " /Length " +
               std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" + data +
               "\nendstream\nendobj\n";
    };
    obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int p = 0; p < pages; ++p)
        kids += std::to_string(3 + 3 * p) + " 0 R ";
    obj(2, "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>");
    uint64_t seed = 12345;
    for (int p = 0; p < pages; ++p) {
        size_t page = 3 + 3 * static_cast<size_t>(p);
        obj(page,
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im " +
                std::to_string(page + 2) + " 0 R >> >> /Contents " + std::to_string(page + 1) +
                " 0 R >>");
        stream(
            page + 1, "",
            FlateEncode("q 200 0 0 200 100 " + std::to_string(100 + p % 400) + " cm /Im Do Q\n"));
        std::string pixels(20000, '\0');
        for (auto& c : pixels)
            c = static_cast<char>((seed = seed * 6364136223846793005ULL + 1442695040888963407ULL) >>
                                  56);
        stream(page + 2,
               "/Type /XObject /Subtype /Image /Width 100 /Height 200 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8",
               FlateEncode(pixels));
    }
    size_t x = out.size();
    out += "xref\n0 " + std::to_string(offs.size()) + "\n0000000000 65535 f\r\n";
    char line[32];
    for (size_t k = 1; k < offs.size(); ++k) {
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", offs[k]);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offs.size()) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(x) + "\n%%EOF\n";
    std::ofstream(path, std::ios::binary) << out;
}

// The file's bytes, with room for an update, as the host reads a document.
std::shared_ptr<std::string> Slurp(const std::string& path) {
    auto bytes = std::make_shared<std::string>();
    bytes->reserve(std::filesystem::file_size(path) + (1u << 16));
    std::ifstream in(path, std::ios::binary);
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        bytes->append(buf, static_cast<size_t>(in.gcount()));
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    const bench::Scratch scratch("pdf_bench", argc, argv);
    const std::string file = (scratch / "doc.pdf").string(), copy = (scratch / "cp.pdf").string();
    const std::string quoted = bench::Quote(file), quotedCopy = bench::Quote(copy);
    std::printf("generating %s ...\n", file.c_str());
    Generate(file, 5000);
    std::printf("size: %.1f MB\n", std::filesystem::file_size(file) / 1e6);
    bench::Run("cat " + quoted + " > /dev/null"); // both sides read from the page cache

    size_t objects = 0, streamBytes = 0, pages = 0;
    bench::Compare(
        "open and walk", "qpdf --check", 1.0, 3, 0,
        [&] {
            objects = streamBytes = 0;
            auto doc = Document::Open(Slurp(file));
            for (uint32_t num : doc->ObjectNumbers()) {
                const Object& o = doc->Get(num);
                if (o.kind == Kind::Stream) streamBytes += doc->StreamData(o, num).size();
                ++objects;
            }
            pages = ListPages(*doc).size();
        },
        [&] { bench::Run("qpdf --check " + quoted + " > /dev/null 2>&1"); });
    std::printf("walked %zu objects, %zu pages, %.0f MB decoded\n", objects, pages,
                streamBytes / 1e6);

    auto doc = Document::Open(Slurp(file));
    const auto save = [&] {
        Object root = doc->Root();
        root.node->Put("BenchMark", Object::String("incremental update"));
        doc->Touch(*root.node);
        SavedFile saved;
        int source = open(file.c_str(), O_RDONLY);
        int err = SaveToPath(*doc, SaveOptions{}, file, saved, source);
        close(source);
        if (err) {
            std::printf("save failed: errno %d\n", err);
            std::exit(1);
        }
        const SaveResult& r = saved.result;
        doc->Rebase(saved.added, r.written, r.xrefOffset, r.xrefStream, r.end, false);
    };
    bench::Compare("incremental update (flushed, renamed)", "cp", 2.0, 3, 0, save,
                   [&] { bench::Run("cp " + quoted + " " + quotedCopy); });
    bench::Compare("incremental update (flushed, renamed)", "cp and sync", 1.0, 3, 0, save,
                   [&] { bench::Run("cp " + quoted + " " + quotedCopy + " && sync " + quotedCopy); });
    int check = std::system(("qpdf --check " + quoted + " > /dev/null 2>&1").c_str());
    std::printf("qpdf --check of the updated file: %s\n", check == 0 ? "passed" : "FAILED");
    return check == 0 ? 0 : 1;
}
