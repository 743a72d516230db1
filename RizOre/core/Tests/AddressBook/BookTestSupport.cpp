/*
 * Writes small PDF-style files byte by byte, converts between strings and the path, blob and text
 * types, and runs openssl and python3 for the address book tests. BookFile wraps its dictionary
 * for UserFile, which wraps it again for RawFile, so the offsets are computed in one place. The
 * probe at the end reaches straight into a book's digest index.
 */
#include "BookTestSupport.h"
#include "AddressBookState.h"
#include "GlobalFiles.h"

#include "CHxText.h"

#include <cstdio>
#include <filesystem>

namespace booktest {

using sigtest::Quote;

std::string RawFile(const std::string& header, const std::vector<std::string>& objects) {
    std::string out = header + "\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number. After the
        // header %QVKLINE-2.1, object 1 starts at 12 + 1 + 6 = 19.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        // A cross-reference entry is exactly 20 bytes, counting the space before the newline,
        // because readers find entries by multiplying.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\n";
    out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string UserFile(const std::string& qvk) {
    return RawFile("%QVKLINE-2.1", {"<< /Qvk " + qvk + " >>"});
}

std::string BookFile(const std::string& book, int32_t version) {
    // PDF has no hexadecimal integers, so 0x10001 is written as 65537.
    return UserFile("<< /Type /Qvk /V " + std::to_string(version) +
                    " /User << /Type /User /AddressBook " + book + " >> >>");
}

CHxPathName PathOf(const std::string& path) {
    return CHxPathName(path.c_str(), false);
}

HxUtil::CMemBlob Blob(const std::string& bytes) {
    return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string Bytes(const HxUtil::IConstMem& blob) {
    return std::string(reinterpret_cast<const char*>(blob.Data()), blob.Size());
}

CHxText Text(const char* utf8) {
    return CHxText(utf8, static_cast<int32_t>(std::char_traits<char>::length(utf8)),
                   TextEncoding::Utf8);
}

std::string Utf8(const CHxText& text) {
    return sigtest::Utf8(text);
}

std::string MakeCert(const std::string& folder, const std::string& cn, int bits) {
    // cn names both the files and the subject, so a repeated cn in one folder replaces the earlier
    // key and certificate.
    std::string base = folder + "/" + cn;
    auto r = sigtest::Shell("openssl req -x509 -newkey rsa:" + std::to_string(bits) +
                            " -nodes -keyout " + Quote(base + ".key") + " -subj " +
                            Quote("/CN=" + cn) + " -days 30 -outform DER -out " +
                            Quote(base + ".der"));
    if (r.status != 0) return {};
    return sigtest::ReadFile(base + ".der");
}

std::string Python(const std::string& folder, const std::string& script,
                   const std::vector<std::string>& args, int* status) {
    std::string file = folder + "/check.py";
    sigtest::WriteFile(file, script);
    std::string cmd = "/usr/bin/python3 " + Quote(file);
    for (const std::string& a : args)
        cmd += " " + Quote(a);
    auto r = sigtest::Shell(cmd);
    if (status) *status = r.status;
    return r.out;
}

} // namespace booktest

void AddressBookProbe::AliasDigest(CQvkAddressBook& book, const std::string& fake, int32_t id) {
    // Only the index changes: no entry is stored, and a digest already present is pointed at id
    // instead.
    book.state_->digests[rizore_global::Sha1Hex(booktest::Blob(fake))] = id;
}

size_t AddressBookProbe::Digests(const CQvkAddressBook& book) {
    return book.state_->digests.size();
}
