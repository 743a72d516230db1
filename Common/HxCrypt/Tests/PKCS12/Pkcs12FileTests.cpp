// PKCS#12 files against openssl and python3-cryptography: reading openssl's legacy files
// (SHA-1 and SHA-256 MACs), writing files they read back, password changes, and damaged input.
#include "CryptoTestSupport.h"
#include "Pkcs12TestSupport.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/OrvaneArc.h>
#include <HxCrypt/PKCS12/PFXKeyPairCollection.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>

#include <optional>

using namespace cryptotest;
using namespace pkcs12test;
using namespace HxCrypt;

namespace {

CAlgorithmID CertAlgorithm() {
    return CAlgorithmID(PBEWithSHAAnd40BitRC2Params());
}
CAlgorithmID KeyAlgorithm() {
    return CAlgorithmID(PBEWithSHAAnd3KeyTripleDESParams());
}

class Pkcs12File : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        cert = ReadFile(P12Fixture("c.der"));
        caCert = ReadFile(P12Fixture("ca.der"));
        keyInfo = ReadFile(P12Fixture("k.p8.der"));
    }

    // A file written here: key pair, extra certificate and the password time-out secret.
    Bytes WriteOwnFile(const std::string& password) {
        PFXKeyPairCollection file(Password(password));
        file.addCredential(Blob(cert), CertAlgorithm(), CPrivateKey(Blob(keyInfo)), KeyAlgorithm());
        file.addToEncryptedSafeContents(PFXSafeBag(PFXCertBag::fromCertificate(Blob(caCert))),
                                        CertAlgorithm());
        file.addToPlainSafeContents(
            PFXSafeBag(PFXSecretBag(COID(kPasswordTimeoutRow), CQvklinePasswordTimeout(300))));
        return ToBytes(file.encode());
    }

    // One key pair with our certificate and key, and the CA as the one other certificate.
    void ExpectOurIdentity(PFXKeyPairCollection& file) {
        ASSERT_EQ(file.keyPairs().size(), 1u);
        ASSERT_EQ(file.otherCertificates().size(), 1u);
        const auto& pair = file.keyPairs().front();
        EXPECT_EQ(Hex(file.getCertificateDER(pair)), Hex(cert));
        EXPECT_EQ(Hex(file.getPrivateKey(pair).getEncoded()), Hex(keyInfo));
        PFXCertBag* other =
            (*file.otherCertificates().front()).valueAs<PFXCertBag>(OIDRow::kCertBag);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(Hex(other->getCertificate()), Hex(caCert));
    }

    // What `openssl pkcs12 -info` and python3-cryptography read from a file.
    void ExpectPeersRead(const Bytes& der, const std::string& password) {
        WriteFile(dir.File("out.p12"), der);
        const std::string info =
            Shell("openssl pkcs12 -info -legacy -nodes -in " + Quote(dir.File("out.p12")) +
                  " -passin pass:" + password + " 2>&1");
        // Shell fails the test when openssl refuses the file; a wrong password must fail there.
        EXPECT_NE(ShellStatus("openssl pkcs12 -info -legacy -nodes -in " +
                              Quote(dir.File("out.p12")) + " -passin pass:x" + password +
                              " >/dev/null 2>&1"),
                  0);
        EXPECT_NE(info.find("Shrouded Keybag"), std::string::npos) << info;
        EXPECT_NE(info.find("Bag Type: " + std::string(kOrvaneArc) + ".1.1.4"), std::string::npos)
            << info;
        const std::string py = Shell(
            "/usr/bin/python3 -c \"import sys\n"
            "from cryptography.hazmat.primitives.serialization import pkcs12, Encoding, "
            "PrivateFormat, NoEncryption\n"
            "k, c, extra = pkcs12.load_key_and_certificates(open(sys.argv[1], 'rb').read(), "
            "sys.argv[2].encode())\n"
            "print(k.private_bytes(Encoding.DER, PrivateFormat.PKCS8, NoEncryption()).hex())\n"
            "print(c.public_bytes(Encoding.DER).hex())\n"
            "print(' '.join(x.public_bytes(Encoding.DER).hex() for x in extra))\" " +
            Quote(dir.File("out.p12")) + " " + password);
        EXPECT_EQ(py, Hex(keyInfo) + "\n" + Hex(cert) + "\n" + Hex(caCert) + "\n");
    }

    Bytes cert, caCert, keyInfo;
    TempDir dir;
};

TEST_F(Pkcs12File, OpensOpensslLegacyFilesWithEitherMacDigest) {
    for (const char* name : {"legacy.p12", "sha256mac.p12"}) {
        SCOPED_TRACE(name);
        PFXKeyPairCollection file(Blob(ReadFile(P12Fixture(name))), Password("test1234"));
        ExpectOurIdentity(file);
    }
}

