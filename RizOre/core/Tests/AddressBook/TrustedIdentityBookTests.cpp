// The trusted-identity settings over the layer's real address book: the identities exported
// from one profile's book and imported into a fresh profile come back in its book as pikepdf
// reads it, and an imported file's add, replace and delete act on the stored entries.
#include "AddressBook/BookTestSupport.h"
#include "State/LayerProfile.h"
#include "Settings/SectionTestSupport.h"

#include "RizOre/AddressBook/TrustedIdentityBook.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace booktest;
using Book = CQvkAddressBook;
constexpr uint32_t kTrust = 0x02;

class TrustedIdentityBook : public LayerProfileTest {
protected:
    void SetUp() override {
        Start();
        ann = MakeCert(Path(""), "Ann");
        bob = MakeCert(Path(""), "Bob", 2048);
        ASSERT_FALSE(ann.empty());
        ASSERT_FALSE(bob.empty());
    }
    void TearDown() override {
        SetTrustedIdentityBookSource(old);
        LayerProfileTest::TearDown();
    }
    void Start() {
        StartLayer(nullptr);
        std::filesystem::create_directories(Data());
        InstallTrustedIdentityBook();
    }
    // The layer ends and starts again on a new profile, as another user's first run.
    void FreshProfile() {
        SetTrustedIdentityBookSource(old);
        LayerProfileTest::TearDown();
        Start();
    }
    // One use of the layer's book; the changes are written when it ends.
    template <class F> void WithBook(F f) {
        CRizOreGlobal* g = GetRizOreGlobal();
        auto* book = dynamic_cast<Book*>(g->GetAddressBook());
        ASSERT_NE(book, nullptr);
        f(*book);
        g->ReleaseAddressBook();
    }
    // The certificate entries of the saved book as pikepdf reads them, one line each:
    // the subject's CN, the trust, the policy identifiers and the policy name.
    std::string Read() {
        int status = 0;
        std::string out = Python(Path(""), R"(
import pikepdf, sys
from cryptography import x509
pdf = pikepdf.open(sys.argv[1])
e = pdf.Root.Qvk.User.AddressBook.Entries
for x in e:
    if int(x.ABEType) != 1: continue
    cert = x509.load_der_x509_certificate(bytes(x.Cert))
    cn = cert.subject.get_attributes_for_oid(x509.NameOID.COMMON_NAME)
    oids = [str(o) for o in x.get('/PolicyOID', [])]
    name = str(x.get('/PolicyUFName', ''))
    print(cn[0].value if cn else '-', hex(int(x.Trust)), ','.join(oids), name)
)",
                                 {(Data() / "addressbook.tarvdata").string()}, &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    static std::string Identity(const char* action, const std::string& cert, const char* trust,
                                const char* policy = "") {
        return std::string("<Identity><ImportAction>") + action + "</ImportAction><Certificate>" +
               settings::Base64Text(Blob(cert)) + "</Certificate><Trust>" + trust + "</Trust>" +
               policy + "</Identity>";
    }
    static std::string Identities(const std::string& body) {
        return settingstest::File("<TrustedIdentities>" + body + "</TrustedIdentities>");
    }
    TrustedIdentityBookSource old;
    std::string ann, bob;
};

TEST_F(TrustedIdentityBook, ExportedIdentitiesComeBackInAFreshProfilesBook) {
    WithBook([&](Book& book) {
        const int32_t a = book.AddCertificate(Blob(ann), 0x72, 1);
        auto entry = book.GetEntry(a);
        Book::Certificate cert(*entry);
        cert.AddPolicyOID(Text("1.2.3.4"));
        cert.AddPolicyOID(Text("2.5.29.32.0"));
        cert.SetPolicyUFName(Text("Policy <A> & \"B\""));
        book.AddCertificate(Blob(bob), 0x68, 1); // not a root of the identities
        book.AddContact(Text("Ann"), {a});
    });
    const std::string xml = settingstest::Export(kTrust);
    EXPECT_NE(xml.find("<OID>2.5.29.32.0</OID>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find(settings::Base64Text(Blob(bob))), std::string::npos)
        << "an entry of trust 0x68 is exported";

    FreshProfile();
    ASSERT_TRUE(settingstest::Import(xml, kTrust));
    // The built-in root (0x62) went out and came back as it was; Ann has her trust and policy,
    // and no contact was made of her.
    const std::string read = Read();
    EXPECT_NE(read.find("Ann 0x72 1.2.3.4,2.5.29.32.0 Policy <A> & \"B\"\n"), std::string::npos)
        << read;
    EXPECT_EQ(read.find("Bob"), std::string::npos) << read;
    // Exported again, the fresh profile gives the same file.
    EXPECT_EQ(settingstest::Export(kTrust), xml);
}

TEST_F(TrustedIdentityBook, AnImportActsOnTheStoredEntriesByItsAction) {
    const char* policy = "<PolicyRestrictions><Description>New</Description>"
                         "<CertificatePolicies><OID>1.9</OID></CertificatePolicies>"
                         "</PolicyRestrictions>";
    const struct {
        const char* action;
        const char* trust;
        const char* policy;
        std::string annLine; // "" when Ann is gone
    } cases[] = {
        // An add of a stored certificate takes the new trust and replaces its policy.
        {"1", "<Root>1</Root><JavaScript>1</JavaScript>", policy, "Ann 0x70 1.9 New"},
        {"1", "", "", "Ann 0x20  "},
        // A replace removes the entry and adds it anew.
        {"2", "<CertifiedDocuments>1</CertifiedDocuments>", "", "Ann 0x22  "},
        {"3", "<Root>1</Root>", policy, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + c.trust);
        int32_t stored = 0;
        WithBook([&](Book& book) {
            if (auto held = book.FindCertificate(Blob(ann))) book.RemoveEntry(held->GetID());
            stored = book.AddCertificate(Blob(ann), 0x24, 1);
            auto entry = book.GetEntry(stored);
            Book::Certificate(*entry).AddPolicyOID(Text("1.1"));
            Book::Certificate(*entry).SetPolicyUFName(Text("Old"));
        });
        ASSERT_TRUE(settingstest::Import(Identities(Identity(c.action, ann, c.trust, c.policy)), kTrust));
        const std::string read = Read();
        if (c.annLine.empty()) {
            EXPECT_EQ(read.find("Ann"), std::string::npos) << read;
            continue;
        }
        EXPECT_NE(read.find(c.annLine + "\n"), std::string::npos) << read;
        WithBook([&](Book& book) {
            auto held = book.FindCertificate(Blob(ann));
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->GetID() == stored, std::string(c.action) == "1");
            EXPECT_EQ(held->GetUsage(), 1);
        });
    }
}

// The book's certificate entries by their trust: those with 0x20 load (not exactly 0x68), each
// with all ten trusts set as its bits say; the array appends after them.
TEST_F(TrustedIdentityBook, TheEntriesTrustedForSignaturesLoadWithTheirTrusts) {
    const std::string carl = MakeCert(Path(""), "Carl"), dave = MakeCert(Path(""), "Dave"),
                      eve = MakeCert(Path(""), "Eve");
    std::string root; // the built-in root, trusted for signatures and as a root
    WithBook([&](Book& book) {
        Book::IDList ids;
        book.ListEntryIDs(Book::kCertificate, ids);
        for (int32_t id : ids) {
            Book::Certificate cert(*book.GetEntry(id));
            if (cert.GetTrust() == 0x62) {
                cert.SetTrust(0x60);
                root = Bytes(cert.GetCert());
            }
            ASSERT_TRUE(cert.GetTrust() == 0x60 || !(cert.GetTrust() & 0x20)) << cert.GetTrust();
        }
        book.AddCertificate(Blob(ann), 0x20, 1);
        book.AddCertificate(Blob(dave), 0x68, 1);
        book.AddCertificate(Blob(eve), 0x40, 1); // no 0x20: not an identity
        book.AddCertificate(Blob(carl), 0x1FFF, 1);
    });
    ASSERT_FALSE(root.empty());
    const struct {
        const std::string& der;
        uint32_t trusts; // of the members below, one bit each in their order
    } cases[] = {{root, 0x1}, {ann, 0}, {carl, 0x3FF}};
    const char* members[] = {"TrustForSign", "TrustForCertify", "TrustForDynamic", "TrustForJS",
                             "TrustForCrossDomain", "TrustForExternalStream",
                             "TrustForSilentPrint", "TrustForWebLink", "TrustForDataInjection",
                             "TrustForScriptInjection"};
    CabSecuritySettings loaded(kTrust);
    loaded.loadFromPreferences();
    IArraySetting* identities = loaded.getTrustedIdentities();
    ASSERT_EQ(identities->count(), 3u) << Read();
    for (size_t i = 0; i < 3; ++i) {
        auto* identity = dynamic_cast<ITrustedIdentity*>(identities->at(i));
        ASSERT_NE(identity, nullptr);
        EXPECT_EQ(Bytes(identity->getCertFile()->getValue()), cases[i].der) << i;
        for (size_t m = 0; m < 10; ++m) {
            auto* trust = dynamic_cast<BoolSetting*>(identity->getMember(members[m]));
            ASSERT_NE(trust, nullptr);
            EXPECT_TRUE(trust->isSet()) << i << members[m];
            EXPECT_EQ(trust->getValue() != 0, ((cases[i].trusts >> m) & 1) != 0) << i << members[m];
        }
    }
    EXPECT_EQ(dynamic_cast<CabKey*>(identities->appendNew())->key, "3");
}

// Identities the book does not hold: a delete changes nothing, a replace only adds; one
// without certificate bytes is skipped and the identities after it still go in.
TEST_F(TrustedIdentityBook, IdentitiesTheBookLacks) {
    WithBook([&](Book& book) { book.AddCertificate(Blob(ann), 0x24, 1); });
    const std::string carl = MakeCert(Path(""), "Carl");
    const std::string before = Read();
    ASSERT_NE(before.find("Ann 0x24"), std::string::npos) << before;
    ASSERT_TRUE(settingstest::Import(Identities(Identity("3", bob, "<Root>1</Root>")), kTrust));
    EXPECT_EQ(Read(), before);
    ASSERT_TRUE(settingstest::Import(
        Identities(Identity("2", bob, "<CertifiedDocuments>1</CertifiedDocuments>")), kTrust));
    EXPECT_NE(Read().find("Bob 0x22  \n"), std::string::npos) << Read();
    const std::string noBytes = "<Identity><ImportAction>1</ImportAction><Trust><Root>1</Root>"
                                "</Trust></Identity>";
    ASSERT_TRUE(settingstest::Import(
        Identities(noBytes + Identity("1", carl, "<JavaScript>1</JavaScript>")), kTrust));
    const std::string read = Read();
    EXPECT_NE(read.find("Carl 0x30  \n"), std::string::npos) << read;
    EXPECT_NE(read.find("Ann 0x24  \n"), std::string::npos) << read;
    EXPECT_NE(read.find("Bob 0x22  \n"), std::string::npos) << read;
}

// An identity the book does not hold is added once; a second import of it adds no entry.
TEST_F(TrustedIdentityBook, AnAddedIdentityIsStoredOnce) {
    const std::string xml = Identities(Identity("1", bob, "<Root>1</Root>"));
    ASSERT_TRUE(settingstest::Import(xml, kTrust));
    ASSERT_TRUE(settingstest::Import(xml, kTrust));
    const std::string read = Read();
    EXPECT_NE(read.find("Bob 0x60  \n"), std::string::npos) << read;
    EXPECT_EQ(read.find("Bob"), read.rfind("Bob")) << read;
}

} // namespace
