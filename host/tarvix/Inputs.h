// The files the document commands (sign, encrypt, decrypt, open) are given: judged before
// the bundle starts, and the input document opened inside it with the cause of a refusal
// (Inputs.cpp).
#pragma once
#include <osutil/SecretBytes.h>

#include <cstddef>
#include <string>

namespace tarvix {

// A refusal: the exit status and the message; status 0 when the file may be used.
struct Refusal {
    int status = 0;
    std::string why;
    explicit operator bool() const { return status != 0; }
};

// A password given on the command line by a file (its content, one trailing "\n" or "\r\n"
// dropped) or by an environment variable, never typed at a terminal.
struct PasswordSource {
    std::string file, env; // at most one of them
    bool Given() const { return !file.empty() || !env.empty(); }
};
// Reads the password into out; -1 to go on, or the exit status after complaining (an
// unreadable file kExitHost, an unset variable or a file without a password kExitUsage).
int ReadPassword(const PasswordSource& source, osutil::SecretBytes& out);

// Opens a file tarvix reads without ever waiting on it: the descriptor of a regular file, or -1
// with the cause in why (errno's text; "Is a directory"; "not a regular file" for a FIFO, a
// device or a socket, which are never read).
int OpenRegularFile(const std::string& path, std::string& why);
// The whole of the regular file at path, at most max bytes (a longer one is refused as too
// large); false with the cause in why.
bool ReadRegularFile(const std::string& path, std::string& bytes, std::string& why,
                     size_t max = size_t(64) << 20);

// "cannot read WHAT: cause", and for a folder or a file that is not a regular file the kind of
// file expected after it ("(KIND is expected)") when kind is given.
Refusal Unreadable(const std::string& what, const std::string& why, const std::string& kind = "");

// The first bytes of a regular file (up to max) in head; a refusal "cannot read WHAT: cause
// (KIND is expected)" with kExitHost else.
Refusal ReadHead(const std::string& path, const std::string& what, size_t max, std::string& head,
                 const std::string& kind = "");

// A file that can be read: "cannot read WHAT: cause" (kExitHost) for one that is missing, a
// folder, not a regular file or unreadable.
Refusal CheckReadable(const std::string& path, const std::string& what,
                      const std::string& kind = "");

// The first certificate of a PEM file, DER-encoded, for every command that takes one: one
// that cannot be read is refused as CheckReadable says (kExitHost), one that holds no PEM
// certificate (a key, a DER file) as a wrong command line (kExitUsage).
Refusal ReadCertificateFile(const std::string& path, std::string& der);

// Whether a and b are one file (the same device and inode, links and ".." followed); false
// when either does not exist.
bool SameFile(const std::string& a, const std::string& b);
// The refusal of an OUT that is IN (kExitUsage), IN left as it is; none when they differ.
Refusal CheckOutputNotInput(const std::string& in, const std::string& out,
                            const std::string& names = "OUT.pdf must not be IN.pdf");
// Whether a file can be made in OUT's folder: "cannot write OUT: cause" (kExitHost) else.
Refusal CheckWritable(const std::string& out);

// A certificate file no larger than the bound of one object read whole (kTarvMaxObjectSize):
// "it is N MiB; the limit of a certificate is M MiB" (kExitHost) else, told before any of it
// is read (SizeCaps.cpp).
Refusal CheckCertificateSize(const std::string& path);
// The same bound for another kind of file read whole, WHAT naming it ("a PKCS#12 file").
Refusal CheckObjectSize(const std::string& path, const std::string& what);

// Why the value of an option that names a file to write (-o, --fdf-out) is no file name: empty,
// or ending in "/"; empty when it is one (OutNames.cpp).  A command line error.
std::string BadOutName(const std::string& option, const std::string& value);

// The input document: a readable, regular file that begins as a PDF does.
Refusal CheckDocument(const std::string& path);

// Opens the input document through the document layer inside a host frame of its own; 0, or
// the exit status after saying why it cannot be opened, naming the file: a document that needs
// a password, or whose security no handler here opens, is refused (kExitFailed).
struct OpenDoc;
int OpenInput(const std::string& path, OpenDoc& open);

// The file of --id: a PKCS#12 file (.p12, .pfx, beginning with a DER SEQUENCE), a .dov file, or
// a PKCS#11 module (.so, .so.N).  Judged by the path the handler is given (links resolved), so
// that nothing else is ever loaded as a module.
Refusal CheckDigitalID(const std::string& path);

} // namespace tarvix
