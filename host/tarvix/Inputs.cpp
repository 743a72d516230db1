#include "Inputs.h"

#include "BundleRun.h"
#include "Report.h"
#include "pdf/security/CryptDocs.h"
#include "pdf/model/Document.h"
#include "pdf/model/SourceBytes.h"

#include <osutil/AtomicFile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvix {
namespace {
constexpr const char* kNotRegular = "not a regular file";
} // namespace

int OpenRegularFile(const std::string& path, std::string& why) {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    int err = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (!err && !S_ISREG(st.st_mode)) {
        close(fd);
        why = kNotRegular;
        return -1;
    }
    if (err) {
        if (fd >= 0) close(fd);
        why = std::strerror(err);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

// Up to max bytes from the start of fd, appended to out; 0 or the errno.
int ReadUpTo(int fd, size_t max, std::string& out) {
    char piece[65536];
    while (out.size() < max) {
        const ssize_t n = read(fd, piece, std::min(sizeof piece, max - out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        out.append(piece, static_cast<size_t>(n));
    }
    return 0;
}

} // namespace

bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& why, size_t max) {
    bytes.clear();
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return false;
    int err = ReadUpTo(fd, max + 1, bytes);
    close(fd);
    if (!err && bytes.size() > max) {
        why = "the file is too large (over " + std::to_string(max >> 20) + " MiB)";
        bytes.clear();
        return false;
    }
    if (err) {
        why = std::strerror(err);
        bytes.clear();
        return false;
    }
    return true;
}

Refusal Unreadable(const std::string& what, const std::string& why, const std::string& kind) {
    // A file that is there but of another kind is told the kind it should have been.
    const bool otherKind = why == kNotRegular || why == std::strerror(EISDIR);
    return {kExitHost,
            "cannot read " + what + ": " + why +
                (kind.empty() || !otherKind ? std::string() : " (" + kind + " is expected)")};
}

Refusal ReadHead(const std::string& path, const std::string& what, size_t max, std::string& head,
                 const std::string& kind) {
    std::string why;
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return Unreadable(what, why, kind);
    head.clear();
    const int err = ReadUpTo(fd, max, head);
    close(fd);
    if (err) return Unreadable(what, std::strerror(err), kind);
    return {};
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

Refusal CheckOutputNotInput(const std::string& in, const std::string& out,
                            const std::string& names) {
    if (!SameFile(in, out)) return {};
    return {kExitUsage, names + " (" + in + " stays as it is)"};
}

Refusal CheckWritable(const std::string& out) {
    const std::string folder = osutil::FolderOf(out);
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return {kExitHost, "cannot write " + out + ": " + std::strerror(errno)};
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

// The /Filter of the document's encryption dictionary, found through the trailer of the
// mapped file (nothing of it read but what the parser reaches); "" when it has none or it
// cannot be read.
std::string SecurityFilter(const std::string& path) {
    std::string why;
    const int fd = OpenRegularFile(path, why);
    if (fd < 0) return "";
    tarv::pdf::SourcePtr source;
    try {
        source = tarv::pdf::SourceBytes::Map(fd, path); // keeps a duplicate of fd
    } catch (const std::exception&) {
    }
    close(fd);
    if (!source) return "";
    try {
        std::unique_ptr<tarv::pdf::Document> doc = tarv::pdf::Document::Open(std::move(source));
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
    std::string why;
    const int fd = OpenRegularFile(source.file, why);
    int err = 0;
    if (fd >= 0) {
        unsigned char piece[256];
        for (;;) {
            const ssize_t n = read(fd, piece, sizeof piece);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n < 0) err = errno;
                break;
            }
            out.Append(piece, static_cast<size_t>(n));
        }
        close(fd);
        osutil::Cleanse(piece, sizeof piece);
        if (err) why = std::strerror(err);
    }
    if (fd < 0 || err) {
        out.Wipe();
        Complain("cannot read the password file " + source.file + ": " + why);
        return kExitHost;
    }
    const std::string_view v = out.View();
    if (v.size() >= 2 && v.substr(v.size() - 2) == "\r\n")
        out.resize(out.size() - 2);
    else if (!v.empty() && v.back() == '\n')
        out.resize(out.size() - 1);
    if (out.empty()) {
        Complain("the password file " + source.file + " is empty: it holds no password");
        return kExitUsage;
    }
    return -1;
}

Refusal CheckReadable(const std::string& path, const std::string& what, const std::string& kind) {
    std::string head;
    return ReadHead(path, what, 1, head, kind);
}

Refusal ReadCertificateFile(const std::string& path, std::string& der) {
    if (Refusal r = CheckReadable(path, "the certificate " + path, "a PEM certificate")) return r;
    if (Refusal large = CheckCertificateSize(path))
        return {large.status, "cannot read the certificate " + path + ": " + large.why};
    if (!ReadCertificateDer(path, der))
        return {kExitUsage, "the certificate " + path + " is not a PEM certificate"};
    return {};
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
    if (Refusal r = ReadHead(path, path, 1024, head, "a PDF document")) return r;
    if (head.empty()) return {kExitFailed, path + " is not a PDF: the file is empty"};
    if (head.find("%PDF-") == std::string::npos)
        return {kExitFailed, path + " is not a PDF: no \"%PDF-\" header in its first 1024 bytes"};
    return {};
}

Refusal CheckDigitalID(const std::string& path) {
    const std::string what = "the digital ID file " + path;
    std::string head;
    if (Refusal r = ReadHead(path, what, 1, head, "a digital ID file or a PKCS#11 module"))
        return r;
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
