// Symmetric ciphers, password-based encryption and the PKCS#12 key derivation, checked
// against openssl (enc, pkcs8, kdf) and keys it protected.
#include "CryptoTestSupport.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/PKCS12/PKCS12KDF.h>
#include <HxCrypt/PKCS8/PrivateKeyInfo.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>
#include <HxCrypt/Algorithms/SymmetricCipher.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstring>
#include <iterator>
#include <string>

// From <openssl/pkcs12.h>, kept apart from the structure namespace it would clash with.
extern "C" int PKCS12_key_gen_utf8(const char* pass, int passlen, unsigned char* salt,
                                   int saltlen, int id, int iter, int n, unsigned char* out,
                                   const EVP_MD* md_type);

using namespace cryptotest;
using HxCrypt::CAlgorithmID;
using HxCrypt::CipherDirection;
using HxCrypt::CSymmetricKey;
namespace Row = HxCrypt::OIDRow;

namespace {

class Ciphers : public CryptoTest {};

const std::string kPassword = "test pass";
// Older ciphers such as RC4, RC2 and single DES live in OpenSSL's legacy provider. The default
// provider has to be named too, since it is no longer loaded by itself once another is given.
const std::string kProviders = " -provider legacy -provider default";

CSymmetricKey Key(const Bytes& bytes) {
    return CSymmetricKey(Blob(bytes));
}

// The password as PKCS#12 wants it: BMPString, big-endian, two zero bytes at the end.
Bytes BMPPassword(const std::string& ascii) {
    // Holds for ASCII, where the high byte is zero: "mac" becomes 00 6D 00 61 00 63 00 00. Other
    // text needs a real conversion to UTF-16, as BMPForm does from its input.
    Bytes out;
    for (char c : ascii)
        out.insert(out.end(), {0, uint8_t(c)});
    out.insert(out.end(), {0, 0});
    return out;
}

// The smallest storage behind the PKCS #8 structure. The base class supplies decode and encode and
// reaches the two fields through these accessors, so encryptionAlgorithm must return a reference
// to the member itself for a decode to fill it.
struct EncryptedKey : PKCS8::IEncryptedPrivateKeyInfo {
    CAlgorithmID algorithm;
    HxUtil::CMemBlob data;
    HxCrypt::ICodec& encryptionAlgorithm() override { return algorithm; }
    HxUtil::CMemBlob encryptedData() const override { return data; }
    void setEncryptedData(const HxUtil::IConstMem& d) override { data = d; }
};

EncryptedKey ReadEncryptedKey(const Bytes& der) {
    EncryptedKey key;
    BER::CDecoder reader(Blob(der));
    key.decode(reader);
    return key;
}

// Assembles SEQUENCE { identifier, OCTET STRING iv } by hand. The lengths are cast to one byte, so
// each part must stay under 128 bytes. AES-128 has 2 + 9 bytes of identifier and 2 + 16 of IV,
// which gives 0x1D as the outer length.
CAlgorithmID WithIV(uint32_t row, const Bytes& iv) {
    Bytes der = {0x04, uint8_t(iv.size())};
    der.insert(der.end(), iv.begin(), iv.end());
    Bytes oid = ToBytes(HxCrypt::COID(row).getEncoded());
    Bytes alg = {0x06, uint8_t(oid.size())};
    alg.insert(alg.end(), oid.begin(), oid.end());
    alg.insert(alg.end(), der.begin(), der.end());
    // The size is read before the two header bytes go in, so it counts the contents alone, as DER
    // requires.
    alg.insert(alg.begin(), {0x30, uint8_t(alg.size())});
    return CAlgorithmID(Blob(alg));
}

TEST_F(Ciphers, OpensslProtectedKeysDecryptToThePlainPKCS8) {
    const Bytes plain = ReadFile(Fixture("rsa1024.p8.der"));
    const struct {
        const char* scheme;
        // Tells which form of the password the scheme takes: the PKCS #12 schemes derive from the
        // BMPString form, the PKCS #5 ones from the plain bytes.
        bool pkcs12;
    } schemes[] = {
        {"PBE-MD2-DES", false},    {"PBE-MD2-RC2-64", false}, {"PBE-MD5-DES", false},
        {"PBE-MD5-RC2-64", false}, {"PBE-SHA1-DES", false},   {"PBE-SHA1-RC4-128", true},
        {"PBE-SHA1-RC4-40", true}, {"PBE-SHA1-3DES", true},   {"PBE-SHA1-RC2-128", true},
        {"PBE-SHA1-RC2-40", true},
    };
    for (const auto& s : schemes) {
        EncryptedKey encrypted =
            ReadEncryptedKey(ReadFile(Fixture(std::string("rsa1024.") + s.scheme + ".der")));
        Bytes password =
            s.pkcs12 ? BMPPassword(kPassword) : Bytes(kPassword.begin(), kPassword.end());
        HxUtil::CMemBlob decrypted =
            HxCrypt::decryptData(encrypted.algorithm, Key(password), encrypted.data);
        // The full plaintext is compared, so padding left on the end would be noticed as well.
        EXPECT_EQ(ToBytes(decrypted), plain) << s.scheme;
    }
}

TEST_F(Ciphers, RefusedSchemes) {
    EncryptedKey twoKey = ReadEncryptedKey(ReadFile(Fixture("rsa1024.PBE-SHA1-2DES.der")));
    Failure f = Catch(
        [&] { HxCrypt::decryptData(twoKey.algorithm, Key(BMPPassword(kPassword)), twoKey.data); });
    // The two refusals share the code 0x22000005 but reach the caller differently. The PKCS #12
    // scheme gives it directly, while the other is refused inside the cipher run and comes wrapped
    // in the decryption code 0x21000014.
    EXPECT_EQ(f.code, 0x22000005u);
    EncryptedKey sha1rc2 = ReadEncryptedKey(ReadFile(Fixture("rsa1024.PBE-SHA1-RC2-64.der")));
    f = Catch([&] {
        HxCrypt::decryptData(sha1rc2.algorithm, Key(Bytes(kPassword.begin(), kPassword.end())),
                             sha1rc2.data);
    });
    EXPECT_EQ(f.code, 0x21000014u);
    EXPECT_EQ(f.innermost, 0x22000005u);
}

// Keys openssl protected at 2048 iterations, the count then raised to 10^9
// (testdata/iterations/make_fixtures.sh): refused as malformed before any key is derived, one
// way for each kind of scheme.  PBES2 is not run here, yet its count is held to the same bound.
TEST_F(Ciphers, IterationCountsAboveTheBoundAreRefusedBeforeAnyKeyIsDerived) {
    const struct {
        const char* file;
        bool pkcs12;
        // The outermost code expected from decryption.
        uint32_t code;
    } cases[] = {
        {"key-pbes1.p8.der", false, 0x21000014u},                         // inside the cipher run
        {"key-pkcs12pbe.p8.der", true, HxCrypt::kIterationCountTooLarge}, // PKCS#12 derivation
        {"key-pbes2.p8.der", false, 0x21000014u},
    };
    const std::string password = "test1234";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const EncryptedKey key =
            ReadEncryptedKey(ReadFile(Fixture(std::string("../iterations/") + c.file)));
        const CSymmetricKey secret =
            Key(c.pkcs12 ? BMPPassword(password) : Bytes(password.begin(), password.end()));
        Failure f = Catch([&] { HxCrypt::decryptData(key.algorithm, secret, key.data); });
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.innermost, HxCrypt::kIterationCountTooLarge);
        // Encrypting under such an identifier is refused the same way.
        f = Catch([&] { HxCrypt::encryptData(key.algorithm, secret, Blob(Pattern(20))); });
        // The cipher run wraps its failures by direction, 0x21000014 for decryption and 0x21000013
        // for encryption. The PKCS #12 refusal happens outside that wrapper and has the same code
        // both ways.
        EXPECT_EQ(f.code, c.code == 0x21000014u ? 0x21000013u : c.code);
        EXPECT_EQ(f.innermost, HxCrypt::kIterationCountTooLarge);
    }
    // The derivations themselves refuse such a count, whoever calls them.
    EXPECT_EQ(Catch([] {
                  // One above the bound of 1,000,000, given straight to the derivation without any
                  // identifier being decoded first.
                  HxCrypt::pkcs12DeriveKey(Blob(Pattern(8)), Blob(Pattern(8)), 1000001, 20, 1);
              }).code,
              HxCrypt::kIterationCountTooLarge);
    // The bound itself is allowed; the next value is the first to be refused.
    EXPECT_NO_THROW(HxCrypt::requireIterationCount(HxCrypt::kMaxPasswordIterations));
    EXPECT_EQ(
        Catch([] { HxCrypt::requireIterationCount(HxCrypt::kMaxPasswordIterations + 1); }).code,
        HxCrypt::kIterationCountTooLarge);
}

