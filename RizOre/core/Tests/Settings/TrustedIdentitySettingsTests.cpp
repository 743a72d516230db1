// Trusted identities over a recording double of the address book: the entries loaded, the
// trust integer both ways, and what a save does to the book by each element's state.
#include "SectionTestSupport.h"

#include "RizOre/Settings/TrustedIdentitySettings.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace settingstest;
// The section mask handed to loads, imports and exports in these tests; with this bit the settings
// root holds the trusted identities.
constexpr uint32_t kTrust = 0x02;

// The address book double: entries with their data sets, matched by the certificate's bytes,
// and the calls it was asked.
class RecordingAddressBook : public ITrustedIdentityBook {
public:
    // An entry with an empty der stands for a contact without a certificate: ExportEntry gives no
    // data set for it.
    struct Stored {
        Entry entry;
        std::string der;
    };
    std::vector<Entry> Entries() override {
        std::vector<Entry> out;
        for (auto& s : stored) out.push_back(s.entry);
        return out;
    }
    // Builds the set that a load reads: the certificate under Certs/"0" and the trust integer
    // under Trust/"0". An unknown id, or an entry without certificate bytes, gives a cabinet that
    // adopts null.
    CHxCab ExportEntry(const std::string& id) override {
        for (auto& s : stored) {
            if (s.entry.id != id || s.der.empty()) continue;
            CHxCab set, certs, trust;
            certs.PutBinary("0", HxUtil::CMemBlob(s.der.data(), static_cast<uint32_t>(s.der.size())));
            trust.PutInt("0", s.entry.trust);
            PutSubCab(set, "Certs", certs);
            PutSubCab(set, "Trust", trust);
            return set;
        }
        return CHxCab::Adopt(nullptr);
    }
    // Records the call before searching, so a miss also appears in calls. The whole certificate
    // must match byte for byte, the first match wins, and an empty id means that the book doesn't
    // hold it.
    std::string FindCertificate(const HxUtil::CMemBlob& der) override {
        calls.push_back("find");
        const std::string bytes(reinterpret_cast<const char*>(der.Data()), der.Size());
        for (auto& s : stored)
            if (s.der == bytes) return s.entry.id;
        return "";
    }
    void RemoveEntry(const std::string& id) override {
        calls.push_back("remove " + id);
        std::erase_if(stored, [&](const Stored& s) { return s.entry.id == id; });
    }
    // Records the import but adds nothing to stored, so later lookups still see just what the test
    // put there. A contact without a trust integer would show up as "import -1".
    void ImportCertificate(const HxUtil::IConstMem& der, const CHxCab& contact) override {
        const int32_t trust = CopySubCab(contact, "Trust").GetInt("0", -1);
        calls.push_back("import " + std::to_string(trust));
        imported.push_back({std::string(reinterpret_cast<const char*>(der.Data()), der.Size()),
                            CHxCab(contact)});
    }
    struct Imported {
        std::string der;
        CHxCab contact;
    };
    std::vector<Stored> stored;
    std::vector<std::string> calls;
    std::vector<Imported> imported;
    // Goes up when the source hands out the book and down when it is given back; TearDown expects
    // zero, so each acquisition needs its release.
    int uses = 0;
};

// The source's two lambdas capture nothing and reach the running fixture's book through this
// pointer, so SetUp must set it before the source is used.
RecordingAddressBook* gBook = nullptr;

