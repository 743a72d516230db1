// The digital-ID file list in the handler preferences, its saved passwords in the lockbox
// (never in the profile in the clear), the token certificate cache and the read-only check.
#include "HandlerTestSupport.h"

#include <QvkHandler/ProviderImports.h>

#include "CSubPluginPrefs.h"
#include "LockboxImpl.h"
#include "ScopedEnv.h"
#include "SecretForms.h"

#include <MSKeyItem.h>

#include <HxUtil/Encoding.h>
#include <HxUtil/Text.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace handlertest;
using QvkHandler::CBinaryFileAccessor;
using QvkHandler::FileCredProviderImports;

namespace {

// Keeps the DER bytes in order of arrival, so one vector comparison covers content, order and
// duplicates.
struct CertList : HxUtil::CBase, HxUtil::IOutputIterator<const HxCrypt::CCert> {
    HxUtil::IOutputIterator<const HxCrypt::CCert>* Clone() const override {
        return new CertList(*this);
    }
    void Put(const HxCrypt::CCert& c) override { ders.push_back(Bytes(c.getEncoded())); }
    std::vector<std::string> ders;
};

struct Accessors : HxUtil::CBase, HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*> {
    HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*>* Clone() const override {
        return new Accessors();
    }
    // The accessor belongs to the receiver. Its path is copied out first and the object deleted
    // after, so the list of paths outlives it.
    void Put(HxCrypt::IBinaryFileAccessor* const& a) override {
        paths.push_back(HxUtil::ToString(a->GetPathText()).c_str());
        delete a;
    }
    std::vector<std::string> paths;
};

HxCrypt::CSecData Password(const char* text) {
    return HxCrypt::MakeP12PasswordKey(HxUtil::CText(text));
}

class Imports : public HandlerTest {
protected:
    // A profile of its own: the imports a test records are not the next test's.
    void SetUp() override {
        // TARVIX_HOME has to point to the new folder before the base class boots the host.
        // TearDown() restores it last, so that shutting down still works on this test's profile.
        home_.emplace("TARVIX_HOME", profile_.Path().string());
        HandlerTest::SetUp();
        MSSetKeyItemStore(nullptr);
        lockbox = std::make_unique<CPasswordLockboxImpl>();
        // The imports object is given the preferences and the lockbox, so the lockbox is created
        // before it. The lambda reads allowSaving when it is called, which lets a test change the
        // answer midway.
        imports = std::make_unique<FileCredProviderImports>(prefs, *lockbox,
                                                            [this] { return allowSaving; });
        a = MakeCert("a", "/CN=File A");
        b = MakeCert("b", "/CN=File B");
    }
    void TearDown() override {
        // Taken down in reverse: the imports first, since they were given the lockbox, then the
        // lockbox, and both while the host is still up.
        imports.reset();
        lockbox.reset();
        HandlerTest::TearDown();
        home_.reset();
    }
    tarv::testing::TempDir profile_;
    // Optional so that the variable is set in SetUp() and put back by reset() at a chosen moment,
    // not when the fixture is built and destroyed.
    std::optional<tarv::testing::ScopedEnv> home_;
    // A file has two certificate lists, and the flag picks one: true for its credentials, false
    // for its other certificates.
    std::vector<std::string> Cached(const HxCrypt::IBinaryFileAccessor& f, bool credentials) {
        CertList out;
        imports->getCerts(f, out, credentials);
        return out.ders;
    }
    std::vector<std::string> Files() {
        Accessors out;
        imports->enumerateFiles(out);
        return out.paths;
    }
    std::string Profile() const { return std::getenv("TARVIX_HOME"); }
    // grep -a over the whole profile, case ignored.
    bool ProfileHolds(const std::string& bytes) const {
        // grep exits with 0 on a match, which system() returns as 0. -F takes the pattern
        // literally, -a searches binary files as text, and -e allows a pattern that starts with a
        // dash.
        return std::system(
                   ("grep -raqiF -e " + ShellQuote(bytes) + " " + ShellQuote(Profile())).c_str()) ==
               0;
    }
    // Writes four hex digits for a character: "s" (0x73) becomes 0073. The fixed high byte 00
    // makes this right for ASCII alone.
    static std::string Utf16Hex(const std::string& ascii) {
        std::string out;
        char buf[8];
        for (unsigned char c : ascii) {
            std::snprintf(buf, sizeof buf, "00%02X", c);
            out += buf;
        }
        return out;
    }
    std::vector<std::string> LockboxIds(const std::string& user) {
        // Both iterators are returned as pointers and owned here. The walk ends when the first
        // equals the second, which for a user without entries is at once.
        std::unique_ptr<LockboxIdIterator> it(
            lockbox->BeginIds(CHxText(user.c_str(), TextEncoding::PDFText))),
            end(lockbox->EndIds(CHxText(user.c_str(), TextEncoding::PDFText)));
        std::vector<std::string> ids;
        for (; !it->Equals(end.get()); it->Next())
            ids.push_back(it->Get());
        return ids;
    }

