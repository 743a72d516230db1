// Helpers of the digital-ID file tests: the fixtures of testdata/p12 (made by
// make_fixtures.sh), passwords in their masked PKCS#12 form, what openssl and
// python3-cryptography read from a file, and the attribute-certificates entry.
#pragma once
#include "PkiTestSupport.h"

#include <HxPKI/Providers/CredentialFile.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxUtil/Text.h>

#include <filesystem>
#include <string>
#include <vector>

namespace p12test {

using pkitest::Bytes;

inline constexpr const char* kPass = "test1234";

inline std::filesystem::path P12(const std::string& name) {
    return pkitest::Fixture("p12/" + name);
}
inline HxUtil::CMemBlob Blob(const Bytes& b) {
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}
inline std::string Text(const HxUtil::IConstText& text) {
    const HxUtil::STLBasicString s = HxUtil::ToString(text);
    return std::string(s.data(), s.size());
}
inline HxCrypt::CSecData Pw(const char* text) {
    return HxCrypt::MakeP12PasswordKey(HxUtil::CText(text));
}
inline HxCrypt::CCert Cert(const std::string& fixture) {
    return HxCrypt::CCert(pkitest::Load("p12/" + fixture));
}
inline HxCrypt::CPrivateKey Key(const std::string& fixture) {
    return HxCrypt::CPrivateKey(pkitest::Load("p12/" + fixture));
}
// Copies a fixture into the folder (mode 0600) and answers its path.
std::string Place(const pkitest::TempDir& dir, const std::string& fixture,
                  const std::string& as = "");
// Mode bits of a file.
unsigned ModeOf(const std::string& path);

// The certificates of a list, as DER.
std::vector<std::string> Ders(HxCrypt::CertIterator it, const HxCrypt::CertIterator& end);

// What the independent readers make of a file: python3-cryptography's
// load_key_and_certificates (the key's PKCS#8 DER, the certificate's DER and the other
// certificates' DER, hex, one line each) after `openssl pkcs12 -info -legacy -nodes` has read
// it (the test fails when either refuses it).
std::string PeersRead(const std::string& path, const std::string& password);
std::string LowerHex(const HxUtil::IConstMem& b);

// Adds the attribute-certificates entry (the fixture attrcerts.der) to a file as openssl wrote
// it: a secret bag of its own type in the plain contents, written back with the password.
void AddAttributeCertsEntry(const std::string& path, const std::string& password);
// The DER (hex) of the safe bag of the entry as it stands in the file (empty when absent).
std::string AttributeCertsBag(const std::string& path, const std::string& password);

} // namespace p12test

#include <HxPKI/Providers/FileCredentialProvider.h>

#include <map>

namespace p12test {

// The handler's imports over a list shaped like "QvkHandler:DigitalIDFiles": per file its
// "Path", its cached "Credentials" and "Certificates" (DER, under "0", "1", ...), and saved
// passwords kept aside.  Accessors are path accessors that count their reads.
class FakeImports : public HxCrypt::IFileCredProviderImports {
public:
    struct Entry {
        std::string path;
        std::vector<Bytes> credentials, certificates;
    };

    void enumerateFiles(HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*>& out) override;
    void getCerts(const HxCrypt::IBinaryFileAccessor& file,
                  HxUtil::IOutputIterator<const HxCrypt::CCert>& out, bool credentials) override;
    void addCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                 bool credentials) override;
    void removeFile(const HxCrypt::IBinaryFileAccessor& file) override;
    void eraseCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                   bool credentials) override;
    HxCrypt::CSecData getSavedPassword(const HxCrypt::IBinaryFileAccessor& file) override;
    void savePassword(const HxCrypt::IBinaryFileAccessor& file,
                      const HxCrypt::CSecData& password) override;
    HxCrypt::ICredentialFileImpl*
    openCredentialFile(HxCrypt::IBinaryFileAccessor* accessor) override;

    // A known file, its certificates cached as an earlier run would have left them.
    void Know(const std::string& path, std::vector<std::string> credentialFixtures = {},
              std::vector<std::string> certificateFixtures = {});
    Entry* Find(const std::string& path);
    // The list as the handler stores it.
    HxUtil::CCab Cab() const;

    std::vector<Entry> entries;
    std::map<std::string, HxCrypt::CSecData> saved;
    std::vector<std::string> calls; // "remove:PATH", "setSaved:PATH" ...
    static inline int reads = 0;    // reads of every counting accessor
};

// Records what the credential observers hear: "added CN", "removed CN", "changed CN".
class Recorder : public HxPKI::ICredObserver {
public:
    explicit Recorder(HxUtil::MultiSession& store);
    ~Recorder() override;
    void CredentialAdded(const HxPKI::Credential& c) override { Note("added", c); }
    void CredentialRemoved(const HxPKI::Credential& c) override { Note("removed", c); }
    void CredentialChanged(const HxPKI::Credential& c) override { Note("changed", c); }
    bool MayRemoveCredential(const HxPKI::Credential& c) override;

    std::vector<std::string> heard;
    std::string keep; // the common name of an ID whose removal is refused

private:
    void Note(const char* what, const HxPKI::Credential& c);
    HxUtil::MultiSession* store_;
};

// The common name of a credential's certificate.
std::string NameOf(const HxPKI::Credential& c);
std::string NameOf(const HxCrypt::CCert& cert);

} // namespace p12test
