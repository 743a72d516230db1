// Legacy key files written by make_dov.py from openssl key pairs: the structure and version
// checks of loading (one table, each case pinned to its message), unlocking with the password
// (the key signs what openssl verifies with the certificate), wrong passwords and keys of
// another pair, the trusted certificates, and the word read from /SignPwdVerify.
#include "CSSLegacyKeyFile.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "FileTestSupport.h"
#include "HostFrame.h"
#include "HostTestRecords.h"
#include "LegacyKeyFileFixture.h"
#include "StringTable.h"
#include "TestFiles.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Exception.h>
#include <HxUtil/OutputIterator.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tarv::testing::MakeDov;
using tarv::testing::ShellQuote;

// Write passes this to MakeDov as the password of each key file, so a case unlocks with it unless
// its own options or password say otherwise.
constexpr const char* kPassword = "legacy pass";

// The size goes along with the pointer, so the terminating zero is not part of the password and an
// empty string gives a password of zero bytes.
HxCrypt::CSecData Password(const std::string& text) {
    return HxCrypt::CSecData(text.data(), static_cast<uint32_t>(text.size()));
}

// Copies by size and not up to a zero byte: DER encodings and signatures may hold zeros, and the
// tests compare them whole with ==.
std::string Bytes(const HxUtil::IConstMem& m) {
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size());
}

// "ok", or the kind of the failure and the name of its message.
template <class F> std::string Outcome(F&& f) {
    // The prefix keeps apart two failures that carry the same message: "file IDS_ErrKeyFileData"
    // and "general IDS_ErrKeyFileData" are different outcomes in the tables below. An exception of
    // a type not handled here leaves the function and fails the calling test.
    try {
        f();
        return "ok";
    } catch (const file_error& e) {
        return std::string("file ") + StringTableName(e.MessageId());
    } catch (const general_error& e) {
        return std::string("general ") + StringTableName(e.MessageId());
    } catch (const HxUtil::CErr&) {
        return "other";
    }
}

// Collects the DER bytes of the certificates it is given, in the order they arrive. The vector
// belongs to the caller and must outlive this object and its clones.
struct Certs : HxUtil::CBase, HxUtil::IOutputIterator<HxCrypt::CCert> {
    explicit Certs(std::vector<std::string>& out) : out_(out) {}
    HxUtil::IOutputIterator<HxCrypt::CCert>* Clone() const override { return new Certs(out_); }
    void Put(const HxCrypt::CCert& cert) override { out_.push_back(Bytes(cert.getEncoded())); }
    // A reference, so that a clone appends to the same vector as the iterator it came from; with a
    // copy, certificates put into a clone would be lost to the test.
    std::vector<std::string>& out_;
};

