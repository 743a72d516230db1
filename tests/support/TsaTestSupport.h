// The time-stamp authorities of the tests, made per run by tests/support/tsp/make_tsa.sh in a
// folder of their own; tokens with chosen fields (tst_token.py); the RFC 3161 responder
// (tsa_peer.py), asked once from a file or started as an HTTP peer on 127.0.0.1.
#pragma once
#include <Peers.h>
#include <RevocationPKI.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarv::testing {

// Absolute: the peer runs in a folder of its own.
inline std::filesystem::path TsaScripts() {
    return std::filesystem::absolute(std::filesystem::path(__FILE__).parent_path() / "tsp");
}

class TsaPKI : public ScratchFiles {
public:
    TsaPKI() {
        RunShell("sh " + ShellQuote((TsaScripts() / "make_tsa.sh").string()) + " " +
                 ShellQuote(Folder().string()));
    }
    void WriteText(const std::string& name, const std::string& text) const {
        Write(name, Bytes(text.begin(), text.end()));
    }
    // The responder's switches: "mode" and "signer" (empty: the default).
    void SetMode(const std::string& mode) const { Switch("mode", mode); }
    void SetSigner(const std::string& signer) const { Switch("signer", signer); }
    // A token of the JSON spec (see tst_token.py), kept as name.
    Bytes Token(const std::string& json, const std::string& name) const {
        WriteText(name + ".json", json);
        RunShell("/usr/bin/python3 " + ShellQuote((TsaScripts() / "tst_token.py").string()) + " " +
                 ShellQuote(Folder().string()) + " " + ShellQuote(Path(name + ".json")) + " " +
                 ShellQuote(Path(name)));
        return Read(name);
    }
    // The responder's answer to one query.
    Bytes Reply(const Bytes& query) const {
        Write("once.tsq", query);
        RunShell("/usr/bin/python3 " + ShellQuote((TsaScripts() / "tsa_peer.py").string()) + " " +
                 ShellQuote(Folder().string()) + " --once " + ShellQuote(Path("once.tsq")) + " " +
                 ShellQuote(Path("once.tsr")));
        return Read("once.tsr");
    }
    // The number of queries answered so far.
    size_t Queries() const {
        if (!std::filesystem::exists(File("queries.log"))) return 0;
        const Bytes log = Read("queries.log");
        size_t n = 0;
        for (uint8_t c : log)
            n += c == '\n';
        return n;
    }
    // The responder as an HTTP peer on a free port of 127.0.0.1, over this folder.
    std::unique_ptr<Peer> Serve() const {
        const int port = FreePort();
        return std::make_unique<Peer>(
            std::vector<std::string>{"/usr/bin/python3", (TsaScripts() / "tsa_peer.py").string(),
                                     Folder().string(), std::to_string(port)},
            Folder(), port);
    }
    // `openssl ts -verify` of a token against a query, trusting tsa-ca; its output, with
    // "Verification: OK" on success.
    std::string OpensslVerify(const Bytes& token, const Bytes& query) const {
        Write("check.tst", token);
        Write("check.tsq", query);
        return RunShell("openssl ts -verify -in " + ShellQuote(Path("check.tst")) +
                        " -token_in -queryfile " + ShellQuote(Path("check.tsq")) + " -CAfile " +
                        ShellQuote(Path("tsa-ca.pem")) + " 2>&1 || true");
    }

private:
    void Switch(const std::string& name, const std::string& value) const {
        std::error_code ec;
        if (value.empty())
            std::filesystem::remove(File(name), ec);
        else
            WriteText(name, value);
    }
};

} // namespace tarv::testing
