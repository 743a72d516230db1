#include "Inputs.h"

#include "BundleRun.h"
#include "Report.h"
#include "pdf/CryptDocs.h"
#include "pdf/Document.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>

namespace tarvix {

Refusal ReadHead(const std::string& path, const std::string& what, size_t max, std::string& head) {
    struct stat st {};
    int err = stat(path.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    std::FILE* f = err ? nullptr : std::fopen(path.c_str(), "rb");
    if (!err && !f) err = errno;
    if (f) {
        head.resize(max);
        head.resize(std::fread(head.data(), 1, max, f));
        if (std::ferror(f)) err = errno ? errno : EIO;
        std::fclose(f);
    }
    if (err) return {kExitHost, "cannot read " + what + ": " + std::strerror(err)};
    return {};
}

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Whether rest is a run of version numbers: "", ".1", ".1.2" and so on.
bool Versions(const std::string& rest) {
    size_t i = 0;
    while (i < rest.size()) {
        if (rest[i] != '.') return false;
        const size_t digits = ++i;
        while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])))
            ++i;
        if (i == digits) return false;
    }
    return true;
}

// A shared library's name: "x.so" or "x.so.N[.M...]".
bool ModuleName(const std::string& leaf) {
    for (size_t so = leaf.find(".so", 1); so != std::string::npos; so = leaf.find(".so", so + 1))
        if (Versions(leaf.substr(so + 3))) return true;
    return false;
}

enum class IDKind { kNeither, kPkcs12, kDov, kModule };

// The kind of digital ID a path's name gives.
IDKind KindOf(const std::string& path) {
    const std::string leaf = Lower(path.substr(path.find_last_of('/') + 1));
    if (EndsWith(leaf, ".p12") || EndsWith(leaf, ".pfx")) return IDKind::kPkcs12;
    if (EndsWith(leaf, ".dov")) return IDKind::kDov;
    return ModuleName(leaf) ? IDKind::kModule : IDKind::kNeither;
}

// The /Filter of the document's encryption dictionary; "" when it has none or it cannot be read.
std::string SecurityFilter(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    auto bytes = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                     std::istreambuf_iterator<char>());
    try {
        std::unique_ptr<tarv::pdf::Document> doc = tarv::pdf::Document::Open(bytes);
        const tarv::pdf::Object* enc = doc->Trailer().node->Find("Encrypt");
        if (!enc) return "";
        const tarv::pdf::Object dict = doc->Resolve(*enc);
        const tarv::pdf::Object* filter =
            dict.kind == tarv::pdf::Kind::Dict ? dict.node->Find("Filter") : nullptr;
        return filter && filter->kind == tarv::pdf::Kind::Name ? filter->name : "";
    } catch (const std::exception&) {
        return "";
    }
}

// Why the document layer refused to open the input (a raise of code while opening it); the
// status is kExitFailed for the document's security, else kExitHost.
std::string OpenTrouble(const std::string& path, uint32_t code, int& status) {
    namespace hp = tarv::host::pdf;
    status = kExitFailed;
    switch (code) {
    case hp::kErrNoCryptHandler: {
        const std::string filter = SecurityFilter(path);
        if (filter == "Standard")
            return path + " is password-protected (standard security): tarvix opens no "
                          "password-protected document";
        return path + " is encrypted by a security handler that is not here" +
               (filter.empty() ? std::string() : " (/Filter /" + filter + ")");
    }
    case hp::kErrOpenDenied:
    case hp::kErrSecurityData:
    case hp::kErrNoKey:
        break;
    default:
        status = kExitHost;
    }
    return "cannot open " + path + ": " + Describe(code);
}

} // namespace

int ReadPassword(const PasswordSource& source, osutil::SecretBytes& out) {
    out.Wipe();
    if (!source.env.empty()) {
        const char* value = std::getenv(source.env.c_str());
        if (!value) {
            Complain("the environment variable " + source.env + " is not set");
            return kExitUsage;
        }
        out.Append(value, std::strlen(value));
        return -1;
    }
    if (source.file.empty()) return -1;
    std::FILE* f = std::fopen(source.file.c_str(), "rb");
    int err = f ? 0 : errno;
    if (f) {
        unsigned char piece[256];
        for (size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;)
            out.Append(piece, n);
        if (std::ferror(f)) err = errno ? errno : EIO;
        std::fclose(f);
        osutil::Cleanse(piece, sizeof piece);
    }
    if (err) {
        out.Wipe();
        Complain("cannot read the password file " + source.file + ": " + std::strerror(err));
        return kExitHost;
    }
    const std::string_view v = out.View();
    if (v.size() >= 2 && v.substr(v.size() - 2) == "\r\n")
        out.resize(out.size() - 2);
    else if (!v.empty() && v.back() == '\n')
        out.resize(out.size() - 1);
    return -1;
}

Refusal CheckReadable(const std::string& path, const std::string& what) {
    std::string head;
    return ReadHead(path, what, 1, head);
}

int OpenInput(const std::string& path, OpenDoc& open) {
    // The commands that take a document as their input open no password-protected one (only
    // the viewer asks for its password).
    if (SecurityFilter(path) == "Standard") {
        Complain(path + " is password-protected (standard security): tarvix opens no "
                        "password-protected document");
        return kExitFailed;
    }
    int status = 0;
    const int rc = WithHostFrame(
        [&] {
            open.doc = OpenDocument(path);
            return 0;
        },
        [&](uint32_t code) { return OpenTrouble(path, code, status); });
    return rc == 0 ? 0 : status ? status : rc;
}

Refusal CheckDocument(const std::string& path) {
    std::string head;
    if (Refusal r = ReadHead(path, path, 1024, head)) return r;
    if (head.empty()) return {kExitFailed, path + " is not a PDF: the file is empty"};
    if (head.find("%PDF-") == std::string::npos)
        return {kExitFailed, path + " is not a PDF: no \"%PDF-\" header in its first 1024 bytes"};
    return {};
}

Refusal CheckDigitalID(const std::string& path) {
    const std::string what = "the digital ID file " + path;
    std::string head;
    if (Refusal r = ReadHead(path, what, 1, head)) return r;
    // A link is judged by its own name and by the file it leads to: both must be of one kind.
    char whole[PATH_MAX];
    const std::string kept = realpath(path.c_str(), whole) ? std::string(whole) : path;
    const IDKind kind = KindOf(path);
    if (kind == IDKind::kNeither || KindOf(kept) != kind)
        return {kExitUsage, what + " is neither a digital ID file (.p12, .pfx, .dov) nor a " +
                                "PKCS#11 module (.so): nothing was loaded"};
    if (kind == IDKind::kPkcs12) {
        if (head.empty()) return {kExitFailed, what + " is not a PKCS#12 file: it is empty"};
        if (static_cast<unsigned char>(head[0]) != 0x30)
            return {kExitFailed,
                    what + " is not a PKCS#12 file: it does not begin with a DER SEQUENCE"};
    }
    return {};
}

} // namespace tarvix
