// The PKCS#12 credential file: unlocking openssl's files (and refusing wrong passwords, PBES2,
// hostile iteration counts and damaged bytes with a code), every rewrite read back by openssl
// and python3-cryptography with the attribute-certificates entry kept byte for byte, and
// rewrites that fail (read-only file, a write cut by a full disk, a writer killed) leaving
// the old file openable and memory in step with it.
#include "P12TestSupport.h"

#include "WriterFaults.h"

#include <HxCrypt/PKCS12/PasswordIterations.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sys/stat.h>

using namespace pkitest;
using namespace p12test;
using namespace HxCrypt;

namespace {

class CredentialFile : public PkiTest {
protected:
    std::unique_ptr<P12CredentialFile> Open(const std::string& path) {
        return std::make_unique<P12CredentialFile>(new CFilePathAccessor(path));
    }
    std::unique_ptr<P12CredentialFile> Unlocked(const std::string& path,
                                                const char* password = kPass) {
        auto file = Open(path);
        EXPECT_TRUE(file->unlock(Pw(password))) << path << " " << file->getUnlockFailure();
        return file;
    }
    // What python reads from a file that holds the user's ID and its two CA certificates.
    std::string UserWithChain() const {
        std::vector<std::string> cas = {LowerHex(Load("p12/inter.der")),
                                        LowerHex(Load("p12/root.der"))};
        std::sort(cas.begin(), cas.end());
        return LowerHex(Load("p12/user.p8.der")) + "\n" + LowerHex(Load("p12/user.der")) + "\n" +
               cas[0] + " " + cas[1] + "\n";
    }