// openssl's PBES2 keys are refused as unsupported (not run here), not as malformed.
TEST_F(Ciphers, Pbes2AtAnOrdinaryCountIsUnsupported) {
    TempDir dir;
    Shell("openssl pkcs8 -topk8 -inform DER -in " + Quote(Fixture("rsa1024.p8.der").string()) +
          " -outform DER -v2 aes-256-cbc -passout pass:x -out " +
          Quote(dir.File("k.der").string()));
    const EncryptedKey key = ReadEncryptedKey(ReadFile(dir.File("k.der")));
    const Failure f =
        Catch([&] { HxCrypt::decryptData(key.algorithm, Key(Bytes{'x'}), key.data); });
    EXPECT_EQ(f.code, 0x21000014u);
    // The innermost code separates this from the case of the raised count, whose outer code is the
    // same.
    EXPECT_EQ(f.innermost, 0x22000005u);
}

TEST_F(Ciphers, PlainCiphersInteroperateWithOpensslEnc) {
    const struct {
        // The row gives the algorithm on our side and opensslName the matching one on the other. A
        // zero ivLength means a cipher without IV, and rc2Bits has a value for RC2 rows only.
        uint32_t row;
        const char* opensslName;
        size_t keyLength, ivLength;
        // The effective key size is a setting of RC2 apart from the length of the key, so it must
        // match what the openssl name implies, for example 40 for rc2-40-cbc.
        uint32_t rc2Bits;
    } ciphers[] = {
        {Row::kRc4, "rc4", 16, 0, 0},
        {Row::kRc4, "rc4-40", 5, 0, 0},
        {Row::kDesCBC, "des-cbc", 8, 8, 0},
        {Row::kDesEde3Cbc, "des-ede3-cbc", 24, 8, 0},
        {Row::kRc2CBC, "rc2-cbc", 16, 8, 128},
        {Row::kRc2CBC, "rc2-40-cbc", 5, 8, 40},
        {Row::kRc2CBC, "rc2-64-cbc", 8, 8, 64},
        {Row::kAes128CBC, "aes-128-cbc", 16, 16, 0},
        {Row::kAes192CBC, "aes-192-cbc", 24, 16, 0},
        {Row::kAes256CBC, "aes-256-cbc", 32, 16, 0},
    };
    TempDir dir;
    for (const auto& c : ciphers) {
        // Key and IV come from different seeds, so mixing them up would change the result.
        const Bytes key = Pattern(c.keyLength, 21), iv = Pattern(c.ivLength, 22);
        CAlgorithmID algorithm;
        // The parameters have three shapes: RC4 has no IV, RC2 carries a version beside its IV,
        // and the other ciphers take the IV alone.
        if (c.row == Row::kRc4)
            algorithm = CAlgorithmID(HxCrypt::RC4Params());
        else if (c.row == Row::kRc2CBC)
            algorithm = CAlgorithmID(HxCrypt::RC2Params(Blob(iv), c.rc2Bits));
        else
            algorithm = WithIV(c.row, iv);
        // The sizes surround the block lengths. With 16-byte blocks 15 bytes are padded to 16,
        // while 16 bytes get a whole block of padding and become 32; with 8-byte blocks those 16
        // bytes become 24.
        for (size_t n : {1, 15, 16, 17, 100}) {
            const Bytes data = Pattern(n, uint32_t(n));
            const std::string in = dir.File("in").string(), out = dir.File("out").string();
            WriteFile(in, data);
            // With -K the key is used as given, with no derivation from a password and no salt
            // header in the output, so the file is bare ciphertext and can be compared byte for
            // byte.
            std::string enc = std::string("openssl enc -") + c.opensslName + " -K " + Hex(key) +
                              (c.ivLength ? " -iv " + Hex(iv) : "") + kProviders;
            Shell(enc + " -in " + Quote(in) + " -out " + Quote(out));
            const Bytes theirs = ReadFile(out);
            HxUtil::CMemBlob ours = HxCrypt::runSymmetricCipher(CipherDirection::Encrypt, algorithm,
                                                                Key(key), Blob(data));
            EXPECT_EQ(Hex(ours), Hex(theirs)) << c.opensslName << " " << n;
            // The other direction starts from openssl's ciphertext, so an error made alike in our
            // encryption and decryption cannot cancel out.
            EXPECT_EQ(ToBytes(HxCrypt::runSymmetricCipher(CipherDirection::Decrypt, algorithm,
                                                          Key(key), Blob(theirs))),
                      data)
                << c.opensslName << " " << n;
        }
    }
}

