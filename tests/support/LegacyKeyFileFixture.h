// Legacy key files (".dov") for tests: self-signed RSA pairs made by openssl, and files written
// by tests/support/dov/make_dov.py from them with chosen entries.
#pragma once
#include <RevocationPKI.h>

#include <filesystem>
#include <string>

namespace tarv::testing {

inline std::filesystem::path DovScripts() {
    return std::filesystem::path(__FILE__).parent_path() / "dov";
}

// folder/name.pem (certificate) and folder/name.key (private key, PEM) for the subject.
inline void MakeSelfSignedPair(const std::string& folder, const std::string& name,
                               const std::string& subject) {
    const std::string base = folder + "/" + name;
    RunShell("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj " + ShellQuote(subject) +
             " -keyout " + ShellQuote(base + ".key") + " -out " + ShellQuote(base + ".pem") +
             " 2>/dev/null");
}

// Writes out from the pair folder/name with the password; options are make_dov.py's, already
// quoted for the shell.
inline void MakeDov(const std::string& out, const std::string& folder, const std::string& name,
                    const std::string& password, const std::string& options = "") {
    const std::string base = folder + "/" + name;
    RunShell("/usr/bin/python3 " + ShellQuote((DovScripts() / "make_dov.py").string()) + " " +
             ShellQuote(out) + " --cert " + ShellQuote(base + ".pem") + " --key " +
             ShellQuote(base + ".key") + " --password " + ShellQuote(password) + " " + options);
}

} // namespace tarv::testing
