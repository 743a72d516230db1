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
// unreadable file kExitHost, an unset variable kExitUsage).
int ReadPassword(const PasswordSource& source, osutil::SecretBytes& out);

// The first bytes of a regular file (up to max) in head; a refusal "cannot read WHAT: cause"
// with kExitHost else.
Refusal ReadHead(const std::string& path, const std::string& what, size_t max, std::string& head);

// A file that can be read: "cannot read WHAT: cause" (kExitHost) for one that is missing, a
// folder or unreadable.
Refusal CheckReadable(const std::string& path, const std::string& what);

// The input document: a readable file that begins as a PDF does.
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