class TrustedIdentitySettings : public SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        gBook = &book;
        // The source is replaced before the certificates are made, because TearDown also runs
        // after a failed assertion in SetUp and then needs a valid old source to restore.
        old = SetTrustedIdentityBookSource({[]() -> ITrustedIdentityBook* {
                                                ++gBook->uses;
                                                return gBook;
                                            },
                                            [] { --gBook->uses; }});
        // Makes two self-signed certificates with different subjects and keys, so that their bytes
        // differ. The files hold DER in spite of the .pem name, since -outform DER decides the
        // format.
        for (const char* name : {"a", "b"}) {
            const std::string pem = tmp / (std::string(name) + ".pem");
            ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:1024 -nodes -subj /CN=" +
                                   std::string(name) + " -days 2 -keyout /dev/null -outform DER"
                                   " -out " + pem + " 2>/dev/null").c_str()), 0);
            der.push_back(tarv::testing::ReadFile(pem));
        }
    }
    void TearDown() override {
        SetTrustedIdentityBookSource(old);
        EXPECT_EQ(book.uses, 0);
        SectionTest::TearDown();
    }
    // The trust argument is pasted in as XML, so callers pass whole elements such as
    // <Root>1</Root>. An empty certificate leaves out the Certificate element altogether instead
    // of writing an empty one.
    std::string Identity(const char* action, const std::string& cert, const char* trust) {
        return std::string("<Identity><ImportAction>") + action + "</ImportAction>" +
               (cert.empty() ? "" : "<Certificate>" + settings::Base64Text(HxUtil::CMemBlob(
                                        cert.data(), static_cast<uint32_t>(cert.size()))) +
                                        "</Certificate>") +
               "<Trust>" + trust + "</Trust></Identity>";
    }
    RecordingAddressBook book;
    TrustedIdentityBookSource old;
    tarv::testing::TempDir tmp;
    std::vector<std::string> der;
};

TEST_F(TrustedIdentitySettings, TrustFlagsBothWays) {
    CabTrustedIdentity identity("0");
    CabTrustSettings trust(identity);
    // An identity with no trust member set still composes to 0x20, the signature bit; an import
    // therefore carries that bit even if the file doesn't mention it.
    EXPECT_EQ(trust.composeTrustFlags(), 0x20);
    trust.applyTrustFlags(0x1FFF);
    EXPECT_EQ(trust.composeTrustFlags(), 0x1FF6); // 0x01 and 0x08 are no trust of its own
    // Applying flags also writes the bits that are off: the script injection member ends up set
    // with value 0, not unset, and so overwrites an older value in a merge.
    trust.applyTrustFlags(0x20);
    EXPECT_TRUE(identity.getTrustForScriptInjection()->isSet());
    EXPECT_FALSE(identity.getTrustForScriptInjection()->getValue());
    EXPECT_FALSE(identity.isTrustedForSystemOperations());
    // JavaScript trust by itself does not make the identity trusted for system operations; the
    // answer changes once script injection is trusted as well.
    identity.getTrustForJS()->setValue(1);
    EXPECT_FALSE(identity.isTrustedForSystemOperations());
    identity.getTrustForScriptInjection()->setValue(1);
    EXPECT_TRUE(identity.isTrustedForSystemOperations());
}

TEST_F(TrustedIdentitySettings, TheBooksCertificatesTrustedForSignaturesLoad) {
    // Only e1 passes. e2 differs from it by the bit 0x08, e3 lacks the signature bit 0x20, e4 has
    // 2 in the second field, and e5 has no certificate bytes.
    book.stored = {{{"e1", 1, 0x60}, der[0]}, {{"e2", 1, 0x68}, der[1]}, {{"e3", 1, 0x40}, der[1]},
                   {{"e4", 2, 0x60}, der[1]}, {{"e5", 1, 0x20}, ""}};
    CabSecuritySettings loaded(kTrust);
    loaded.loadFromPreferences();
    IArraySetting* identities = loaded.getTrustedIdentities();
    ASSERT_EQ(identities->count(), 1u);
    auto* first = dynamic_cast<ITrustedIdentity*>(identities->at(0));
    EXPECT_TRUE(first->getTrustForSign()->getValue());
    EXPECT_FALSE(first->getTrustForCertify()->getValue());
    EXPECT_TRUE(first->getTrustForCertify()->isSet());
    EXPECT_EQ(first->getCertFile()->getValue().Size(), der[0].size());
    // Skipped entries use up no key: after the single loaded identity the next element gets key
    // "1", although the book listed five entries.
    EXPECT_EQ(dynamic_cast<CabKey*>(identities->appendNew())->key, "1");
}

