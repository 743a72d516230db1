// The PKI of the revocation tests, made per run by tests/support/revocation/make_pki.sh in a
// folder of its own, and CRLs and OCSP responses with chosen fields made by forge.py.
#pragma once
#include "CryptoTestSupport.h"

#include <HxCrypt/Cert.h>

#include <filesystem>
#include <string>

namespace cryptotest {

inline std::filesystem::path RevocationScripts() {
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "tests" /
           "support" / "revocation";
}

class RevocationPKI {
public:
    RevocationPKI() { Shell("sh " + Quote((RevocationScripts() / "make_pki.sh").string()) + " " +
                            Quote(dir_.Path().string())); }
    std::filesystem::path File(const std::string& name) const { return dir_.File(name); }
    std::string Path(const std::string& name) const { return File(name).string(); }
    Bytes Read(const std::string& name) const { return ReadFile(File(name)); }
    HxCrypt::CCert Cert(const std::string& name) const { return HxCrypt::CCert(Blob(Read(name + ".der"))); }
    // The key as unencrypted PKCS#8 DER.
    Bytes KeyDER(const std::string& name) const {
        Shell("openssl pkcs8 -topk8 -nocrypt -in " + Quote(Path(name + ".key")) +
              " -outform DER -out " + Quote(Path(name + ".p8")));
        return Read(name + ".p8");
    }
    // forge.py kind over the JSON spec; the DER made.
    Bytes Forge(const std::string& kind, const std::string& json, const std::string& out) const {
        WriteFile(File(out + ".json"), Bytes(json.begin(), json.end()));
        Shell("/usr/bin/python3 " + Quote((RevocationScripts() / "forge.py").string()) + " " +
              kind + " " + Quote(Path(out + ".json")) + " " + Quote(Path(out)));
        return Read(out);
    }

private:
    TempDir dir_;
};

// One PKI for the whole test binary (its keys take a while to make); tests that forge write
// files of their own names into it.
inline RevocationPKI& SharedPKI() {
    static RevocationPKI pki;
    return pki;
}

} // namespace cryptotest
