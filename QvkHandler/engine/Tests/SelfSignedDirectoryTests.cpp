// The directory of the user's own digital IDs, asked in the engine's PKI context: a
// self-signed ID (openssl req -x509, openssl pkcs12 -legacy) is found as its own issuer, the
// bytes of an ID's certificate are known and others are not; a context without IDs finds
// nothing.
#include "EngineTestSupport.h"

#include "EngineInternal.h"
#include "SelfSignedCredDirProvider.h"

#include <HxPKI/CertQuery.h>

#include <HxCrypt/Certificates/Cert.h>

using namespace enginetest;
using namespace sigtest;

namespace {

// Looks up certificates in a directory provider through the engine's PKI context. The fixture
// turns a DER file into a memory blob and asks two things of the provider: which issuers it finds
// for that subject, collected as hex by a sink, and whether it knows those exact bytes. The test
// asks first with no IDs, then adds a self-signed and an issued ID, builds a new engine and asks
// again. That order matters, because the lookups take their context from the current engine.
struct Found : HxUtil::CBase, HxPKI::CertSink {
    explicit Found(std::vector<std::string>* out) : out(out) {}
    // A clone writes to the same vector as its source, so results put through a copy still reach
    // the caller. The vector must outlive the sink and its clones.
    IOutputIterator* Clone() const override { return new Found(out); }
    void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& found) override {
        out->push_back(Hex(found.first.Data(), found.first.Size()));
        const HxUtil::CCab& sources = found.second.sources;
        EXPECT_TRUE(sources.KnownKey("0"));
    }
    std::vector<std::string>* out;
};

class SelfSignedDirectory : public EngineTest {
protected:
    std::vector<std::string> Issuers(const std::string& derFile) {
        HxPKI::CertQuery query;
        const std::string der = ReadFile(derFile);
        // The blob is given the pointer and size of der, which stays in scope until FindCerts has
        // returned.
        query.subject = HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size()));
        std::vector<std::string> found;
        Found out(&found);
        directory.FindCerts(engine->Context(), query, out);
        return found;
    }
    bool Known(const std::string& derFile) {
        const std::string der = ReadFile(derFile);
        HxPKI::CertInfo info;
        return directory.GetCertInfo(
            engine->Context(), HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size())),
            info);
    }
    QvkHandler::SelfSignedCredDirProvider directory;
};

TEST_F(SelfSignedDirectory, FindsTheCertificatesOfTheUsersIDs) {
    EXPECT_EQ(ToUtf8(directory.GetName()), QvkHandler::ResourceText("IDS_SSCredDirectory"));
    EXPECT_STREQ(directory.GetID(), "Orvane_SelfSignedCredDirectoryProvider");
    const std::string self = Path("self");
    RunResult made = Shell(
        "cd " + Quote(Path("")) +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout self.key -out self.pem -days 30"
        " -subj '/CN=Engine Self Signed' -addext keyUsage=critical,digitalSignature 2>&1"
        " && openssl x509 -in self.pem -outform DER -out self.der"
        " && openssl pkcs12 -export -legacy -inkey self.key -in self.pem -name self"
        " -passout pass:self-pass -out self.p12 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;

    // No IDs yet.
    EXPECT_TRUE(Issuers(self + ".der").empty());
    EXPECT_FALSE(Known(self + ".der"));

    ASSERT_TRUE(QvkHandler::AddDigitalIDFile(self + ".p12", osutil::SecretBytes(std::string("self-pass"))));
    ASSERT_TRUE(AddFile("user"));
    // Both ID files are registered before this engine is made; the empty answers above came from
    // the engine before it.
    NewEngine(true);
    const std::string selfHex = Hex(ReadFile(self + ".der"));
    // Exactly one result is expected: subject and issuer of a self-signed certificate are the
    // same, so the query returns its own bytes.
    EXPECT_EQ(Issuers(self + ".der"), std::vector<std::string>{selfHex});
    EXPECT_TRUE(Issuers(ids.Path("user.der")).empty()) << "its issuer is no ID of the user's";
    EXPECT_TRUE(Known(self + ".der"));
    // The same certificate gave no issuer above: being known depends on its own bytes, not on
    // whether its issuer can be found.
    EXPECT_TRUE(Known(ids.Path("user.der")));
    EXPECT_FALSE(Known(ids.Path("root.der"))) << "the root is in the file, not an ID";
    EXPECT_FALSE(Known(ids.Path("stranger.der")));
}

} // namespace
