// Digital-ID file access: reads and writes through a host path with their limits, a write cut
// short that leaves the old file whole, PKCS#12 files rewritten by the provider and read by
// openssl, bytes in memory, the legacy profile file over a key-file double, and the list
// matchers.
#include "HandlerTestSupport.h"

#include <QvkHandler/FileAccessors.h>

#include "CHxCab.h"
#include "CHxFile.h"
#include "ErrorsFile.h"

#include <HxPKI/Providers/CredentialFile.h>
#include <HxUtil/Exception.h>

#include <TarvFileHFT.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

using namespace handlertest;
using QvkHandler::CBinaryFileAccessor;

namespace {

// Both hooks cleared in TearDown are static, so one left set would act on the next test too. The
// opener that a test installs captures that test's locals by reference, which are gone once the
// test body returns.
struct FileAccess : HandlerTest {
    void TearDown() override {
        CBinaryFileAccessor::SetWriteStepForTesting(nullptr);
        QvkHandler::SetLegacyKeyFileOpener(nullptr);
        HandlerTest::TearDown();
    }
    // Gives the permission bits as octal text. The mask 0777 drops the file type, so a regular
    // file with st_mode 0100600 reads as "600".
    std::string Mode(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%o", st.st_mode & 0777);
        return buf;
    }
};

// The code of the host file error a call raises (0: none; -1: another failure).
template <class F> int32_t FileErrorCode(F&& f) {
    try {
        f();
        return 0;
    } catch (const asfileraise_error& e) {
        return static_cast<int32_t>(e.Code());
    } catch (...) {
        // Turning other exceptions into a number lets the caller's EXPECT report them beside the
        // expected code and go on, where an escaping exception would end the test body.
        return -1;
    }
}

// The cases sit on both sides of the limit: 65536 bytes (64 * 1024) still read, and one byte more
// raises kTarvFileErrTooLarge. An empty file exists and reads as zero bytes, without an error.
TEST_F(FileAccess, ReadsStopAt64KiBAndFoldersDoNotExist) {
    struct Case {
        size_t size;
        int32_t code;
    } cases[] = {{0, 0}, {1, 0}, {65536, 0}, {65537, kTarvFileErrTooLarge}};
    for (const Case& c : cases) {
        const std::string path = Path("size" + std::to_string(c.size));
        tarv::testing::WriteFile(path, std::string(c.size, 'z'));
        const CBinaryFileAccessor file(path.c_str());
        EXPECT_TRUE(file.Exists());
        HxUtil::CMemBlob got;
        // The assignment runs inside the lambda, so a throwing Read() leaves the blob as it was.
        // That is why the size is compared for the accepted cases alone.
        EXPECT_EQ(FileErrorCode([&] { got = file.Read(); }), c.code) << c.size;
        if (!c.code) {
            EXPECT_EQ(got.Size(), c.size);
        }
    }
    // Joining an empty name gives the path of the test's folder itself. Something is there, yet
    // Exists() must answer false, because it asks for a file.
    const CBinaryFileAccessor folder(Path("").c_str());
    EXPECT_FALSE(folder.Exists());
    const CBinaryFileAccessor missing(Path("missing.p12").c_str());
    EXPECT_FALSE(missing.Exists());
    EXPECT_FALSE(missing.IsReadOnly());
    EXPECT_FALSE(missing.GetModificationTime());
    // Expects some failure without fixing its kind: a host error code and the -1 of another
    // exception both pass.
    EXPECT_NE(FileErrorCode([&] { missing.Read(); }), 0);
}

// The steps build on each other: the file holds "new keys" through the failed writes, then 65536
// bytes through the read-only part, and is deleted last. Moving a step changes what the later
// reads must find.
TEST_F(FileAccess, WritesReplaceTheFileOrLeaveItWhole) {
    const std::string path = Path("id.p12");
    tarv::testing::WriteFile(path, "old keys");
    // Starting from 0644 gives the check for "600" its meaning: the write has to set the narrower
    // mode itself and may not carry over that of the file it replaces.
    chmod(path.c_str(), 0644);
    CBinaryFileAccessor file(path.c_str());
    file.Write(Blob("new keys"));
    EXPECT_EQ(tarv::testing::ReadFile(path), "new keys");
    EXPECT_EQ(Mode(path), "600");

    // A write cut short after half of the bytes.
    CBinaryFileAccessor::SetWriteStepForTesting([](int fd, std::string_view bytes) {
        // Of the 4000 bytes, 2000 reach the descriptor before EIO is returned, so the failure
        // comes with data already written. The target must still read "new keys", which rules out
        // writing into it in place.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size() / 2);
        return n < 0 ? errno : EIO;
    });
    EXPECT_EQ(FileErrorCode([&] { file.Write(Blob(std::string(4000, 'n'))); }), kTarvFileErrWrite);
    EXPECT_EQ(tarv::testing::ReadFile(path), "new keys");
    // The hook has to go before the large writes below, or the write of 65536 bytes would be cut
    // in half as well.
    CBinaryFileAccessor::SetWriteStepForTesting(nullptr);

    // More than a read would take is refused before anything is written.
    EXPECT_EQ(FileErrorCode([&] { file.Write(Blob(std::string(65537, 'b'))); }),
              kTarvFileErrTooLarge);
    // Write and Read share one limit: the largest size that can be written is also one that can be
    // read back.
    file.Write(Blob(std::string(65536, 'b')));
    EXPECT_EQ(file.Read().Size(), 65536u);

    // No temporary file stays behind.
    int entries = 0;
    // rfind with position 0 is a prefix test. The file itself counts 1, and a leftover such as
    // "id.p12" with a suffix would make it 2.
    for (const auto& e : std::filesystem::directory_iterator(Folder()))
        entries += e.path().filename().string().rfind("id.p12", 0) == 0 ? 1 : 0;
    EXPECT_EQ(entries, 1);

    // A read-only accessor refuses.
    CBinaryFileAccessor kept(path.c_str());
    // The flag belongs to this accessor object and not to the file on disk: the other accessor of
    // the same path still deletes the file below.
    kept.setReadOnly();
    EXPECT_TRUE(kept.IsReadOnly());
    try {
        kept.Write(Blob("x"));
        // Reached if Write() returns normally. The try block stands in for EXPECT_THROW because
        // the message number of the caught error is compared as well.
        ADD_FAILURE() << "a read-only accessor wrote";
    } catch (const file_error& e) {
        EXPECT_EQ(e.MessageId(), static_cast<uint32_t>(StringTableNumber("IDS_ErrFileSave")));
    }
    EXPECT_EQ(file.Read().Size(), 65536u);
    // Removing goes through the host.
    file.Delete();
    EXPECT_FALSE(file.Exists());
}

// The provider loads the file through the accessor and, on a password change, writes it back the
// same way. openssl then judges the result, so the check doesn't depend on the library reading its
// own output.
TEST_F(FileAccess, APKCS12FileTheProviderRewroteOpensInOpenssl) {
    MakeCert("p12", "/CN=File ID", {"keyUsage=digitalSignature"});
    const std::string p12 = Path("id.p12");
    // The older PKCS#12 ciphers live in openssl's legacy provider, so the export and both later
    // reads pass -legacy.
    RunShell("openssl pkcs12 -export -legacy -in " + ShellQuote(Path("p12.pem")) + " -inkey " +
             ShellQuote(Path("p12.key")) + " -passout pass:first -out " + ShellQuote(p12));
    HxCrypt::P12CredentialFile file(new CBinaryFileAccessor(p12.c_str()));
    // An ASSERT, because changing the password and reading the result mean nothing for a file that
    // did not open.
    ASSERT_TRUE(file.unlock(HxCrypt::MakeP12PasswordKey(HxUtil::CText("first"))));
    file.changePassword(HxCrypt::MakeP12PasswordKey(HxUtil::CText("second")));
    EXPECT_EQ(Mode(p12), "600");
    // openssl prints the -info lines on standard error, so without 2>&1 the text searched for
    // "MAC" would miss them.
    const std::string info = RunShell("openssl pkcs12 -info -legacy -noout -in " + ShellQuote(p12) +
                                      " -passin pass:second 2>&1");
    EXPECT_NE(info.find("MAC"), std::string::npos) << info;
    // An empty answer means that no certificate came out under the second password: x509 then has
    // nothing to print a subject from.
    EXPECT_NE(RunShell("openssl pkcs12 -legacy -nokeys -in " + ShellQuote(p12) +
                       " -passin pass:second | openssl x509 -noout -subject"),
              "");
    // The accessor names the file, and another accessor of it is the same file.
    const CBinaryFileAccessor again(p12.c_str());
    EXPECT_TRUE(again.IsSameFile(*file.getAccessor()));
    EXPECT_FALSE(again.IsSameFile(CBinaryFileAccessor(Path("other.p12").c_str())));
    EXPECT_NE(std::string(HxUtil::ToString(again.GetPathText()).c_str()).find("id.p12"),
              std::string::npos);
}

TEST_F(FileAccess, BytesInMemory) {
    // The clock lambda captures this variable by reference, so assigning to it moves the
    // accessor's time. Creation is stamped 100 and the later write 250.
    int64_t now = 100;
    QvkHandler::CInMemoryPFXAccessor memory(HxUtil::CMemBlob(), [&] { return now; });
    // With no file behind it, existence follows the bytes: an empty blob does not exist, a write
    // makes it exist, and Delete() takes it back to that state.
    EXPECT_FALSE(memory.Exists());
    EXPECT_FALSE(memory.IsReadOnly());
    EXPECT_EQ(memory.GetModificationTime(), 100);
    EXPECT_EQ(std::string(HxUtil::ToString(memory.GetPathText()).c_str()), Text("IDS_InMemoryP12"));
    now = 250;
    memory.Write(Blob("pfx"));
    EXPECT_TRUE(memory.Exists());
    EXPECT_EQ(memory.GetModificationTime(), 250);
    // The clone has its own bytes and time, both taken over from the original. It is made before
    // Delete() so that the last two checks can show the original gone and the copy intact.
    std::unique_ptr<HxCrypt::IBinaryFileAccessor> copy(memory.Clone());
    EXPECT_EQ(Bytes(copy->Read()), "pfx");
    EXPECT_EQ(copy->GetModificationTime(), 250);
    memory.Delete();
    EXPECT_FALSE(memory.Exists());
    EXPECT_TRUE(copy->Exists());
}

// A legacy key file double: the right password is "dov pass".
struct KeyFileDouble : QvkHandler::ILegacyKeyFile {
    HxCrypt::CCert cert;
    std::vector<HxCrypt::CCert> trusted;
    HxCrypt::CCert GetCertificate() const override { return cert; }
    HxCrypt::CPrivateKey GetPrivateKey() const override { return HxCrypt::CPrivateKey(key); }
    uint32_t GetSignPwdVerify() const override { return 0x2A; }
    HxUtil::CMemBlob key;
    std::vector<HxCrypt::CCert> TrustedCertificates() const override { return trusted; }
};

TEST_F(FileAccess, LegacyProfileFilesOpenWithTheirPasswordAndAreNeverWritten) {
    const HxCrypt::CCert own = MakeCert("own", "/CN=Legacy ID");
    const HxCrypt::CCert root = MakeCert("root", "/CN=Legacy Root");
    // Rewrites the key as unencrypted PKCS#8 in DER. The same bytes go into the double and must
    // come back from getPrivateKey() further down.
    RunShell("openssl pkcs8 -topk8 -nocrypt -in " + ShellQuote(Path("own.key")) +
             " -outform DER -out " + ShellQuote(Path("own.p8")));
    const HxUtil::CMemBlob key = Blob(tarv::testing::ReadFile(Path("own.p8")));
    const std::string dov = Path("profile.dov");
    // Nothing parses this text, since the opener is replaced. It serves as known bytes to compare
    // after the calls that must leave the file alone.
    tarv::testing::WriteFile(dov, "%QVKLINE-1.0 legacy");
    // Counts the opener's calls. The expected 4 are the three unlock() calls, with a wrong, the
    // right and again a wrong password, and one reload().
    int opened = 0;
    QvkHandler::SetLegacyKeyFileOpener(
        [&](const CHxPathName& path,
            const HxCrypt::CSecData& pw) -> std::unique_ptr<QvkHandler::ILegacyKeyFile> {
            ++opened;
            EXPECT_TRUE(path.IsFile());
            // The password arrives in the form MakeP12PasswordKey() makes and not as text, so the
            // expected one is put through the same function before comparing.
            if (!HxCrypt::SamePassword(pw, HxCrypt::MakeP12PasswordKey(HxUtil::CText("dov pass"))))
                throw HxUtil::SimpleException(0x22000010u, "KeyFileDouble", __LINE__);
            auto file = std::make_unique<KeyFileDouble>();
            file->cert = own;
            file->trusted = {root};
            file->key = key;
            return file;
        });
    QvkHandler::DOVCredFileImpl file(new CBinaryFileAccessor(dov.c_str()));
    EXPECT_TRUE(file.getAccessor()->IsReadOnly());
    EXPECT_FALSE(file.isUnlocked());
    // The opener throws for this password. unlock() turns the exception into false, and the file
    // stays locked.
    EXPECT_FALSE(file.unlock(HxCrypt::MakeP12PasswordKey(HxUtil::CText("wrong"))));
    EXPECT_FALSE(file.isUnlocked());
    ASSERT_TRUE(file.unlock(HxCrypt::MakeP12PasswordKey(HxUtil::CText("dov pass"))));
    int ids = 0;
    // Every entry is compared with the own certificate and the count is checked apart, since an
    // empty range would pass the loop without a single comparison.
    for (auto it = file.credentialsBegin(); !(it == file.credentialsEnd()); ++it, ++ids)
        EXPECT_TRUE(HxUtil::EqualMem(it->getEncoded(), own.getEncoded()));
    EXPECT_EQ(ids, 1);
    int others = 0;
    // This range holds the trusted certificates without the file's own one: one entry, equal to
    // the root.
    for (auto it = file.certificatesBegin(); !(it == file.certificatesEnd()); ++it, ++others)
        EXPECT_TRUE(HxUtil::EqualMem(it->getEncoded(), root.getEncoded()));
    EXPECT_EQ(others, 1);
    // A wrong password later keeps the file open.
    EXPECT_FALSE(file.unlock(HxCrypt::MakeP12PasswordKey(HxUtil::CText("wrong again"))));
    EXPECT_TRUE(file.isUnlocked());
    // No password is passed here, yet the file is opened once more and ends unlocked, so the
    // password of the last successful unlock must still be at hand after the failed attempt.
    file.reload();
    EXPECT_TRUE(file.isUnlocked());
    EXPECT_EQ(opened, 4);

    // Nothing writes the file.
    EXPECT_FALSE(file.supportsUpdates());
    try {
        file.getAccessor()->Write(Blob("x"));
        ADD_FAILURE() << "the legacy file was written";
    } catch (const file_error& e) {
        EXPECT_EQ(e.MessageId(), static_cast<uint32_t>(StringTableNumber("IDS_ErrFileSave")));
    }
    EXPECT_EQ(Bytes(file.getPrivateKey(file.credentialsBegin()).getEncoded()), Bytes(key));
    EXPECT_THROW(file.addCredential(own, HxCrypt::CPrivateKey(key)), file_error);
    // Unlike addCredential(), these two calls return without an exception although nothing is
    // stored. The comparison of the file's bytes after them is what shows that they had no effect
    // on it.
    file.changePassword(HxCrypt::MakeP12PasswordKey(HxUtil::CText("new")));
    file.setPasswordTimeout(10);
    EXPECT_EQ(tarv::testing::ReadFile(dov), "%QVKLINE-1.0 legacy");
    file.lock();
    EXPECT_FALSE(file.isUnlocked());
    // The position can still be asked for after lock(), but fetching the private key behind it
    // raises file_error.
    EXPECT_THROW(file.getPrivateKey(file.credentialsBegin()), file_error);
    // Its one digital ID goes with the file.
    EXPECT_TRUE(file.removeCredential(file.credentialsBegin()));
    EXPECT_FALSE(std::filesystem::exists(dov));
    // Only path accessors are legacy files.
    EXPECT_THROW(QvkHandler::DOVCredFileImpl(new QvkHandler::CInMemoryPFXAccessor(Blob("x"))),
                 HxUtil::CErr);
}

TEST_F(FileAccess, MatchersFindEntriesAndRemovalRenumbers) {
    CHxCab list;
    const char* certs[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        CHxCab entry;
        entry.PutBinary("Cert", Blob(certs[i]));
        // Entries 0 and 1 share the token "t1" and entry 2 has "t2", so the matcher checks can
        // vary the certificate and the token separately.
        entry.PutBinary("TokenKey", Blob(i == 2 ? "t2" : "t1"));
        list.PutCab(i, entry.Handover());
    }
    // Both properties must agree at the given index. The next three lines fail on the token alone,
    // on the certificate alone, and on index 7, which is not in the list and gives false instead
    // of an error.
    EXPECT_TRUE(QvkHandler::iCertAndTokenPropertyMatcher(Blob("B"), Blob("t1"))(list, 1));
    EXPECT_FALSE(QvkHandler::iCertAndTokenPropertyMatcher(Blob("B"), Blob("t2"))(list, 1));
    EXPECT_FALSE(QvkHandler::iCertAndTokenPropertyMatcher(Blob("B"), Blob("t1"))(list, 0));
    EXPECT_FALSE(QvkHandler::iCertAndTokenPropertyMatcher(Blob("B"), Blob("t1"))(list, 7));
    // The result is the number of entries removed. Taking out index 1 ("B") moves "C" from 2 to 1,
    // so the keys stay 0, 1 without a gap.
    EXPECT_EQ(QvkHandler::QvkHandlerUtils_RemoveMatching(list, QvkHandler::IndexMatcher(1), 0), 1);
    ASSERT_TRUE(list.HasKey(1));
    EXPECT_FALSE(list.HasKey(2));
    CHxCab second = list.GetCab(1);
    EXPECT_EQ(Bytes(second.GetBinary("Cert")), "C");
    // An index past the end removes nothing, returns 0 and leaves the numbering as it is.
    EXPECT_EQ(QvkHandler::QvkHandlerUtils_RemoveMatching(list, QvkHandler::IndexMatcher(5), 0), 0);
    EXPECT_TRUE(list.HasKey(1));
}

} // namespace