class LegacyKeyFile : public filetest::FileTest {
protected:
    // Runs once for the whole suite, so the three key pairs are made once and shared. The tests
    // only read them; what a test writes goes to its own Local directory.
    static void SetUpTestSuite() {
        // mkdtemp replaces the X's in place with the name it chose, so this has to be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/tarv-dov-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        pairs_ = tmpl;
        tarv::testing::MakeSelfSignedPair(pairs_, "own", "/CN=Legacy Signer");
        tarv::testing::MakeSelfSignedPair(pairs_, "other", "/CN=Someone Else");
        tarv::testing::MakeSelfSignedPair(pairs_, "root", "/CN=Trusted Root");
        // The PEM certificates are also kept as DER, because getEncoded is compared with them byte
        // by byte.
        for (const char* name : {"own", "other", "root"})
            tarv::testing::RunShell("openssl x509 -outform DER -in " +
                                    ShellQuote(pairs_ + "/" + name + ".pem") + " -out " +
                                    ShellQuote(pairs_ + "/" + name + ".der"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(pairs_); }

    std::string Pair(const std::string& name) const { return pairs_ + "/" + name; }
    std::string Der(const std::string& name) const {
        return tarv::testing::ReadFile(Pair(name) + ".der");
    }
    // A key file of the pair "own" under kPassword, written with the options.
    CHxPathName Write(const std::string& file, const std::string& options = "") {
        // The options reach the script as shell text, so a case quotes its own values where the
        // shell would read them differently, as in '(RC4_40)' or '<0011>'. The file is written
        // under its Local path and returned as the PathOf path that the loading functions take.
        MakeDov(Local(file), pairs_, "own", kPassword, options);
        return PathOf(file);
    }

    // Static because the suite's set-up and tear-down are static and run outside any single test
    // object.
    static std::string pairs_;
};
std::string LegacyKeyFile::pairs_;

// The stamped column pins the order of loading as well as its result. The version, user, domain
// and key-pair cases fail before the file type is set, while the encrypt-filter and algorithm
// cases fail after it. Moving a check across that step changes the column even when the message
// stays the same. The accepted version is exactly 65543: 65542 is reported as old, 65544 as new,
// and a value that is no integer as bad data.
TEST_F(LegacyKeyFile, LoadingChecksStructureAndVersion) {
    struct Case {
        const char* name;
        const char* options;
        const char* outcome;
        bool stamped; // the file type was set before the walk ended
    } cases[] = {
        {"a whole file", "", "ok", true},
        {"RC4_128", "--set filter.Alg=/RC4_128", "ok", true},
        {"version one less", "--set keyfile.V=65542", "file IDS_ErrKeyFileOldVersion", false},
        {"version one more", "--set keyfile.V=65544", "file IDS_ErrKeyFileNewVersion", false},
        {"version 0", "--set keyfile.V=0", "file IDS_ErrKeyFileOldVersion", false},
        {"version a real number", "--set keyfile.V=65543.0", "file IDS_ErrKeyFileData", false},
        {"version a name", "--set keyfile.V=/V65543", "file IDS_ErrKeyFileData", false},
        {"version missing", "--drop keyfile.V", "file IDS_ErrKeyFileData", false},
        {"algorithm RC4_56", "--set filter.Alg=/RC4_56", "file IDS_ErrKeyFileData", true},
        {"algorithm a string", "--set filter.Alg='(RC4_40)'", "file IDS_ErrKeyFileData", true},
        {"algorithm missing", "--drop filter.Alg", "file IDS_ErrKeyFileData", true},
        {"no encrypt filter", "--drop user.EncryptFilter", "file IDS_ErrKeyFileData", true},
        {"encrypt filter of another type", "--set filter.Type=/Filter", "file IDS_ErrKeyFileData",
         true},
        {"no key-file dictionary", "--drop catalog.Qvk", "file IDS_ErrKeyFileData", false},
        {"key-file dictionary an integer", "--set catalog.Qvk=7", "file IDS_ErrKeyFileData", false},
        {"key-file dictionary of another type", "--set keyfile.Type=/Catalog",
         "file IDS_ErrKeyFileData", false},
        {"no user", "--drop keyfile.User", "file IDS_ErrKeyFileData", false},
        {"user of another type", "--set user.Type=/Person", "file IDS_ErrKeyFileData", false},
        {"no domain", "--drop user.Domain", "file IDS_ErrKeyFileData", false},
        {"domain not self-signed", "--set domain.Subtype=/Managed", "file IDS_ErrKeyFileData",
         false},
        {"domain without subtype", "--drop domain.Subtype", "file IDS_ErrKeyFileData", false},
        {"no key pair", "--drop domain.Sign", "file IDS_ErrKeyFileData", false},
        {"key pair for encryption", "--set keypair.Subtype=/Encrypt", "file IDS_ErrKeyFileData",
         false},
        {"key pair of another type", "--set keypair.Type=/Cert", "file IDS_ErrKeyFileData", false},
        {"another header", "--header %PDF-1.7", "general IDS_ErrFileHeader", false},
    };
    // Numbers the files, so each case loads a fresh one and a file type set by an earlier case
    // cannot be mistaken for its own.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "case" + std::to_string(n++) + ".dov";
        const CHxPathName path = Write(file, c.options);
        // Taken before loading, to show at the end of the case that neither loading nor deleting
        // changed the contents.
        const std::string bytes = ReadLocal(file);
        CSSLegacyKeyFile* keyFile = nullptr;
        EXPECT_EQ(Outcome([&] { OpenLegacyKeyFile(&keyFile, path); }), c.outcome);
        // The pointer is set only by a load that succeeds; a caller never gets a half-loaded key
        // file.
        EXPECT_EQ(keyFile != nullptr, std::string(c.outcome) == "ok");
        // Empty when no file type was ever set on the file, which is what the cases with stamped
        // false expect.
        const auto tc = tarv::host::fs::TypeAndCreator(Local(file));
        EXPECT_EQ(tc.has_value(), c.stamped);
        if (tc) {
            EXPECT_EQ(tc->first, kLegacyKeyFileType);
            EXPECT_EQ(tc->second, 0x54565258u);
        }
        // Also runs for the cases that failed, where the pointer is still null: deleting has to
        // accept that and leave it null.
        DeleteLegacyKeyFile(&keyFile);
        EXPECT_EQ(keyFile, nullptr);
        EXPECT_EQ(ReadLocal(file), bytes); // read, never written
    }
    // Covers the failed loads too: each of them must have closed its file on the way out.
    EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u);