// The DER PrivateKeyInfo openssl reads out of a protected key.
Bytes OpensslOpens(EncryptedKey& key) {
    // Writes the key out as DER and lets openssl open it with kPassword. The first command
    // decrypts, and the second puts the result into unencrypted PKCS #8 DER, the form of the plain
    // fixture it is compared with.
    TempDir dir;
    WriteFile(dir.File("key.der"), ToBytes(BER::encodeToBlob(key.encode())));
    Shell("openssl pkcs8 -inform DER -in " + Quote(dir.File("key.der").string()) + " -passin " +
          Quote("pass:" + kPassword) + kProviders +
          " | openssl pkcs8 -topk8 -nocrypt -outform DER -out " +
          Quote(dir.File("plain.der").string()));
    return ReadFile(dir.File("plain.der"));
}

TEST_F(Ciphers, OurPKCS12ProtectedKeyOpensInOpenssl) {
    const Bytes plain = ReadFile(Fixture("rsa1024.p8.der"));
    EncryptedKey encrypted;
    encrypted.algorithm =
        CAlgorithmID(HxCrypt::PBEWithSHAAnd3KeyTripleDESParams(Blob(Pattern(8, 3)), 2048));
    // The salt and count used here are the ones stored in the identifier, and openssl has nothing
    // but that identifier and the password to derive the same key.
    encrypted.data =
        HxCrypt::encryptData(encrypted.algorithm, Key(BMPPassword(kPassword)), Blob(plain));
    EXPECT_EQ(OpensslOpens(encrypted), plain);
}

