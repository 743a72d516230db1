// Per-object decryption against qpdf, in one run: a generated 100 MB document is encrypted with
// AES-128 by qpdf; the host opens it with the file key qpdf reports (the encryption dictionary
// handed to a crypt handler of its own, so the host decrypts with the handler's key) and writes
// a decrypted copy, against `qpdf --password-is-hex-key --decrypt` of the same file; the
// medians of several runs, their ratio and the goal (at most 1.5) are printed.  Files are
// written to the bench's own folder, removed at the end.  Exits non-zero when the host's copy
// fails qpdf --check.
// Usage: crypt_bench [folder]   (default: the system's temporary folder)
#include "BenchSupport.h"
#include "pdf/model/Document.h"
#include "pdf/security/ObjectCrypt.h"
#include "pdf/model/Pages.h"
#include "pdf/model/SaveFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace tarv::pdf;

namespace {

// 5,000 pages, each with a content stream and a 20 KB image of random bytes.
void Generate(const std::string& path) {
    auto doc = Document::Create(true);
    std::mt19937_64 random(7);
    for (int p = 0; p < 5000; ++p) {
        std::string pixels(20000, '\0');
        for (auto& c : pixels)
            c = static_cast<char>(random());
        auto dict = std::make_shared<Node>(Kind::Dict);
        dict->Put("Type", Object::Name("XObject"));
        dict->Put("Subtype", Object::Name("Image"));
        dict->Put("Width", Object::Int(100));
        dict->Put("Height", Object::Int(200));
        dict->Put("ColorSpace", Object::Name("DeviceGray"));
        dict->Put("BitsPerComponent", Object::Int(8));
        uint32_t image = doc->Add(Object::Stream(dict, pixels));
        uint32_t page = InsertPage(*doc, p - 1, 0, 0, 612, 792);
        std::string content =
            "q 200 0 0 200 100 " + std::to_string(100 + p % 400) + " cm /Im Do Q\n";
        uint32_t contents = doc->Add(Object::Stream(std::make_shared<Node>(Kind::Dict), content));
        Object pg = doc->Get(page);
        Object xobjects = Object::Dict();
        xobjects.node->Put("Im", Object::Ref(image, 0));
        Object resources = Object::Dict();
        resources.node->Put("XObject", xobjects);
        pg.node->Put("Resources", resources);
        pg.node->Put("Contents", Object::Ref(contents, 0));
        doc->Touch(page);
    }
    SavedFile saved;
    SaveOptions full;
    full.full = true;
    if (SaveToPath(*doc, full, path, saved) != 0) std::exit(1);
}

std::shared_ptr<std::string> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::make_shared<std::string>(std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>());
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p))
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const bench::Scratch scratch("crypt_bench", argc, argv);
    const std::string dir = scratch.Path().string();
    std::string plain = dir + "/plain.pdf", enc = dir + "/aes.pdf";
    std::string ours = dir + "/ours.pdf", theirs = dir + "/qpdf.pdf";
    std::printf("generating %s ...\n", plain.c_str());
    Generate(plain);
    bench::Run("qpdf --object-streams=disable --encrypt u o 128 --use-aes=y -- " +
               bench::Quote(plain) + " " + bench::Quote(enc));
    std::string shown = Output("qpdf --show-encryption-key --password=u --show-encryption " +
                               bench::Quote(enc));
    size_t at = shown.find("Encryption key = ");
    if (at == std::string::npos) return 1;
    std::string hex = shown.substr(at + 17, 32), key;
    for (size_t k = 0; k < hex.size(); k += 2)
        key.push_back(static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16)));
    std::printf("size: %.1f MB\n", std::filesystem::file_size(enc) / 1e6);
    bench::Run("cat " + bench::Quote(enc) + " > /dev/null"); // both sides read from the page cache

    bench::Compare(
        "open and write decrypted", "qpdf --decrypt", 1.5, 3, 0,
        [&] {
            auto doc = Document::Open(Slurp(enc));
            Object encrypt = *doc->Trailer().node->Find("Encrypt");
            auto crypt = std::make_shared<ObjectCrypt>(ReadCryptLayout(*doc, encrypt));
            for (const std::string& f : FiltersNeedingKeys(crypt->Layout()))
                crypt->SetKey(f, key);
            doc->Crypt().SetHandler(crypt);
            doc->DropLoaded();
            doc->Trailer().node->Remove("Encrypt");
            doc->Touch(kTrailerOwner);
            doc->Crypt().SetWriter(nullptr, 0);
            SavedFile saved;
            SaveOptions full;
            full.full = true;
            if (SaveToPath(*doc, full, ours, saved) != 0) std::exit(1);
        },
        [&] {
            bench::Run("qpdf --password=" + hex + " --password-is-hex-key --decrypt " +
                       bench::Quote(enc) + " " + bench::Quote(theirs));
        });
    bool same = Output("qpdf --check " + bench::Quote(ours) + " 2>&1")
                    .find("No syntax or stream encoding errors") != std::string::npos;
    std::printf("qpdf --check of the host's copy: %s\n", same ? "passed" : "FAILED");
    return same ? 0 : 1;
}
