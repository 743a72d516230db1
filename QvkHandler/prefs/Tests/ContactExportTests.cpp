// Contact export data over chains built by the chain builder: issuers listed per chain, a
// certificate without a chain standing for itself only in an empty list, empty texts left out.
#include "HandlerTestSupport.h"

#include <QvkHandler/ContactExport.h>

#include "ChainBuilder.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace handlertest;

namespace {

class ContactExport : public HandlerTest {
protected:
    void SetUp() override {
        HandlerTest::SetUp();
        builder_ = std::make_unique<HxCrypt::ChainBuilder>();
        builder_->Register();
        root = MakeCert("root", "/CN=Export Root",
                        {"basicConstraints=critical,CA:TRUE", "keyUsage=keyCertSign,cRLSign",
                         "subjectKeyIdentifier=hash"});
        const std::string aki = "authorityKeyIdentifier=keyid";
        alice = MakeCert("alice", "/O=Export/CN=Alice Export", {"keyUsage=digitalSignature", aki},
                         "root");
        bob = MakeCert("bob", "/CN=Bob Export", {"keyUsage=digitalSignature", aki}, "root");
        // A certificate whose signature does not verify under the root.
        std::string der =
            Bytes(MakeCert("lone", "/CN=Lone Export", {"keyUsage=digitalSignature", aki}, "root")
                      .getEncoded());
        der.back() ^= 0x01;
        lone = HxCrypt::CCert(Blob(der));
        // A certificate of the root that expired long ago: no chain of it is path-valid.
        RunShell("python3 - " + ShellQuote(Path("root.key")) + " " + ShellQuote(Path("root.pem")) +
                 " " + ShellQuote(Path("stale.der")) + " <<'EOF'\n" + kStaleCert + "EOF\n");
        stale = HxCrypt::CCert(Blob(tarv::testing::ReadFile(Path("stale.der"))));
    }
    static constexpr const char* kStaleCert = R"(import datetime, sys
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import rsa
from cryptography.x509.oid import NameOID
key = serialization.load_pem_private_key(open(sys.argv[1], "rb").read(), None)
root = x509.load_pem_x509_certificate(open(sys.argv[2], "rb").read())
own = rsa.generate_private_key(public_exponent=65537, key_size=1024)
cert = (x509.CertificateBuilder()
        .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Stale Export")]))
        .issuer_name(root.subject).public_key(own.public_key()).serial_number(77)
        .not_valid_before(datetime.datetime(2001, 1, 1)).not_valid_after(datetime.datetime(2002, 1, 1))
        .add_extension(x509.AuthorityKeyIdentifier.from_issuer_public_key(key.public_key()), False)
        .sign(key, hashes.SHA256()))
open(sys.argv[3], "wb").write(cert.public_bytes(serialization.Encoding.DER))
)";
    void TearDown() override {
        HandlerTest::TearDown();
        builder_.reset();
    }
    // The exported certificates, as names: a alice, b bob, r root, l lone, s stale.
    std::string Export(const std::vector<HxCrypt::CCert>& certs, const char* info,
                       const char* email, CHxCab& out) {
        HxPKI::Context context;
        HxPKI::DefaultPrefContext prefs;
        HxCrypt::CertSourceFromSequence issuers(std::vector<HxCrypt::CCert>{*root}, 0);
        QvkHandler::ContactExportInput input;
        input.context = &context;
        input.prefs = &prefs;
        input.contactInfo = CHxText(info, TextEncoding::PDFText);
        input.email = CHxText(email, TextEncoding::PDFText);
        input.extra = &issuers;
        QvkHandler::BuildContactExport(certs, input, out);
        CHxCab contacts = out.GetCab("Contacts");
        CHxCab contact = contacts.GetCab("0");
        CHxCab list = contact.GetCab("Certs");
        std::string names;
        for (int32_t i = 0; list.HasKey(i); ++i) {
            const std::string der = Bytes(list.GetBinary(i));
            names += der == Bytes(alice->getEncoded())  ? "a"
                     : der == Bytes(bob->getEncoded())  ? "b"
                     : der == Bytes(root->getEncoded()) ? "r"
                     : der == Bytes(lone->getEncoded())  ? "l"
                     : der == Bytes(stale->getEncoded()) ? "s"
                                                         : "?";
        }
        return names;
    }
    static std::string TextAt(const CHxCab& cab, const char* key) {
        CHxText t = cab.GetText(key);
        const std::string s = Str(t);
        return s;
    }