TEST_F(Ciphers, OwnPasswordSchemeIsPBES1WithMD5AndDES) {
    const CAlgorithmID own{HxCrypt::QvklinePasswordParams()};
    const Bytes password(kPassword.begin(), kPassword.end());
    const Bytes data = Pattern(15, 8);
    HxUtil::CMemBlob sealed = HxCrypt::encryptData(own, Key(password), Blob(data));
    // The output is 8 bytes of salt, 8 bytes of zeros and the ciphertext; 15 bytes of data are
    // padded to 16.
    ASSERT_EQ(sealed.Size(), 8u + 8u + 16u);
    Bytes bytes = ToBytes(sealed);
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 16), Bytes(8, 0));
    std::fill(bytes.begin() + 8, bytes.begin() + 16, 0xEE); // never read
    EXPECT_EQ(ToBytes(HxCrypt::decryptData(own, Key(password), Blob(bytes))), data);

    // openssl reads the container as pbeWithMD5AndDES-CBC, salt in front, 32 iterations.
    const Bytes plain = ReadFile(Fixture("rsa1024.p8.der"));
    Bytes container = ToBytes(HxCrypt::encryptData(own, Key(password), Blob(plain)));
    EncryptedKey asPkcs8;
    // The salt comes from the front of the container and goes into a standard identifier. The
    // ciphertext starts at offset 16, after the salt and the zeros.
    asPkcs8.algorithm =
        CAlgorithmID(HxCrypt::PBEWithMD5AndDESParams(HxUtil::CConstMem(container.data(), 8), 32));
    asPkcs8.data = HxUtil::CMemBlob(container.data() + 16, uint32_t(container.size() - 16));
    EXPECT_EQ(OpensslOpens(asPkcs8), plain);

    // Fifteen bytes cannot hold the 16-byte header.
    Failure shortData = Catch([&] { HxCrypt::decryptData(own, Key(password), Blob(Pattern(15))); });
    EXPECT_EQ(shortData.code, 0x10000007u);
    // Empty data gives the header alone. Ordinary CBC padding would have added a block of 8 bytes,
    // so decryption has to accept a container with no ciphertext.
    HxUtil::CMemBlob header = HxCrypt::encryptData(own, Key(password), HxUtil::CMemBlob());
    EXPECT_EQ(header.Size(), 16u);
    EXPECT_EQ(HxCrypt::decryptData(own, Key(password), header).Size(), 0u);
}