TEST_F(Pkcs12File, WrongPasswordAndMissingMacAreRefused) {
    for (const char* name : {"legacy.p12", "sha256mac.p12"}) {
        const Bytes der = ReadFile(P12Fixture(name));
        EXPECT_EQ(Catch([&] { PFXKeyPairCollection(Blob(der), Password("test1235")); }).code,
                  kPFXMacMismatch)
            << name;
    }
    const Bytes noMac = ReadFile(P12Fixture("nomac.p12"));
    const Failure f = Catch([&] { PFXKeyPairCollection(Blob(noMac), Password("test1234")); });
    EXPECT_EQ(f.code, PKCS12::kDecodeError);
    EXPECT_EQ(f.innermost, BER::kDecodeError);
}

TEST_F(Pkcs12File, WrittenFileReadsBackHereInOpensslAndInPython) {
    const Bytes der = WriteOwnFile("s3cret");
    ExpectPeersRead(der, "s3cret");

    PFXKeyPairCollection file(Blob(der), Password("s3cret"));
    ExpectOurIdentity(file);
    int secrets = 0;
    for (auto it = file.begin(), last = file.end(); !(it == last); ++it) {
        if (!it->is(OIDRow::kSecretBag)) continue;
        PFXSecretBag* secret = it->valueAs<PFXSecretBag>(OIDRow::kSecretBag);
        auto* timeout = getTypedValue<CQvklinePasswordTimeout>(*secret, kPasswordTimeoutRow);
        EXPECT_EQ(timeout->getValue(), 300u);
        ++secrets;
    }
    EXPECT_EQ(secrets, 1);
    // The certificate of the pair lies in an encrypted safe contents, the key in the plain one.
    EXPECT_EQ(Hex(file.getCertificateDER(file.keyPairs().front())), Hex(cert));
    EXPECT_TRUE(file.keyPairs().front().key->is(OIDRow::kPkcs8ShroudedKeyBag));
}

TEST_F(Pkcs12File, ChangedPasswordOpensEveryKeyAndTheOldOneFails) {
    const Bytes original = WriteOwnFile("old-pass");
    Bytes changed;
    {
        PFXKeyPairCollection file(Blob(original), Password("old-pass"));
        file.changePassword(Password("new-pass"));
        changed = ToBytes(file.encode());
    }
    EXPECT_EQ(Catch([&] { PFXKeyPairCollection(Blob(changed), Password("old-pass")); }).code,
              kPFXMacMismatch);
    PFXKeyPairCollection reopened(Blob(changed), Password("new-pass"));
    ExpectOurIdentity(reopened);
    ExpectPeersRead(changed, "new-pass");
}

TEST_F(Pkcs12File, PasswordChangeIsAllOrNothing) {
    // A second key shrouded under another password cannot be re-encrypted: nothing changes.
    PFXKeyPairCollection file(Password("file-pass"));
    file.addCredential(Blob(cert), CertAlgorithm(), CPrivateKey(Blob(keyInfo)), KeyAlgorithm());
    file.addToPlainSafeContents(PFXSafeBag(
        PFXShroudedKeyBag(CPrivateKey(Blob(keyInfo)), Password("other"), KeyAlgorithm())));
    const Bytes before = ToBytes(file.encode());
    EXPECT_NE(Catch([&] { file.changePassword(Password("next")); }).code, 0u);

    PFXKeyPairCollection reopened(Blob(ToBytes(file.encode())), Password("file-pass"));
    ASSERT_EQ(reopened.keyPairs().size(), 1u);
    EXPECT_EQ(Hex(reopened.getPrivateKey(reopened.keyPairs().front()).getEncoded()), Hex(keyInfo));
    EXPECT_EQ(Catch([&] { PFXKeyPairCollection(Blob(before), Password("next")); }).code,
              kPFXMacMismatch);
}

TEST_F(Pkcs12File, DamagedFilesFailWithACode) {
    const Bytes der = ReadFile(P12Fixture("legacy.p12"));
    auto expectRefused = [&](const Bytes& bytes, const std::string& what) {
        const Failure f = Catch([&] { PFXKeyPairCollection(Blob(bytes), Password("test1234")); });
        EXPECT_NE(f.code, 0u) << what;
        EXPECT_NE(f.code, 0xFFFFFFFFu) << what; // a library exception, nothing else
    };
    for (size_t size = 0; size < der.size(); size += 211)
        expectRefused(Bytes(der.begin(), der.begin() + long(size)),
                      "cut at " + std::to_string(size));
    for (size_t at = 0; at < der.size(); at += 71) {
        Bytes flipped = der;
        flipped[at] ^= uint8_t(1u << (at % 8));
        expectRefused(flipped, "bit flipped at " + std::to_string(at));
    }
}