    std::optional<HxCrypt::CCert> root, alice, bob, lone, stale;

private:
    std::unique_ptr<HxCrypt::ChainBuilder> builder_;
};

TEST_F(ContactExport, EveryChosenCertificateWithItsChains) {
    struct Case {
        std::vector<const HxCrypt::CCert*> certs;
        const char* exported;
    } cases[] = {
        // Links in the graph's order, root first; a common issuer is listed twice.
        {{&*alice, &*bob}, "rarb"},
        {{&*lone}, "l"},
        {{&*lone, &*bob}, "lrb"},
        {{&*stale}, "s"},
        // Without a path-valid chain a certificate stands for itself only in an empty list.
        {{&*alice, &*stale}, "ra"},
        {{&*stale, &*alice}, "sra"},
        {{&*stale, &*stale}, "s"},
    };
    for (const Case& c : cases) {
        std::vector<HxCrypt::CCert> certs;
        for (const HxCrypt::CCert* cert : c.certs)
            certs.push_back(*cert);
        CHxCab out;
        EXPECT_EQ(Export(certs, "", "", out), c.exported);
    }
}

TEST_F(ContactExport, NamesAndContactTexts) {
    CHxCab full;
    Export({*alice, *bob}, "Call me", "alice@example.org", full);
    EXPECT_EQ(TextAt(full, "cn"), "Alice Export");
    EXPECT_EQ(TextAt(full, "EMail"), "alice@example.org");
    CHxCab contacts = full.GetCab("Contacts");
    CHxCab contact = contacts.GetCab("0");
    EXPECT_EQ(TextAt(contact, "cn"), "Alice Export");
    EXPECT_EQ(TextAt(contact, "Contact"), "Alice Export");
    EXPECT_EQ(TextAt(contact, "ContactInfo"), "Call me");
    EXPECT_FALSE(contacts.HasKey("1"));

    CHxCab bare;
    Export({*lone}, "", "", bare);
    EXPECT_FALSE(bare.HasKey("EMail"));
    CHxCab c2 = bare.GetCab("Contacts");
    CHxCab k2 = c2.GetCab("0");
    EXPECT_FALSE(k2.HasKey("ContactInfo"));
    EXPECT_TRUE(k2.HasKey("Certs"));
}

TEST_F(ContactExport, ValidatedGraphsJoinTheExtraSource) {
    HxPKI::Context context;
    HxPKI::DefaultPrefContext prefs;
    HxCrypt::CertSourceFromSequence issuers(std::vector<HxCrypt::CCert>{*root}, 0);
    std::unique_ptr<HxPKI::ICertGraph> with(
        QvkHandler::BuildValidatedGraph(context, prefs, *alice, &issuers));
    std::unique_ptr<HxPKI::ICertGraph> without(
        QvkHandler::BuildValidatedGraph(context, prefs, *alice, nullptr));
    auto longest = [](HxPKI::ICertGraph& graph) {
        size_t most = 0;
        for (auto chain = HxPKI::GetPathValidChains(graph);
             !(chain == HxPKI::GetPathValidChainsEnd(graph)); ++chain) {
            size_t n = 0;
            for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link)
                ++n;
            most = std::max(most, n);
        }
        return most;
    };
    EXPECT_EQ(longest(*with), 2u);
    EXPECT_EQ(longest(*without), 1u);
}

} // namespace