TEST_F(Ciphers, EmptyDataNeedsNoAlgorithmOrKey) {
    CAlgorithmID unknown(Blob(FromHex("3007 06032a0304 0500")));
    EXPECT_EQ(HxCrypt::runSymmetricCipher(CipherDirection::Encrypt, unknown, CSymmetricKey(),
                                          HxUtil::CMemBlob())
                  .Size(),
              0u);
}

TEST_F(Ciphers, KeyLengthsAndAlgorithmsAreChecked) {
    Failure f = Catch([] {
        HxCrypt::runSymmetricCipher(CipherDirection::Encrypt, WithIV(Row::kAes128CBC, Pattern(16)),
                                    Key(Pattern(24)), Blob(Pattern(5)));
    });
    // A 24-byte key would suit AES-192, but the identifier says AES-128. The inner code stands for
    // the key length and the outer one for encryption.
    EXPECT_EQ(f.code, 0x21000013u);
    EXPECT_EQ(f.innermost, 0x22000007u);
    f = Catch([] {
        HxCrypt::runSymmetricCipher(CipherDirection::Decrypt,
                                    CAlgorithmID(Blob(FromHex("3007 06032a0304 0500"))),
                                    Key(Pattern(8)), Blob(Pattern(8)));
    });
    EXPECT_EQ(f.code, 0x21000014u);
    EXPECT_EQ(f.innermost, 0x22000005u);
    // A wrong key leaves bad padding: a decryption failure, not garbage.
    const Bytes key = Pattern(16, 1);
    CAlgorithmID aes = WithIV(Row::kAes128CBC, Pattern(16, 2));
    HxUtil::CMemBlob sealed =
        HxCrypt::runSymmetricCipher(CipherDirection::Encrypt, aes, Key(key), Blob(Pattern(40)));
    // Padding catches a wrong key by its last bytes, and a random block passes that check about
    // once in 256 times. The test relies on its fixed keys and data, so other values need a fresh
    // look at the outcome.
    f = Catch([&] {
        HxCrypt::runSymmetricCipher(CipherDirection::Decrypt, aes, Key(Pattern(16, 9)), sealed);
    });
    EXPECT_EQ(f.code, 0x21000014u);
}

TEST_F(Ciphers, NewKeys) {
    // A length of 0 asks for the algorithm's own key size: 8 bytes for DES, 16 for RC4 and 24 for
    // triple DES.
    CSymmetricKey des = HxCrypt::makeSymmetricKey(HxCrypt::COID(Row::kDesCBC), 0);
    ASSERT_EQ(des.size(), 8u);
    Bytes bytes = ToBytes(des.getData());
    Bytes copy = bytes;
    // Each byte of a DES key has an odd number of set bits, the lowest bit being the parity.
    for (uint8_t b : bytes)
        EXPECT_EQ(__builtin_popcount(b) % 2, 1);
    // A true result means that the new key is not a weak one. The call can change the bytes it is
    // given, hence the copy.
    EXPECT_TRUE(HxCrypt::setDESKeyParity(copy.data(), 8));
    EXPECT_EQ(HxCrypt::makeSymmetricKey(HxCrypt::COID(Row::kRc4), 0).size(), 16u);
    EXPECT_EQ(HxCrypt::makeSymmetricKey(HxCrypt::COID(Row::kDesEde3Cbc), 0).size(), 24u);
    EXPECT_EQ(Catch([] { HxCrypt::makeSymmetricKey(HxCrypt::COID(Row::kAes128CBC), 24); }).code,
              0x22000007u);
    // A password-based scheme gets its key from a password, so there is no key to make for it.
    EXPECT_EQ(
        Catch([] { HxCrypt::makeSymmetricKey(HxCrypt::COID(Row::kPbeWithSHA1AndRC2CBC), 0); }).code,
        0x22000005u);
}