// openssl's files with one iteration count raised to 10^9, the MAC made again over the changed
// contents (testdata/iterations/make_fixtures.sh).  Each is refused at once: the MAC count and
// the contents when the file is opened, a shrouded key when it is asked for.
TEST_F(Pkcs12File, IterationCountsAboveTheBoundAreRefusedAsMalformed) {
    struct Case {
        const char* file;
        bool atOpening;
        uint32_t code;
    };
    const Case cases[] = {
        {"mac.p12", true, PKCS12::kDecodeError},
        {"contents.p12", true, kIterationCountTooLarge},     // 40-bit RC2 certificates
        {"keybag-3des.p12", false, kIterationCountTooLarge}, // PKCS#12 triple DES
        {"keybag-pbes2.p12", false, 0x21000014u},            // PBES2, PBKDF2, AES-256-CBC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes der = ReadFile(Fixture(std::string("../iterations/") + c.file));
        std::optional<PFXKeyPairCollection> file;
        Failure f = Catch([&] { file.emplace(Blob(der), Password("test1234")); });
        if (!c.atOpening) {
            ASSERT_EQ(f.code, 0u);
            ASSERT_EQ(file->keyPairs().size(), 1u);
            EXPECT_EQ(Hex(file->getCertificateDER(file->keyPairs().front())), Hex(cert));
            f = Catch([&] { file->getPrivateKey(file->keyPairs().front()); });
        }
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.innermost, kIterationCountTooLarge);
    }
    // Writing a file with such a count is refused too, before the MAC key is derived.
    PFXImpl tooMany(Password("pw"), Blob(Bytes(8, 1)), 1000001);
    EXPECT_EQ(Catch([&] { tooMany.encodeToBlob(); }).innermost, kIterationCountTooLarge);
}

// The same PBES2 key at openssl's own count: a scheme not offered, not a malformed file.
TEST_F(Pkcs12File, Pbes2KeyAtAnOrdinaryCountIsUnsupported) {
    Shell("openssl pkcs12 -export -certpbe NONE -in " + Quote(P12Fixture("c.pem").string()) +
          " -inkey " + Quote(P12Fixture("k.pem").string()) + " -passout pass:test1234 -out " +
          Quote(dir.File("pbes2.p12").string()));
    PFXKeyPairCollection file(Blob(ReadFile(dir.File("pbes2.p12"))), Password("test1234"));
    ASSERT_EQ(file.keyPairs().size(), 1u);
    const Failure f = Catch([&] { file.getPrivateKey(file.keyPairs().front()); });
    EXPECT_EQ(f.code, 0x21000014u);
    EXPECT_EQ(f.innermost, 0x22000005u);
}

TEST_F(Pkcs12File, PairingFollowsLocalKeyIdsInBagOrder) {
    const Bytes ids[] = {Bytes(20, 1), Bytes(20, 2)};
    auto certBag = [&](const Bytes& der, const Bytes* id) {
        PFXSafeBag bag(PFXCertBag::fromCertificate(Blob(der)));
        if (id) setLocalKeyID(bag, Blob(*id));
        return bag;
    };
    auto plainKeyBag = [&](const Bytes& id) {
        PFXSafeBag bag;
        bag.setType(COID(OIDRow::kKeyBag));
        bag.setValue(new PFXKeyBag(Blob(keyInfo)));
        setLocalKeyID(bag, Blob(id));
        return bag;
    };
    PFXKeyPairCollection file(Password("pw"));
    // Added newest first, so the iterator meets: key(id 2), key(id 1), key(id 1), cert(id 1),
    // CA without id.
    file.addToPlainSafeContents(certBag(caCert, nullptr));
    file.addToPlainSafeContents(certBag(cert, &ids[0]));
    file.addToPlainSafeContents(plainKeyBag(ids[0]));
    file.addToPlainSafeContents(plainKeyBag(ids[0]));
    file.addToPlainSafeContents(plainKeyBag(ids[1]));

    PFXKeyPairCollection read(Blob(ToBytes(file.encode())), Password("pw"));
    ASSERT_EQ(read.keyPairs().size(), 1u);
    const auto& pair = read.keyPairs().front();
    EXPECT_EQ(Hex(read.getCertificateDER(pair)), Hex(cert));
    EXPECT_EQ(Hex(read.getPrivateKey(pair).getEncoded()), Hex(keyInfo)); // a plain key bag
    // Reading reverses the list: the first key met with id 1 is the one added first.
    auto firstWithId1 = read.begin();
    while (!firstWithId1->is(OIDRow::kKeyBag) ||
           !HxUtil::EqualMem(findLocalKeyID(*firstWithId1)->getKeyID(), Blob(ids[0])))
        ++firstWithId1;
    EXPECT_TRUE(pair.key == firstWithId1);
    ASSERT_EQ(read.otherCertificates().size(), 1u);
    EXPECT_EQ(findLocalKeyID(*read.otherCertificates().front()), nullptr);
}

TEST_F(Pkcs12File, RemovingTheOnlyPairLeavesAnEmptyAuthenticatedSafe) {
    PFXKeyPairCollection file(Password("pw"));
    file.removeKeyPair(file.addCredential(Blob(cert), CertAlgorithm(), CPrivateKey(Blob(keyInfo)),
                                          KeyAlgorithm()));
    EXPECT_TRUE(file.keyPairs().empty());
    EXPECT_TRUE(file.pfx().contents().empty());
    EXPECT_TRUE(file.begin() == file.end());
    PFXKeyPairCollection reopened(Blob(ToBytes(file.encode())), Password("pw"));
    EXPECT_TRUE(reopened.begin() == reopened.end());
}

} // namespace