    CQvkHandlerPrefs prefs;
    std::unique_ptr<CPasswordLockboxImpl> lockbox;
    std::unique_ptr<FileCredProviderImports> imports;
    bool allowSaving = true;
    std::optional<HxCrypt::CCert> a, b;
};

TEST_F(Imports, FilesAndTheirCertificates) {
    const CBinaryFileAccessor one(Path("one.p12").c_str()), two(Path("two.p12").c_str()),
        three(Path("three.p12").c_str());
    // The result is the index of an entry made for a new file, or -1 if the file already has one,
    // even when the certificate is new to it. So the first file gives 0, then -1 twice, and the
    // next two files give 1 and 2.
    EXPECT_EQ(imports->addCertToEntry(one, *a, true), 0);
    EXPECT_EQ(imports->addCertToEntry(one, *a, true), -1);
    EXPECT_EQ(imports->addCertToEntry(one, *b, false), -1);
    EXPECT_EQ(imports->addCertToEntry(two, *b, true), 1);
    EXPECT_EQ(imports->addCertToEntry(three, *a, false), 2);
    // The certificate was added twice to this list but is stored once.
    EXPECT_EQ(Cached(one, true), std::vector<std::string>{Bytes(a->getEncoded())});
    EXPECT_EQ(Cached(one, false), std::vector<std::string>{Bytes(b->getEncoded())});
    // A known file without other certificates and, on the next line, a file not in the list both
    // give an empty result and no error.
    EXPECT_TRUE(Cached(two, false).empty());
    EXPECT_TRUE(Cached(CBinaryFileAccessor(Path("unknown.p12").c_str()), true).empty());
    const std::vector<std::string> all = Files();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NE(all[0].find("one.p12"), std::string::npos);
    EXPECT_NE(all[2].find("three.p12"), std::string::npos);
    // Removing the entry at index 1 renumbers the third to 1.
    imports->removeFile(two);
    const std::vector<std::string> left = Files();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_NE(left[1].find("three.p12"), std::string::npos);
    // Looks at the stored list itself. With two entries left the keys are 0 and 1, so a key 2
    // would mean that the old last entry stayed behind.
    CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:DigitalIDFiles"));
    EXPECT_FALSE(list.HasKey(2));
    // The flag limits the erasing to the credentials: the other list of the same file keeps its
    // certificate, and the entry stays.
    imports->eraseCert(one, *a, true);
    EXPECT_TRUE(Cached(one, true).empty());
    EXPECT_EQ(Cached(one, false).size(), 1u);
    // Another handler object reads the same list.
    CQvkHandlerPrefs again;
    Accessors out;
    // The callback that allows saving may be null here, since listing the files stores no
    // password.
    FileCredProviderImports(again, *lockbox, nullptr).enumerateFiles(out);
    EXPECT_EQ(out.paths.size(), 2u);
}

// Erasing one certificate of a file's list keeps the others, bytes and order, under the
// indices that follow on without gaps.
TEST_F(Imports, ErasingACertificateKeepsTheOthersOfTheList) {
    const CBinaryFileAccessor file(Path("both.p12").c_str());
    // Runs the same steps on both lists of one file. Erasing A from A and B leaves B; once A is
    // added again, erasing B leaves A. Each certificate is thus once the one erased and once the
    // one kept.
    for (bool credentials : {true, false}) {
        SCOPED_TRACE(credentials ? "Credentials" : "Certificates");
        imports->addCert(file, *a, credentials);
        imports->addCert(file, *b, credentials);
        imports->eraseCert(file, *a, credentials);
        EXPECT_EQ(Cached(file, credentials), std::vector<std::string>{Bytes(b->getEncoded())});
        imports->addCert(file, *a, credentials);
        imports->eraseCert(file, *b, credentials);
        EXPECT_EQ(Cached(file, credentials), std::vector<std::string>{Bytes(a->getEncoded())});
    }
    // Each list still holds a certificate at this point, and removing the file takes the whole
    // entry with both lists.
    imports->removeFile(file);
    EXPECT_TRUE(Files().empty());
}

// The saved password is split over two places: the file's entry in the preferences holds a lockbox
// ID, and the lockbox holds the secret under a user name derived from the path. The steps follow
// one entry through save, replace, forget, refusal and removal.
TEST_F(Imports, SavedPasswordsLiveInTheLockboxOnly) {
    const std::string path = Path("secret.p12");
    const CBinaryFileAccessor file(path.c_str());
    imports->addCert(file, *a, true);
    const char* password = "Pa\xC3\x9F-w\xC3\xB6rd-1729";
    imports->savePassword(file, Password(password));
    EXPECT_TRUE(HxCrypt::SamePassword(imports->getSavedPassword(file), Password(password)));
    // The lockbox entry's user name is Base64 of the SHA-1 of the path.
    const std::string key =
        RunShell("printf %s " + ShellQuote(HxUtil::ToString(file.GetPathText()).c_str()) +
                 " | openssl dgst -sha1 -binary | base64 | tr -d '\\n'");
    EXPECT_EQ(QvkHandler::FileCredProviderImports_LockboxKey(file), key);
    const std::vector<std::string> ids = LockboxIds(key);
    ASSERT_EQ(ids.size(), 1u);
    CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:DigitalIDFiles"));
    CHxCab entry = list.GetCab(0);
    // The ID in the entry is the link to the secret, so it must be the one the lockbox lists for
    // this user.
    EXPECT_EQ(Str(entry.GetText("LockboxID")), ids[0]);
    // Commit comes before the search of the files. Finding the file's name there first shows that
    // the list was really written, without which not finding the password would prove nothing.
    prefs.Commit(true);
    // The list went to the profile (texts as hex of UTF-16BE); the password did not.
    EXPECT_TRUE(ProfileHolds(Utf16Hex("secret.p12")));
    EXPECT_EQ(secretforms::FilesHolding(Profile(), "w\xC3\xB6rd-1729"), std::vector<std::string>{});
    // A second save replaces the secret of the same entry.
    imports->savePassword(file, Password("second one"));
    // The same ID as before: the secret changed in place, and no second entry was made for the
    // file.
    EXPECT_EQ(LockboxIds(key), ids);
    EXPECT_TRUE(HxCrypt::SamePassword(imports->getSavedPassword(file), Password("second one")));
    prefs.Commit(true);
    EXPECT_EQ(secretforms::FilesHolding(Profile(), "second one"), std::vector<std::string>{});
    // An empty password forgets it.
    imports->savePassword(file, Password(""));
    // A file without a saved password gives an empty result, not an exception.
    EXPECT_EQ(imports->getSavedPassword(file).size(), 0u);
    EXPECT_TRUE(LockboxIds(key).empty());
    // Nothing is saved while the user does not allow it.
    allowSaving = false;
    imports->savePassword(file, Password("not kept"));
    EXPECT_EQ(imports->getSavedPassword(file).size(), 0u);
    EXPECT_TRUE(LockboxIds(key).empty());
    // Removing the file forgets its saved password.
    allowSaving = true;
    imports->savePassword(file, Password("kept"));
    // Makes sure that there is an entry to forget, so that the empty list after removeFile() means
    // something.
    EXPECT_EQ(LockboxIds(key).size(), 1u);
    imports->removeFile(file);
    EXPECT_TRUE(LockboxIds(key).empty());
    EXPECT_TRUE(Files().empty());
}

// None of the three files is created, so the kind of object is chosen from the path and not from
// the content. The .dov path gives the legacy class, while .pfx and .tpf both give the PKCS#12
// one.
TEST_F(Imports, LegacyProfileFilesOpenAsSuchAndOthersAsPKCS12) {
    std::unique_ptr<HxCrypt::ICredentialFileImpl> dov(
        imports->openCredentialFile(new CBinaryFileAccessor(Path("old.dov").c_str())));
    EXPECT_NE(dynamic_cast<QvkHandler::DOVCredFileImpl*>(dov.get()), nullptr);
    std::unique_ptr<HxCrypt::ICredentialFileImpl> p12(
        imports->openCredentialFile(new CBinaryFileAccessor(Path("id.pfx").c_str())));
    EXPECT_NE(dynamic_cast<HxCrypt::P12CredentialFile*>(p12.get()), nullptr);
    std::unique_ptr<HxCrypt::ICredentialFileImpl> tpf(
        imports->openCredentialFile(new CBinaryFileAccessor(Path("id.tpf").c_str())));
    EXPECT_NE(dynamic_cast<HxCrypt::P12CredentialFile*>(tpf.get()), nullptr);
    // A read-only file is reported once and answers true.
    Script(ui::Script().Alert("", true).Button(1));
    EXPECT_TRUE(QvkHandler::CheckCredentialFileWritable(*dov));
    EXPECT_EQ(ui::Alerts().size(), 1u);
    // A path with no file behind it does not count as read-only, so the answer is false and the
    // count of alerts stays at 1.
    EXPECT_FALSE(QvkHandler::CheckCredentialFileWritable(*p12));
    EXPECT_EQ(ui::Alerts().size(), 1u);
}

TEST_F(Imports, TokenCertificates) {
    QvkHandler::P11CredentialCache cache(prefs);
    // The label carries trailing blanks, as PKCS#11 tokens pad their fixed-length fields with
    // them. The key must not depend on that padding.
    const QvkHandler::P11TokenInfo token{"My Token   ", "SoftHSM project", "SoftHSM v2",
                                         "0123456789abcdef"};
    const QvkHandler::P11TokenInfo other{"Other", "SoftHSM project", "SoftHSM v2",
                                         "fedcba9876543210"};
    // The key is the SHA-1 of label, manufacturer, model and serial number, joined without
    // separators once trailing blanks are cut. Its 20 bytes make 40 hex digits, and openssl's
    // lower-case ones are raised to match.
    EXPECT_EQ(Bytes(HxUtil::EncodeHex(QvkHandler::P11TokenKey(token))).substr(0, 40),
              RunShell("printf %s 'My TokenSoftHSM projectSoftHSM v20123456789abcdef' | openssl "
                       "dgst -sha1 -r | cut -c1-40 | tr a-f A-F | tr -d '\\n'"));
    cache.addCert(token, *a);
    // Adding the same certificate again gives a second entry here, unlike in a file's list, so
    // three certificates come back for this token.
    cache.addCert(token, *a);
    cache.addCert(other, *a);
    cache.addCert(token, *b);
    CertList got;
    // Asks with other padding than was used for adding: no blanks after the label and one after
    // the serial number. The same entries must be found.
    cache.getCerts(
        QvkHandler::P11TokenInfo{"My Token", "SoftHSM project", "SoftHSM v2", "0123456789abcdef "},
        got);
    EXPECT_EQ(got.ders, (std::vector<std::string>{Bytes(a->getEncoded()), Bytes(a->getEncoded()),
                                                  Bytes(b->getEncoded())}));
    // Drops both copies of A for this token and leaves the other token's A. Of the four entries
    // the second token's A and this token's B remain, renumbered to 0 and 1, so key 1 exists and
    // key 2 does not.
    cache.removeCert(token, *a);
    CertList after, others;
    cache.getCerts(token, after);
    cache.getCerts(other, others);
    EXPECT_EQ(after.ders, std::vector<std::string>{Bytes(b->getEncoded())});
    EXPECT_EQ(others.ders, std::vector<std::string>{Bytes(a->getEncoded())});
    CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:P11Credentials"));
    EXPECT_TRUE(list.HasKey(1));
    EXPECT_FALSE(list.HasKey(2));
}

} // namespace