TEST_F(Ciphers, DESParityAndWeakKeys) {
    Bytes key = FromHex("00ff01fe 10203040");
    HxCrypt::setDESKeyParity(key.data(), 8);
    // Only the lowest bit of a byte may change, and only when its count of set bits is even: 00
    // becomes 01, FF becomes FE and 30 becomes 31, while 10, 20 and 40 already have one bit set.
    EXPECT_EQ(Hex(key), "01fe01fe10203140");
    // The parity of this key is already right; false reports that it is one of the weak DES keys.
    Bytes weak = FromHex("0101010101010101");
    EXPECT_FALSE(HxCrypt::setDESKeyParity(weak.data(), 8));
    // Only the last of the three 8-byte parts is a semi-weak key, so a check of the first part
    // alone would miss it.
    Bytes semiWeakLast = FromHex("0123456789abcdef 0123456789abcdef e0fee0fef1fef1fe");
    EXPECT_FALSE(HxCrypt::setDESKeyParity(semiWeakLast.data(), 24));
    Bytes fine = FromHex("0123456789abcdef fedcba9876543210 89abcdef01234567");
    EXPECT_TRUE(HxCrypt::setDESKeyParity(fine.data(), 24));
}

std::string Derive(const Bytes& salt, const Bytes& password, uint32_t iterations, uint32_t n,
                   uint8_t id) {
    return Hex(HxCrypt::pkcs12DeriveKey(Blob(salt), Blob(password), iterations, n, id));
}

TEST_F(Ciphers, PKCS12KeyDerivationEqualsOpenssl) {
    const struct {
        // The lengths go past the internal sizes of the derivation with SHA-1. Passwords of 65 and
        // 130 bytes overrun one and two 64-byte blocks, and outputs of 45, 64 and 100 bytes need
        // 3, 4 and 5 digests of 20 bytes.
        Bytes salt, password;
        uint32_t iterations, n;
        // PKCS #12 uses 1 for an encryption key, 2 for an IV and 3 for a MAC key, so the same
        // password and salt give unrelated output for each.
        uint8_t id;
    } cases[] = {
        {Pattern(8, 1), BMPPassword("secret"), 2048, 24, 1},
        {Pattern(8, 2), BMPPassword("secret"), 2048, 8, 2},
        {Pattern(20, 3), BMPPassword("mac"), 1, 20, 3},
        {Pattern(20, 4), Pattern(65, 5), 3, 45, 1},
        {Pattern(64, 6), Pattern(130, 7), 10, 64, 2},
        {Pattern(1, 8), Pattern(1, 9), 1, 100, 3},
    };
    for (const auto& c : cases) {
        std::string expected = Shell("openssl kdf -keylen " + std::to_string(c.n) +
                                     " -kdfopt digest:SHA1 -kdfopt hexpass:" + Hex(c.password) +
                                     " -kdfopt hexsalt:" + Hex(c.salt) +
                                     " -kdfopt iter:" + std::to_string(c.iterations) +
                                     " -kdfopt id:" + std::to_string(c.id) + " PKCS12KDF");
        // openssl separates the bytes with colons; going through FromHex and Hex brings its text
        // to our form.
        EXPECT_EQ(Derive(c.salt, c.password, c.iterations, c.n, c.id), Hex(FromHex(expected)));
    }
}

// The password as PKCS#12 wants it, from UTF-16 text (characters beyond the BMP as their
// surrogate pairs); no text at all gives no bytes.
Bytes BMPForm(const std::u16string* text) {
    Bytes out;
    // No text and empty text are different passwords: the first gives no bytes, the second the two
    // closing zeros.
    if (!text) return out;
    for (char16_t c : *text)
        out.insert(out.end(), {uint8_t(c >> 8), uint8_t(c)});
    out.insert(out.end(), {0, 0});
    return out;
}