    TempDir dir;
};

TEST_F(CredentialFile, UnlocksOpensslLegacyFileAndListsItsIDAndOtherCertificates) {
    auto file = Open(Place(dir, "user.p12"));
    EXPECT_FALSE(file->isUnlocked());
    EXPECT_EQ(file->credentialsBegin().Get(), nullptr); // locked: empty iterators
    EXPECT_TRUE(file->unlock(Pw(kPass)));
    EXPECT_EQ(Ders(file->credentialsBegin(), file->credentialsEnd()),
              std::vector<std::string>{Hex(Load("p12/user.der"))});
    std::vector<std::string> others = Ders(file->certificatesBegin(), file->certificatesEnd());
    std::sort(others.begin(), others.end());
    std::vector<std::string> cas = {Hex(Load("p12/inter.der")), Hex(Load("p12/root.der"))};
    std::sort(cas.begin(), cas.end());
    EXPECT_EQ(others, cas);
    EXPECT_EQ(Hex(file->getPrivateKey(file->credentialsBegin()).getEncoded()),
              Hex(Load("p12/user.p8.der")));
    EXPECT_EQ(file->getPasswordTimeout(), 0u);
    EXPECT_TRUE(SamePassword(file->getPassword(), Pw(kPass)));
    // Once unlocked, any password answers true.
    EXPECT_TRUE(file->unlock(Pw("wrong")));
    file->lock();
    EXPECT_FALSE(file->isUnlocked());
    EXPECT_THROW(file->getPassword(), HxUtil::SimpleException);
}

// Every refusal leaves the file locked, with the reason recorded.
TEST_F(CredentialFile, RefusalsLeaveTheFileLockedWithTheirReason) {
    struct Case {
        const char* fixture;
        const char* password;
        uint32_t failure;
    } cases[] = {
        {"user.p12", "test1235", kErrWrongPassword},
        // openssl's default: the MAC matches, the AES contents do not decrypt here.  The
        // counts above the bound are refused before any key is derived at them.
        {"user-pbes2.p12", kPass, kErrEncryptionNotSupported},
        {"iter-mac.p12", kPass, kIterationCountTooLarge},
        {"iter-contents.p12", kPass, kIterationCountTooLarge},
        {"iter-keybag.p12", kPass, kIterationCountTooLarge},
        {"absent.p12", kPass, kErrFileRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = std::string(c.fixture) == "absent.p12"
                                     ? dir.File("absent.p12").string()
                                     : Place(dir, c.fixture);
        auto file = Open(path);
        EXPECT_FALSE(file->unlock(Pw(c.password)));
        EXPECT_FALSE(file->isUnlocked());
        EXPECT_EQ(file->getUnlockFailure(), c.failure);
        EXPECT_EQ(file->credentialsBegin().Get(), nullptr);
    }
    // An empty password is refused without reading: the absent file is never looked at.
    auto file = Open(dir.File("absent.p12").string());
    EXPECT_FALSE(file->unlock(Pw("")));
    EXPECT_EQ(file->getUnlockFailure(), 0u);
}

// Truncations at every length and single flipped bits: each read fails with a code, or (a
// flip the MAC does not cover, in the MAC's own salt or digest) as a wrong password.
TEST_F(CredentialFile, DamagedFilesFailWithACode) {
    const Bytes good = ReadFile(P12("user.p12"));
    const std::string path = dir.File("damaged.p12").string();
    std::mt19937 rng(7);
    auto expectRefused = [&](const Bytes& bytes, const std::string& what) {
        WriteFile(path, Blob(bytes));
        auto file = Open(path);
        EXPECT_FALSE(file->unlock(Pw(kPass))) << what;
        EXPECT_NE(file->getUnlockFailure(), 0u) << what;
    };
    for (size_t n = 0; n < good.size(); n += 1 + n / 8)
        expectRefused(Bytes(good.begin(), good.begin() + long(n)),
                      "truncated at " + std::to_string(n));
    for (int i = 0; i < 64; ++i) {
        Bytes bad = good;
        const size_t at = std::uniform_int_distribution<size_t>(0, bad.size() - 1)(rng);
        bad[at] ^= uint8_t(1u << (i % 8));
        expectRefused(bad, "bit " + std::to_string(i % 8) + " of byte " + std::to_string(at));
    }
}

TEST_F(CredentialFile, NewFileIsWrittenOwnerOnlyAndReadByThePeers) {
    const std::string path = dir.File("new.p12").string();
    {
        P12CredentialFile file(Cert("user.der"), Key("user.p8.der"), Pw("n3w-id"),
                               new CFilePathAccessor(path));
        EXPECT_TRUE(file.isUnlocked());
        EXPECT_EQ(Ders(file.credentialsBegin(), file.credentialsEnd()).size(), 1u);
    }
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(PeersRead(path, "n3w-id"),
              LowerHex(Load("p12/user.p8.der")) + "\n" + LowerHex(Load("p12/user.der")) + "\n\n");
    auto again = Unlocked(path, "n3w-id");
    EXPECT_EQ(Hex(again->getPrivateKey(again->credentialsBegin()).getEncoded()),
              Hex(Load("p12/user.p8.der")));
}

// A password's PKCS#12 form: its UTF-16 units high byte first, no byte-order mark, two zero
// bytes; a file written under a password outside ASCII is opened by the peers with it.
TEST_F(CredentialFile, PasswordsTakeTheirPkcs12FormAndAreReadSoByThePeers) {
    const struct {
        const char* text;
        const char* form;
    } cases[] = {
        {"", "0000"},
        {"ab", "006100620000"},
        {"\xC3\xA9", "00E90000"},             // U+00E9
        {"\xE2\x82\xAC", "20AC0000"},         // U+20AC
        {"\xF0\x9D\x84\x9E", "D834DD1E0000"}, // U+1D11E, a surrogate pair
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(MakeP12PasswordKey(HxUtil::CText(c.text)).getData()), c.form) << c.form;

    const char* const password = "\xC3\x9Cn\xE2\x82\xAC\xF0\x9D\x84\x9E";
    const std::string path = dir.File("utf.p12").string();
    {
        P12CredentialFile written(Cert("user.der"), Key("user.p8.der"), Pw(password),
                                  new CFilePathAccessor(path));
    }
    EXPECT_EQ(PeersRead(path, password),
              LowerHex(Load("p12/user.p8.der")) + "\n" + LowerHex(Load("p12/user.der")) + "\n\n");
    Unlocked(path, password);
}

// Collects the attribute certificates a file hands out.
struct AttrCertSink : HxUtil::IOutputIterator<const CAttrCert> {
    std::vector<CAttrCert>* out;
    explicit AttrCertSink(std::vector<CAttrCert>* o) : out(o) {}
    IOutputIterator* Clone() const override { return new AttrCertSink(out); }
    void Put(const CAttrCert& c) override { out->push_back(c); }
};

// Each change rewrites the file: openssl and python read it, the attribute-certificates entry
// is the same bytes after every rewrite, and the file keeps mode 0600.
TEST_F(CredentialFile, EveryRewriteIsReadByThePeersAndKeepsTheAttributeEntry) {
    const std::string path = Place(dir, "user.p12");
    AddAttributeCertsEntry(path, kPass);
    const std::string entry = AttributeCertsBag(path, kPass);
    ASSERT_FALSE(entry.empty());
    auto file = Unlocked(path);
    std::string password = kPass;
    // Reading the entry decodes it in place; the rewrites below still keep its bytes.
    std::vector<CAttrCert> read;
    AttrCertSink sink(&read);
    file->getAttributeCerts(sink);
    ASSERT_EQ(read.size(), 2u);

    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<std::string()> expected;
    };
    const std::string other =
        LowerHex(Load("p12/other.p8.der")) + "\n" + LowerHex(Load("p12/other.der")) + "\n";
    const std::vector<Step> steps = {
        {"time-out", [&] { file->setPasswordTimeout(30); }, [&] { return UserWithChain(); }},
        {"wide time-out", [&] { file->setPasswordTimeout(0xFFFFFFFFu); },
         [&] { return UserWithChain(); }},
        {"time-out removed", [&] { file->setPasswordTimeout(0); }, [&] { return UserWithChain(); }},
        {"password",
         [&] {
             file->changePassword(Pw("s3cond"));
             password = "s3cond";
         },
         [&] { return UserWithChain(); }},
        // python names the first key pair of the file, which is now the added one.
        {"added ID", [&] { file->addCredential(Cert("other.der"), Key("other.p8.der")); },
         [&] {
             std::vector<std::string> rest = {LowerHex(Load("p12/inter.der")),
                                              LowerHex(Load("p12/root.der")),
                                              LowerHex(Load("p12/user.der"))};
             std::sort(rest.begin(), rest.end());
             return other + rest[0] + " " + rest[1] + " " + rest[2] + "\n";
         }},
        {"removed ID",
         [&] {
             CertIterator it = file->credentialsBegin();
             ++it; // the user's own ID, after the added one
             file->removeCredential(it);
         },
         [&] {
             std::vector<std::string> rest = {LowerHex(Load("p12/inter.der")),
                                              LowerHex(Load("p12/root.der"))};
             std::sort(rest.begin(), rest.end());
             return other + rest[0] + " " + rest[1] + "\n";
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(PeersRead(path, password), s.expected());
        EXPECT_EQ(AttributeCertsBag(path, password), entry);
        EXPECT_EQ(ModeOf(path), 0600u);
        auto reread = Unlocked(path, password.c_str());
        EXPECT_EQ(reread->getPasswordTimeout(), file->getPasswordTimeout());
    }
    EXPECT_EQ(Unlocked(path, "s3cond")->getPasswordTimeout(), 0u);
}

TEST_F(CredentialFile, TimeOutIsUnsignedAndZeroOnAFileWithoutTheEntryChangesNoContent) {
    const std::string path = Place(dir, "user.p12");
    auto file = Unlocked(path);
    file->setPasswordTimeout(0);
    EXPECT_EQ(PeersRead(path, kPass), UserWithChain());
    for (uint32_t value : {30u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        file->setPasswordTimeout(value);
        EXPECT_EQ(Unlocked(path)->getPasswordTimeout(), value);
    }
}

TEST_F(CredentialFile, AttributeCertificatesComeInOrder) {
    const std::string path = Place(dir, "user.p12");
    auto locked = Open(path);
    std::vector<CAttrCert> got;
    AttrCertSink sink(&got);
    locked->getAttributeCerts(sink); // locked: nothing
    EXPECT_TRUE(got.empty());
    AddAttributeCertsEntry(path, kPass);
    auto file = Unlocked(path);
    file->getAttributeCerts(sink);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(Hex(got[0].getSerialNumber()), "65");
    EXPECT_EQ(Hex(got[1].getSerialNumber()), "66");
}

TEST_F(CredentialFile, RemovingTheLastIDDeletesTheFile) {
    const std::string path = Place(dir, "user.p12");
    auto file = Unlocked(path);
    EXPECT_TRUE(file->removeCredential(file->credentialsBegin()));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(CredentialFile, IteratorsOfAnotherKindOrAnEarlierReadingAreRefused) {
    const std::string path = Place(dir, "user.p12");
    auto file = Unlocked(path);
    EXPECT_THROW(file->getPrivateKey(file->certificatesBegin()), std::bad_cast);
    EXPECT_THROW(file->removeCredential(file->certificatesBegin()), std::bad_cast);
    const CertIterator old = file->credentialsBegin();
    file->reload();
    ASSERT_TRUE(file->isUnlocked());
    EXPECT_EQ(CodeOf([&] { file->getPrivateKey(old); }), 0x10000001u);
    file->lock();
    EXPECT_EQ(CodeOf([&] { file->getPrivateKey(old); }), kErrLocked);
}

// A read-only file: every change is refused before anything changes, on disk or in memory.
TEST_F(CredentialFile, ReadOnlyFileIsRefusedWithoutChange) {
    const std::string path = Place(dir, "user.p12");
    auto file = Unlocked(path);
    chmod(path.c_str(), 0400);
    const Bytes before = ReadFile(path);
    const std::vector<std::function<void()>> changes = {
        [&] { file->setPasswordTimeout(30); },
        [&] { file->changePassword(Pw("other")); },
        [&] { file->addCredential(Cert("other.der"), Key("other.p8.der")); },
        [&] { file->removeCredential(file->credentialsBegin()); },
    };
    for (const auto& change : changes)
        EXPECT_EQ(CodeOf(change), kErrFileReadOnly);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(file->getPasswordTimeout(), 0u);
    EXPECT_TRUE(SamePassword(file->getPassword(), Pw(kPass)));
    EXPECT_EQ(Ders(file->credentialsBegin(), file->credentialsEnd()).size(), 1u);
}

// A write cut short (the disk full halfway through the temporary file): the old file stays,
// and the file in memory is the one on disk.
TEST_F(CredentialFile, FailedWriteLeavesTheOldFileAndMemoryInStep) {
    const std::string path = Place(dir, "user.p12");
    auto file = Unlocked(path);
    const Bytes before = ReadFile(path);
    const auto size = before.size();
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"time-out", [&] { file->setPasswordTimeout(30); }},
        {"password", [&] { file->changePassword(Pw("other")); }},
        {"added", [&] { file->addCredential(Cert("other.der"), Key("other.p8.der")); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        {
            writerfaults::FileSizeLimit limit(size / 2);
            EXPECT_EQ(CodeOf(change), kErrFileWrite);
        }
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(file->getPasswordTimeout(), 0u);
        EXPECT_TRUE(SamePassword(file->getPassword(), Pw(kPass)));
        EXPECT_EQ(Ders(file->credentialsBegin(), file->credentialsEnd()).size(), 1u);
    }
    // Removal: the pair comes back from the file.
    file->addCredential(Cert("other.der"), Key("other.p8.der"));
    const Bytes two = ReadFile(path);
    {
        writerfaults::FileSizeLimit limit(size / 2);
        EXPECT_EQ(CodeOf([&] { file->removeCredential(file->credentialsBegin()); }), kErrFileWrite);
    }
    EXPECT_EQ(ReadFile(path), two);
    EXPECT_EQ(Ders(file->credentialsBegin(), file->credentialsEnd()).size(), 2u);
    EXPECT_EQ(PeersRead(path, kPass).substr(0, 10),
              LowerHex(Load("p12/other.p8.der")).substr(0, 10));
}

// A writer killed at random moments of its password changes: the file always opens, with
// the old or the new password.
TEST_F(CredentialFile, KilledWriterLeavesAFileThatOpens) {
    const std::string path = Place(dir, "user.p12");
    const unsigned seed = writerfaults::RunSeed();
    std::mt19937 rng(seed);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        const bool killed = writerfaults::RewriteUntilKilled(
            path,
            [&](int n) {
                auto file = std::make_unique<P12CredentialFile>(new CFilePathAccessor(path));
                if (!file->unlock(Pw(kPass)) && !file->unlock(Pw("s3cond"))) _exit(4);
                file->changePassword(Pw(n % 2 ? "s3cond" : kPass));
            },
            rng, 400000);
        EXPECT_TRUE(killed);
        auto file = Open(path);
        EXPECT_TRUE(file->unlock(Pw(kPass)) || file->unlock(Pw("s3cond")));
        EXPECT_EQ(ModeOf(path), 0600u);
    }
}

} // namespace