    CSSLegacyKeyFile* missing = nullptr;
    EXPECT_EQ(Outcome([&] { OpenLegacyKeyFile(&missing, PathOf("none.dov")); }),
              "file IDS_ErrFileDoesNotExist");
    EXPECT_EQ(missing, nullptr);
    // Both forms of nothing are accepted: a pointer that holds null, and no pointer at all.
    DeleteLegacyKeyFile(&missing);
    DeleteLegacyKeyFile(nullptr);

    // A cross-reference table that points nowhere is rebuilt: the key file still loads.
    Write("moved.dov");
    std::string moved = ReadLocal("moved.dov");
    // Searches from the end, because the last startxref in a file is the one that counts.
    const size_t at = moved.rfind("startxref");
    ASSERT_NE(at, std::string::npos);
    // Only the tail is replaced, so the objects stay where they were. Offset 9 falls inside the
    // header line: "%QVKLINE-" takes bytes 0 to 8, and byte 9 is the first character of the
    // version, where no table can start.
    moved = moved.substr(0, at) + "startxref\n9\n%%EOF\n";
    WriteLocal("moved.dov", moved);
    CSSLegacyKeyFile* repaired = nullptr;
    EXPECT_EQ(Outcome([&] { OpenLegacyKeyFile(&repaired, PathOf("moved.dov")); }), "ok");
    EXPECT_NE(repaired, nullptr);
    DeleteLegacyKeyFile(&repaired);
    // The rebuilt table lives in memory only; the file keeps its wrong offset.
    EXPECT_EQ(ReadLocal("moved.dov"), moved);

    // The right header over bytes that are no document: the host's own error passes on.
    WriteLocal("broken.dov", "%QVKLINE-1.0\nnot a document\n");
    CSSLegacyKeyFile* broken = nullptr;
    // Outcome has no handler for asraise_error, and the code is needed here, so this case catches
    // the exception itself.
    try {
        OpenLegacyKeyFile(&broken, PathOf("broken.dov"));
        ADD_FAILURE() << "bytes that are no document loaded";
    } catch (const asraise_error& e) {
        // Any code but the header one: the header was accepted, and the failure comes from reading
        // what follows it.
        EXPECT_NE(e.Code(), kTarvQelErrHeader);
    }
    EXPECT_EQ(broken, nullptr);
}