// Against OpenSSL's own derivation, which turns the UTF-8 password into its BMP form itself.
TEST_F(Ciphers, PKCS12KeyDerivationEqualsOpensslsOwnOverATable) {
    const std::u16string texts[] = {u"", u"a", u"secret", u"p\u00e4ss w\u00f6rd", u"\u5bc6\u7801",
                                    u"\U0001F600 ok", std::u16string(40, u'x') + u"\u00e9"};
    // Entries match texts by position, so both arrays must be changed together. The null in the
    // last place is not a missing password; it stands for longUtf8, which is built at run time.
    const char* utf8[] = {"", "a", "secret", "p\u00e4ss w\u00f6rd", "\u5bc6\u7801", "\U0001F600 ok",
                          nullptr};
    const std::string longUtf8 = std::string(40, 'x') + "\u00e9";
    const struct {
        size_t saltLength;
        uint32_t iterations;
    } runs[] = {{1, 1}, {8, 2}, {20, 1000}, {64, 3}, {65, 17}};
    const uint32_t lengths[] = {1, 5, 8, 20, 24, 40, 64, 100};
    size_t k = 0;
    // Goes one step past the end of texts on purpose, which makes eight passwords out of seven
    // entries.
    for (size_t t = 0; t <= std::size(texts); ++t) {
        // The last row is no password at all (a null password, no bytes).
        const std::u16string* text = t < std::size(texts) ? &texts[t] : nullptr;
        const char* pass = !text ? nullptr : utf8[t] ? utf8[t] : longUtf8.c_str();
        const Bytes password = BMPForm(text);
        for (const auto& run : runs) {
            const Bytes salt = Pattern(run.saltLength, uint32_t(run.saltLength) + 1);
            for (uint8_t id : {1, 2, 3}) {
                // The counter runs on through all loops. A password takes 15 of the 8 lengths in
                // turn, and as 15 and 8 have no common factor, each pair of run and id meets every
                // length once over the eight passwords.
                const uint32_t n = lengths[k++ % std::size(lengths)];
                Bytes expected(n);
                // A null and an empty password both have length 0, so the pointer alone tells
                // openssl which is meant. The cast is needed because the declaration takes the
                // salt without const.
                ASSERT_EQ(PKCS12_key_gen_utf8(pass, pass ? int(std::strlen(pass)) : 0,
                                              const_cast<uint8_t*>(salt.data()), int(salt.size()),
                                              id, int(run.iterations), int(n), expected.data(),
                                              EVP_sha1()),
                          1);
                EXPECT_EQ(Derive(salt, password, run.iterations, n, id), Hex(expected))
                    << "password " << t << ", salt " << salt.size() << ", iterations "
                    << run.iterations << ", id " << int(id) << ", " << n << " bytes";
            }
        }
    }
}

TEST_F(Ciphers, PKCS12KeyDerivationEdges) {
    // With no salt and no password the first digest covers just the diversifier block, 64 bytes of
    // the value 1. One iteration for 20 bytes must therefore equal a single SHA-1 of that block.
    Bytes ones(64, 1);
    uint8_t sha1[20];
    SHA1(ones.data(), ones.size(), sha1);
    EXPECT_EQ(Derive({}, {}, 1, 20, 1), Hex(sha1, 20));
    // A count of 0 gives the same key as 1, since the first digest is always made.
    EXPECT_EQ(Derive(Pattern(8), Pattern(9), 0, 30, 1), Derive(Pattern(8), Pattern(9), 1, 30, 1));
    // Asking for no bytes is allowed and gives an empty result, not a failure.
    EXPECT_EQ(Derive(Pattern(8), Pattern(9), 5, 0, 1), "");
    // 24 bytes are the first 24 of the 40 that two blocks give.
    EXPECT_EQ(Derive(Pattern(8), Pattern(9), 5, 40, 1).substr(0, 48),
              Derive(Pattern(8), Pattern(9), 5, 24, 1));
}

} // namespace