TEST_F(TrustedIdentitySettings, ASaveActsOnTheBookByEachState) {
    // Action 1 imports without removing the stored entry, 2 removes a found entry before
    // importing, and 3 removes without importing. Each starts with a lookup, and where that finds
    // nothing the removal is left out.
    const struct {
        const char* action;
        bool stored;
        std::vector<std::string> calls;
    } cases[] = {
        {"1", true, {"find", "import 100"}},
        {"2", true, {"find", "remove e1", "import 100"}},
        {"3", true, {"find", "remove e1"}},
        {"3", false, {"find"}},
        {"2", false, {"find", "import 100"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.stored ? " stored" : " absent"));
        book.stored.clear();
        book.calls.clear();
        // The stored trust is 0x20 while the file asks for 100, so the recorded import shows that
        // the value comes from the file and not from the book.
        if (c.stored) book.stored = {{{"e1", 1, 0x20}, der[0]}};
        ASSERT_TRUE(Import(File("<TrustedIdentities>" +
                                Identity(c.action, der[0], "<Root>1</Root><DynamicContent>1"
                                         "</DynamicContent>") + "</TrustedIdentities>"), kTrust));
        EXPECT_EQ(book.calls, c.calls); // 100 = 0x64: signatures, root, dynamic content
    }
    // An identity without certificate bytes is skipped; the ones after it still go in.
    book.calls.clear();
    ASSERT_TRUE(Import(File("<TrustedIdentities>" + Identity("1", "", "<Root>1</Root>") +
                            Identity("1", der[1], "<JavaScript>1</JavaScript>") +
                            "</TrustedIdentities>"), kTrust));
    // 48 is 0x30: the signature bit 0x20 that is composed in any case, plus 0x10 for JavaScript.
    // The single "find" shows that the identity without a certificate was not even looked up.
    EXPECT_EQ(book.calls, (std::vector<std::string>{"find", "import 48"}));
    // The imported list is not cleared between saves: three of the five cases above import, and
    // this save adds one more.
    ASSERT_EQ(book.imported.size(), 1u + 3u);
    EXPECT_EQ(book.imported.back().der, der[1]);
    EXPECT_EQ(KeysOf(book.imported.back().contact), "Trust") << "the certificate was copied";
}

// With the committed root certificate in the book, the export equals the golden file.
TEST_F(TrustedIdentitySettings, TheExportEqualsTheGoldenFile) {
    // The golden file and the certificate are found relative to this source file, so the path the
    // compiler was given must still be valid when the test runs.
    const std::string here = __FILE__;
    const std::string dir = here.substr(0, here.rfind('/'));
    // A fixed certificate is needed here, because SetUp makes new keys on every run and the
    // exported Base64 text would differ each time.
    book.stored = {{{"e1", 1, 0x1FF2}, tarv::testing::ReadFile(dir + "/../testdata/root.der")}};
    const std::string golden = dir + "/testdata/trusted.export.xml";
    const std::string out = Export(kTrust);
    // With this variable set the golden file is rewritten first, so the comparison below then
    // reads back what was just written and proves nothing about the earlier content.
    if (std::getenv("TARV_WRITE_GOLDEN")) tarv::testing::WriteFile(golden, out);
    EXPECT_EQ(out, tarv::testing::ReadFile(golden));
    EXPECT_EQ(std::system(("xmllint --noout " + golden).c_str()), 0);
}

TEST_F(TrustedIdentitySettings, TheExportWritesTheFilesElements) {
    book.stored = {{{"e1", 1, 0x1FF2}, der[0]}};
    const std::string out = Export(kTrust);
    EXPECT_NE(out.find("<TrustedIdentities><Identity><ImportAction>1</ImportAction><Certificate>"),
              std::string::npos) << out;
    // 0x1FF2 lacks 0x04, the dynamic content bit, so that element is written as 0 and not left
    // out; the other elements checked here have their bits on.
    EXPECT_NE(out.find("<Trust><Root>1</Root><CertifiedDocuments>1</CertifiedDocuments>"
                       "<DynamicContent>0</DynamicContent><JavaScript>1</JavaScript>"
                       "<SystemOperations><CrossDomain>1</CrossDomain>"),
              std::string::npos) << out;
}

} // namespace