// Follows one key file through its states: loaded but locked, locked after wrong passwords,
// unlocked, unlocked still after a wrong password, and unlocked a second time.
TEST_F(LegacyKeyFile, UnlockingGivesTheCertificatesKey) {
    const CHxPathName path = Write("own.dov", "--sign-pwd-verify 0000BEEF");
    CSSLegacyKeyFile* keyFile = nullptr;
    OpenLegacyKeyFile(&keyFile, path);
    ASSERT_NE(keyFile, nullptr);
    // The certificate can be read without the password; only the private key and the verify value
    // wait for Unlock.
    EXPECT_EQ(Bytes(keyFile->GetCertificate().getEncoded()), Der("own"));
    EXPECT_FALSE(keyFile->IsUnlocked());
    // Before a successful Unlock both getters throw instead of returning an empty key or a zero,
    // which a caller could take for real values.
    EXPECT_EQ(Outcome([&] { keyFile->GetPrivateKey(); }), "file IDS_ErrKeyFileData");
    EXPECT_EQ(Outcome([&] { keyFile->GetSignPwdVerify(); }), "file IDS_ErrKeyFileData");

    EXPECT_EQ(Outcome([&] { keyFile->Unlock(Password("wrong")); }),
              "file IDS_ErrFileOpenIncorrectPassword");
    EXPECT_EQ(Outcome([&] { keyFile->Unlock(Password("")); }),
              "file IDS_ErrFileOpenIncorrectPassword");
    // Failed attempts leave no trace: the file is still locked, and the right password works on
    // the next line.
    EXPECT_FALSE(keyFile->IsUnlocked());
    keyFile->Unlock(Password(kPassword));
    ASSERT_TRUE(keyFile->IsUnlocked());
    EXPECT_EQ(keyFile->GetSignPwdVerify(), 0x0000BEEFu);

    // The key signs what openssl verifies with the certificate's public key.
    const std::string data = "legacy key file signing check";
    // The source is built over the characters of data, which is declared first and so outlives it.
    HxUtil::CDataSource source(HxUtil::CConstMem(data.data(), uint32_t(data.size())));
    // The digest named here has to match the -sha256 given to openssl below, or a good signature
    // would not verify.
    const HxUtil::CMemBlob signature =
        keyFile->GetPrivateKey().sign(source, HxCrypt::CAlgorithmID(HxCrypt::SHA256Params()));
    tarv::testing::WriteFile(Local("data"), data);
    tarv::testing::WriteFile(Local("sig"), Bytes(signature));
    // openssl dgst -verify takes a public key file, so the key is first drawn out of the
    // certificate. That ties the signature to the certificate and not just to the private key
    // file.
    tarv::testing::RunShell("openssl x509 -pubkey -noout -in " + ShellQuote(Pair("own") + ".pem") +
                            " > " + ShellQuote(Local("pub.pem")));
    int status = 0;
    const std::string out = filetest::RunTool(
        "openssl dgst -sha256 -verify " + ShellQuote(Local("pub.pem")) + " -signature " +
            ShellQuote(Local("sig")) + " " + ShellQuote(Local("data")),
        &status);
    EXPECT_EQ(status, 0) << out;

    // A failed unlock keeps the key it had.
    const std::string before = Bytes(keyFile->GetPrivateKey().getEncoded());
    EXPECT_EQ(Outcome([&] { keyFile->Unlock(Password("wrong again")); }),
              "file IDS_ErrFileOpenIncorrectPassword");
    ASSERT_TRUE(keyFile->IsUnlocked());
    EXPECT_EQ(Bytes(keyFile->GetPrivateKey().getEncoded()), before);
    EXPECT_EQ(keyFile->GetSignPwdVerify(), 0x0000BEEFu);
    // Unlocking again replaces it with an equal one.
    keyFile->Unlock(Password(kPassword));
    EXPECT_EQ(Bytes(keyFile->GetPrivateKey().getEncoded()), before);
    DeleteLegacyKeyFile(&keyFile);
    EXPECT_EQ(keyFile, nullptr);
}

