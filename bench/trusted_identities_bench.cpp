// The trusted identities' files against qpdf, in one run:
//   opening an address book of 10,000 certificates (the user data file read, both indexes
//   built, the built-in certificates looked up) against `qpdf --json=2` of the same file; and
//   reading an FDF of 10,000 contacts (opened, its version checked, every import entry read as
//   a cabinet) against `qpdf --json=2` of that file.
// The medians of several runs, their ratios and the goal (not slower: at most 1.0) are
// printed.  Files are written to the bench's own folder, removed at the end.
// Usage: trusted_identities_bench [folder]   (default: the system's temporary folder)
#include "BenchSupport.h"

#include "RizOre/AddressBook/CQvkAddressBook.h"

#include "CFDF.h"
#include "CHxCab.h"
#include "CHxPathName.h"
#include "SigTestSupport.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 10000;

std::string Hex(uint32_t n) {
    char out[96];
    // A certificate-sized string of its own per entry (the book reads it as bytes).
    std::snprintf(out, sizeof out, "<3082%08X%080X>", n, n);
    return out;
}

void WriteBook(const std::string& path) {
    std::vector<std::string> objects{""};
    std::string entries;
    for (int i = 0; i < kCount; ++i) {
        objects.push_back("<< /ID " + std::to_string(2000 + i) + " /ABEType 1 /Cert " +
                          Hex(static_cast<uint32_t>(i)) +
                          " /Trust 1 /Editable true /Viewable true /Usage 1 >>");
        entries += std::to_string(i + 2) + " 0 R ";
    }
    objects[0] = "<< /Qvk << /Type /Qvk /V 65537 /User << /Type /User /AddressBook << /Type "
                 "/AddressBook /NextID 20000 /Entries [ " +
                 entries + "] >> >> >> >>";
    std::ofstream(path, std::ios::binary) << bench::RawFile("%QVKLINE-2.1", objects);
}

void WriteFDF(const std::string& path) {
    std::string imports;
    for (int i = 0; i < kCount; ++i)
        imports += "<< /Type /Import /EMail (c" + std::to_string(i) + "@example.org) /Certs [ " +
                   Hex(static_cast<uint32_t>(i)) + " ] >> ";
    std::ofstream(path, std::ios::binary) << bench::RawFile("%FDF-1.2", {"<< /FDF 2 0 R >>", "<< /Qvk 3 0 R >>",
                                                "<< /Type /Qvk /V 131081 /R 131076 /Import [ " +
                                                    imports + "] >>"});
}

} // namespace

int main(int argc, char** argv) {
    bench::Scratch scratch("trusted_identities_bench", argc, argv);
    sigtest::BootWithBundle();
    const std::string book = (scratch.Path() / "addressbook.tarvdata").string(),
                      fdf = (scratch.Path() / "contacts.fdf").string();
    WriteBook(book);
    WriteFDF(fdf);
    const std::string json = (scratch.Path() / "out.json").string();
    bench::Compare(
        "book of 10,000 certificates", "qpdf --json=2", 1.0, 5, 0,
        [&] {
            std::unique_ptr<CQvkAddressBook> b =
                CQvkAddressBook::Open(CHxPathName(book.c_str(), false), false);
            CQvkAddressBook::IDList ids;
            b->ListEntryIDs(CQvkAddressBook::kCertificate, ids);
            if (ids.size() < kCount) throw std::runtime_error("the book lost entries");
            b->File().Close(false);
        },
        [&] { bench::Run("qpdf --json=2 " + bench::Quote(book) + " >" + bench::Quote(json) +
                         " 2>/dev/null || test -s " + bench::Quote(json)); });
    bench::Compare(
        "FDF of 10,000 contacts", "qpdf --json=2", 1.0, 5, 0,
        [&] {
            CFDF f;
            f.OpenFDF(CHxPathName(fdf.c_str(), false));
            f.CheckVersion();
            CHxCab all = f.GetImports();
            if (!all.HasKey(std::to_string(kCount - 1).c_str()))
                throw std::runtime_error("the FDF lost contacts");
        },
        [&] { bench::Run("qpdf --json=2 " + bench::Quote(fdf) + " >" + bench::Quote(json) +
                         " 2>/dev/null || test -s " + bench::Quote(json)); });
    return 0;
}
