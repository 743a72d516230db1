// The PKI of the revocation tests, made per run by tests/support/revocation/make_pki.sh in a
// folder of its own, and CRLs and OCSP responses with chosen fields made by forge.py.
#pragma once
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace tarv::testing {

// Absolute: the peers run in folders of their own.
inline std::filesystem::path RevocationScripts() {
    return std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path() / "revocation");
}

inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The command's standard output; a non-zero exit throws.
inline std::string RunShell(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen: " + command);
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    const int status = pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + command + "\n" + out);
    return out;
}

// A fresh folder, removed with the object.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "revocation-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Files in a scratch folder of their own.
class ScratchFiles {
public:
    using Bytes = std::vector<uint8_t>;
    std::filesystem::path File(const std::string& name) const { return dir_.Path() / name; }
    std::string Path(const std::string& name) const { return File(name).string(); }
    Bytes Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + Path(name));
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const std::filesystem::path& Folder() const { return dir_.Path(); }

private:
    ScratchDir dir_;
};

class RevocationPKI : public ScratchFiles {
public:
    // The ports go into the addresses the certificates carry.
    explicit RevocationPKI(int httpPort = 8080, int ocspPort = 8081, int ldapPort = 3890) {
        RunShell("sh " + ShellQuote((RevocationScripts() / "make_pki.sh").string()) + " " +
                 ShellQuote(Folder().string()) + " " + std::to_string(httpPort) + " " +
                 std::to_string(ocspPort) + " " + std::to_string(ldapPort));
    }
    // The key as unencrypted PKCS#8 DER.
    Bytes KeyDER(const std::string& name) const {
        RunShell("openssl pkcs8 -topk8 -nocrypt -in " + ShellQuote(Path(name + ".key")) +
                 " -outform DER -out " + ShellQuote(Path(name + ".p8")));
        return Read(name + ".p8");
    }
    // forge.py kind over the JSON spec; the DER made (also kept under out).
    Bytes Forge(const std::string& kind, const std::string& json, const std::string& out) const {
        Write(out + ".json", Bytes(json.begin(), json.end()));
        RunShell("/usr/bin/python3 " + ShellQuote((RevocationScripts() / "forge.py").string()) +
                 " " + kind + " " + ShellQuote(Path(out + ".json")) + " " + ShellQuote(Path(out)));
        return Read(out);
    }
};

} // namespace tarv::testing