// The table separates two kinds of failure. A key that does not open or does not fit the
// certificate is reported as an incorrect password, even when its material is only the two bytes
// 00 11. An entry that is missing or no string is a general error about the key file's data.
TEST_F(LegacyKeyFile, UnlockRefusesKeysThePasswordDoesNotOpen) {
    const std::string other = ShellQuote(Pair("other") + ".key");
    struct Case {
        const char* name;
        std::string options;
        // The password given to the unlocking call. The one the file was made with is kPassword,
        // unless the options change the key's own with --key-password.
        std::string password;
        const char* outcome;
    } cases[] = {
        {"the right password", "", kPassword, "ok"},
        {"RC4_128", "--set filter.Alg=/RC4_128", kPassword, "ok"},
        {"a 16-byte key under RC4_40", "--key-length 16", kPassword, "ok"},
        {"a password differing in case", "", "Legacy pass",
         "file IDS_ErrFileOpenIncorrectPassword"},
        {"a key made with another password", "--key-password other", kPassword,
         "file IDS_ErrFileOpenIncorrectPassword"},
        // The key decrypts, but it is the key of another certificate.
        {"the key of another pair", "--key " + other, kPassword,
         "file IDS_ErrFileOpenIncorrectPassword"},
        {"no private key", "--drop keypair.PrivKey", kPassword, "general IDS_ErrKeyFileData"},
        {"a private key that is no string", "--set keypair.PrivKey=12", kPassword,
         "general IDS_ErrKeyFileData"},
        {"no key material", "--drop filter.Key", kPassword, "general IDS_ErrKeyFileData"},
        {"key material too short", "--set filter.Key='<0011>'", kPassword,
         "file IDS_ErrFileOpenIncorrectPassword"},
        {"no verify value", "--drop user.SignPwdVerify", kPassword, "general IDS_ErrKeyFileData"},
        {"no certificate", "--drop keypair.Cert", kPassword, "general IDS_ErrKeyFileData"},
        // A damaged certificate is no wrong password: its own error passes on.
        {"a certificate that does not decode", "--set keypair.Cert='<3003020101>'", kPassword,
         "other"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CHxPathName path = Write("unlock" + std::to_string(n++) + ".dov", c.options);
        // Any address that is not null will do; it is never followed. If the call failed without
        // clearing the pointer, the check at the end of the case would find this address still
        // there.
        CSSLegacyKeyFile* keyFile = reinterpret_cast<CSSLegacyKeyFile*>(&n); // must be cleared
        EXPECT_EQ(
            Outcome([&] { OpenAndUnlockLegacyKeyFile(&keyFile, path, Password(c.password)); }),
            c.outcome);
        // The successful cases delete their key file here, so the null check below holds for every
        // case: after a delete in these, after a failed call in the others.
        if (std::string(c.outcome) == "ok") {
            ASSERT_NE(keyFile, nullptr);
            EXPECT_TRUE(keyFile->IsUnlocked());
            // The value a file gets when its options do not name another with --sign-pwd-verify.
            EXPECT_EQ(keyFile->GetSignPwdVerify(), 0x2Au);
            DeleteLegacyKeyFile(&keyFile);
        }
        EXPECT_EQ(keyFile, nullptr);
    }
}

// The first byte is the highest. Missing bytes count as zeros at the low end, so A0 B0 C0 reads as
// 0xA0B0C000 and 01 as 0x01000000, not 1. Bytes after the fourth are ignored: 01 02 03 04 05 reads
// as 0x01020304.
TEST_F(LegacyKeyFile, TheVerifyValueIsABigEndianWordPaddedAtItsEnd) {
    struct Case {
        const char* hex;
        uint32_t word;
    } cases[] = {
        {"0001", 0x00010000u},   {"01", 0x01000000u},       {"", 0u},
        {"00000001", 1u},        {"FFFFFFFF", 0xFFFFFFFFu}, {"0102030405", 0x01020304u},
        {"A0B0C0", 0xA0B0C000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        std::string bytes;
        // Takes two hex digits for each byte. The test is i + 1 < size and not i < size - 1, since
        // the size is unsigned and would wrap for the empty string.
        for (size_t i = 0; i + 1 < std::string(c.hex).size(); i += 2)
            bytes +=
                static_cast<char>(std::strtoul(std::string(c.hex + i, 2).c_str(), nullptr, 16));
        EXPECT_EQ(ReadBigEndianWord(HxUtil::CConstMem(bytes.data(), uint32_t(bytes.size()))),
                  c.word);
    }
    // Through a file: the two decrypted bytes 00 01.
    CSSLegacyKeyFile* keyFile = nullptr;
    OpenAndUnlockLegacyKeyFile(&keyFile, Write("short.dov", "--sign-pwd-verify 0001"),
                               Password(kPassword));
    // 00 01 is padded to 00 01 00 00, which is 0x00010000, or 65536.
    EXPECT_EQ(keyFile->GetSignPwdVerify(), 65536u);
    DeleteLegacyKeyFile(&keyFile);
}

// Certificates are handed out while the array is walked, not after it has been checked as a whole.
// The written column therefore lists those put out before the failure: with a signing entry
// second, root has already arrived when the error is thrown.
TEST_F(LegacyKeyFile, TrustedCertificatesInOrderUntilAWrongEntry) {
    const std::string own = ShellQuote(Pair("own") + ".pem");
    const std::string root = ShellQuote(Pair("root") + ".pem");
    const std::string other = ShellQuote(Pair("other") + ".pem");
    struct Case {
        const char* name;
        std::string options;
        std::vector<std::string> written;
        const char* outcome;
    } cases[] = {
        {"none", "", {}, "ok"},
        {"a null value", "--trusted-raw null", {}, "ok"},
        {"an empty array", "--trusted-raw '[]'", {}, "ok"},
        {"two in order",
         "--trusted " + root + " --trusted " + other,
         {Der("root"), Der("other")},
         "ok"},
        {"a signing entry after one",
         "--trusted " + root + " --trusted " + other + ":Sign",
         {Der("root")},
         "file IDS_ErrKeyFileData"},
        {"a signing entry first",
         "--trusted " + own + ":Sign --trusted " + root,
         {},
         "file IDS_ErrKeyFileData"},
        {"not an array", "--trusted-raw 5", {}, "file IDS_ErrKeyFileData"},
        {"an array of integers", "--trusted-raw '[1 2]'", {}, "file IDS_ErrKeyFileData"},
        {"an entry without its certificate",
         "--trusted-raw '[<< /Type /Cert /Subtype "
         "/TrustedSign >>]'",
         {},
         "general IDS_ErrKeyFileData"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSSLegacyKeyFile* keyFile = nullptr;
        // Opened outside Outcome on purpose of the check: a wrong trusted list does not stop
        // loading and shows up only when the list is enumerated.
        OpenLegacyKeyFile(&keyFile, Write("trust" + std::to_string(n++) + ".dov", c.options));
        std::vector<std::string> written;
        Certs out(written);
        EXPECT_EQ(Outcome([&] { keyFile->EnumTrustedCertificates(out); }), c.outcome);
        // Compares order as well as contents.
        EXPECT_EQ(written, c.written);
        DeleteLegacyKeyFile(&keyFile);
    }
}

TEST_F(LegacyKeyFile, StringReadsCheckTheirDictionary) {
    CSSLegacyKeyFile* keyFile = nullptr;
    OpenLegacyKeyFile(&keyFile, Write("read.dov"));
    // An empty object is refused as a bad parameter, a different message from the one for an entry
    // missing in a real dictionary.
    EXPECT_EQ(Outcome([] { ReadKeyFileString(CQelObj(), "Cert"); }), "general IDS_ErrParameter");
    // Unlocking a file object that never loaded reads no dictionary either.
    CSSLegacyKeyFile unloaded;
    EXPECT_EQ(Outcome([&] { unloaded.Unlock(Password(kPassword)); }), "general IDS_ErrParameter");
    DeleteLegacyKeyFile(&keyFile);
}

} // namespace
