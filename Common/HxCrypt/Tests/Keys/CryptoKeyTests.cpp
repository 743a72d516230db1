// RSA and DSA keys: signatures and encryption both ways with openssl, verification strictness,
// key sizes and key generation.
#include "CryptoTestSupport.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Keys/DigestInfo.h>
#include <HxCrypt/Keys/KeyPair.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxUtil/DataSource.h>

#include <openssl/bn.h>
#include <openssl/sha.h>

using namespace cryptotest;
using HxCrypt::CAlgorithmID;
using HxCrypt::CPrivateKey;
using HxCrypt::CPublicKey;
namespace Row = HxCrypt::OIDRow;

namespace {

class Keys : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        rsaPrivate = ReadFile(Fixture("rsa1024.p8.der"));
        rsaPublic = ReadFile(Fixture("rsa1024.spki.der"));
        dsaPrivate = ReadFile(Fixture("dsa1024.p8.der"));
        dsaPublic = ReadFile(Fixture("dsa1024.spki.der"));
        WriteFile(dir.File("rsa.key"), rsaPrivate);
        WriteFile(dir.File("rsa.pub"), rsaPublic);
        WriteFile(dir.File("dsa.key"), dsaPrivate);
        WriteFile(dir.File("dsa.pub"), dsaPublic);
    }
    std::string Path(const std::string& name) const { return Quote(dir.File(name).string()); }

    TempDir dir;
    Bytes rsaPrivate, rsaPublic, dsaPrivate, dsaPublic;
};

CAlgorithmID Algorithm(const std::string& hex) {
    return CAlgorithmID(Blob(FromHex(hex)));
}
const std::string kSha1 = "3009 06052b0e03021a 0500";
const std::string kSha256 = "300d 0609608648016503040201 0500";
const std::string kSha256WithRSA = "300d 06092a864886f70d01010b 0500";
const std::string kDsaWithSha256 = "300b 0609608648016503040302";
const std::string kDsaWithSha1 = "3009 06072a8648ce380403";
const std::string kOiwDsaWithSha1 = "3007 06052b0e03021b";

HxUtil::CMemBlob Sign(const Bytes& key, const Bytes& data, const std::string& digest) {
    HxUtil::CDataSource source(Blob(data));
    return CPrivateKey(Blob(key)).sign(source, Algorithm(digest));
}

bool Verify(const Bytes& key, const std::string& algorithm, const Bytes& data,
            const Bytes& signature) {
    CPublicKey publicKey(Blob(key));
    auto context = publicKey.createVerificationContext(Algorithm(algorithm));
    size_t half = data.size() / 2;
    context->update(HxUtil::CConstMem(data.data(), uint32_t(half)));
    return context->final(HxUtil::CConstMem(data.data() + half, uint32_t(data.size() - half)),
                          Blob(signature));
}

TEST_F(Keys, RSASignaturesInteroperateWithOpensslDgst) {
    for (size_t n : {0, 1, 1000, 70000}) {
        const Bytes data = Pattern(n, uint32_t(n) + 1);
        WriteFile(dir.File("data"), data);
        for (const auto& [name, digest] :
             {std::pair{"sha1", kSha1}, std::pair{"sha256", kSha256}}) {
            WriteFile(dir.File("ours.sig"), ToBytes(Sign(rsaPrivate, data, digest)));
            EXPECT_EQ(ShellStatus(std::string("openssl dgst -") + name + " -keyform DER -verify " +
                                  Path("rsa.pub") + " -signature " + Path("ours.sig") + " " +
                                  Path("data")),
                      0)
                << name << " " << n;
            Shell(std::string("openssl dgst -") + name + " -keyform DER -sign " + Path("rsa.key") +
                  " -out " + Path("theirs.sig") + " " + Path("data"));
            const Bytes theirs = ReadFile(dir.File("theirs.sig"));
            EXPECT_TRUE(Verify(rsaPublic, digest, data, theirs)) << name << " " << n;
            Bytes other = data;
            other.push_back(0);
            EXPECT_FALSE(Verify(rsaPublic, digest, other, theirs)) << name << " " << n;
        }
    }
}

// A signature whose block does not open under the key answers false, as a bad DSA one does.
TEST_F(Keys, RSASignaturesThatDoNotOpenUnderTheKeyAnswerFalse) {
    const Bytes data = Pattern(100, 9);
    const Bytes good = ToBytes(Sign(rsaPrivate, data, kSha256));
    Bytes altered = good;
    altered[0] ^= 0x40;
    Bytes longer = good;
    longer.push_back(1);
    Bytes shorter(good.begin() + 1, good.end());
    for (const Bytes& bad : {altered, longer, shorter, Pattern(good.size(), 3), Bytes{}})
        EXPECT_FALSE(Verify(rsaPublic, kSha256, data, bad)) << Hex(bad);
    EXPECT_TRUE(Verify(rsaPublic, kSha256, data, good));
}

TEST_F(Keys, RSASignaturesNameTheDigestWithNullParameters) {
    // An identifier without parameters signs exactly as the one with NULL, the form that every
    // verifier (openssl cms among them) accepts.
    const Bytes data = Pattern(100, 3);
    EXPECT_EQ(ToBytes(Sign(rsaPrivate, data, "300b 0609608648016503040201")),
              ToBytes(Sign(rsaPrivate, data, kSha256)));
}

TEST_F(Keys, RSAEncryptionInteroperatesWithOpensslPkeyutl) {
    const Bytes message = Pattern(100, 4);
    WriteFile(dir.File("message"), message);
    WriteFile(dir.File("ours.enc"), ToBytes(CPublicKey(Blob(rsaPublic)).encrypt(Blob(message))));
    EXPECT_EQ(FromHex(Shell("openssl pkeyutl -decrypt -keyform DER -inkey " + Path("rsa.key") +
                            " -in " + Path("ours.enc") + " | xxd -p")),
              message);
    Shell("openssl pkeyutl -encrypt -pubin -keyform DER -inkey " + Path("rsa.pub") + " -in " +
          Path("message") + " -out " + Path("theirs.enc"));
    EXPECT_EQ(
        ToBytes(CPrivateKey(Blob(rsaPrivate)).decrypt(Blob(ReadFile(dir.File("theirs.enc"))))),
        message);
}

TEST_F(Keys, RSALengthLimits) {
    CPublicKey publicKey(Blob(rsaPublic));
    CPrivateKey privateKey(Blob(rsaPrivate));
    EXPECT_EQ(publicKey.encrypt(Blob(Pattern(117))).Size(), 128u);
    Failure f = Catch([&] { publicKey.encrypt(Blob(Pattern(118))); });
    EXPECT_EQ(f.code, 0x21000013u);
    EXPECT_EQ(f.innermost, 0x22000009u);
    f = Catch([&] { publicKey.encrypt(HxUtil::CMemBlob()); });
    EXPECT_EQ(f.code, 0x21000013u);
    EXPECT_EQ(f.innermost, 0x10000009u);
    const Bytes some = Pattern(4);
    EXPECT_EQ(publicKey.encrypt(HxUtil::CConstMem(some.data(), 0)).Size(), 0u);

    // A ciphertext whose leading byte is zero still decrypts when given one byte short.
    Bytes cipher;
    for (int i = 0; i < 8000 && (cipher.empty() || cipher[0] != 0); ++i)
        cipher = ToBytes(publicKey.encrypt(Blob(Pattern(16, uint32_t(i)))));
    ASSERT_EQ(cipher[0], 0);
    EXPECT_EQ(privateKey.decrypt(HxUtil::CConstMem(cipher.data() + 1, 127)).Size(), 16u);
    EXPECT_EQ(privateKey.decrypt(Blob(cipher)).Size(), 16u);
    Bytes tooLong = cipher;
    tooLong.insert(tooLong.begin(), 0);
    f = Catch([&] { privateKey.decrypt(Blob(tooLong)); });
    EXPECT_EQ(f.code, 0x21000014u);
    EXPECT_EQ(f.innermost, 0x22000009u);
}

TEST_F(Keys, DSASignaturesInteroperateWithOpensslDgst) {
    for (size_t n : {0, 33, 70000}) {
        const Bytes data = Pattern(n, 5);
        WriteFile(dir.File("data"), data);
        WriteFile(dir.File("ours.sig"), ToBytes(Sign(dsaPrivate, data, kSha1)));
        EXPECT_EQ(ShellStatus("openssl dgst -sha1 -keyform DER -verify " + Path("dsa.pub") +
                              " -signature " + Path("ours.sig") + " " + Path("data")),
                  0)
            << n;
        Shell("openssl dgst -sha1 -keyform DER -sign " + Path("dsa.key") + " -out " +
              Path("theirs.sig") + " " + Path("data"));
        const Bytes theirs = ReadFile(dir.File("theirs.sig"));
        EXPECT_TRUE(Verify(dsaPublic, kSha1, data, theirs)) << n;
        for (const std::string& sha1 : {kDsaWithSha1, kOiwDsaWithSha1})
            EXPECT_TRUE(Verify(dsaPublic, sha1, data, theirs)) << n;
        Bytes other = data;
        other.push_back(1);
        EXPECT_FALSE(Verify(dsaPublic, kSha1, other, theirs)) << n;
    }
}

// openssl signs DSA over SHA-256 too; the kit checks DSA over SHA-1 only.  Such a signature
// is reported as made with an algorithm not offered, never as one that does not verify.
TEST_F(Keys, DSASignaturesOverOtherDigestsAreUnsupportedNotInvalid) {
    const Bytes data = Pattern(1000, 6);
    WriteFile(dir.File("data"), data);
    Shell("openssl dgst -sha256 -keyform DER -sign " + Path("dsa.key") + " -out " +
          Path("sha256.sig") + " " + Path("data"));
    EXPECT_EQ(ShellStatus("openssl dgst -sha256 -keyform DER -verify " + Path("dsa.pub") +
                          " -signature " + Path("sha256.sig") + " " + Path("data")),
              0);
    const Bytes signature = ReadFile(dir.File("sha256.sig"));
    for (const std::string& algorithm : {kSha256, kDsaWithSha256, kSha256WithRSA}) {
        const Failure f = Catch([&] { Verify(dsaPublic, algorithm, data, signature); });
        EXPECT_EQ(f.code, 0x21000012u) << algorithm;
        EXPECT_EQ(f.innermost, 0x22000005u) << algorithm;
    }
    // Through the one-call check: the failed check names the cause.
    CPublicKey publicKey(Blob(dsaPublic));
    HxUtil::CDataSource source(Blob(data));
    const Failure f = Catch(
        [&] { HxCrypt::verifySignature(Blob(signature), source, Algorithm(kSha256), publicKey); });
    EXPECT_EQ(f.code, HxCrypt::kVerifyFailure);
    EXPECT_EQ(f.innermost, 0x22000005u);
}

TEST_F(Keys, MalformedDSASignaturesAnswerFalse) {
    const Bytes data = Pattern(50);
    const Bytes good = ToBytes(Sign(dsaPrivate, data, kSha1));
    // 40 raw bytes in place of r and s, a truncated SEQUENCE, trailing bytes, a long-form
    // length, nothing, an empty SEQUENCE.
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes longForm = {0x30, 0x81, uint8_t(good[1])};
    longForm.insert(longForm.end(), good.begin() + 2, good.end());
    for (const Bytes& bad :
         {Pattern(40), truncated, trailing, longForm, Bytes{}, Bytes{0x30, 0x00}})
        EXPECT_FALSE(Verify(dsaPublic, kSha1, data, bad)) << Hex(bad);
    EXPECT_TRUE(Verify(dsaPublic, kSha1, data, good));
}

TEST_F(Keys, DSARefusals) {
    Failure f = Catch([&] { Sign(dsaPrivate, Pattern(10), kSha256); });
    EXPECT_EQ(f.code, 0x21000011u);
    EXPECT_EQ(f.innermost, 0x22000005u);
    // The same key without domain parameters in its AlgorithmIdentifier.
    CPublicKey full(Blob(dsaPublic));
    CPublicKey bare(full);
    bare.setAlgorithmID(CAlgorithmID(HxCrypt::COID(Row::kIdDsa)));
    f = Catch([&] { bare.createVerificationContext(Algorithm(kSha1)); });
    EXPECT_EQ(f.code, 0x21000012u);
    EXPECT_EQ(f.innermost, 0x2200000bu);
    // Given the parameters back (as from an issuer), it verifies again, also when labelled
    // with the OIW DSA identifier.
    const Bytes data = Pattern(10), signature = ToBytes(Sign(dsaPrivate, data, kSha1));
    bare.setAlgorithmID(full.getAlgorithmID());
    EXPECT_TRUE(Verify(ToBytes(bare.getEncoded()), kSha1, data, signature));
    BER::CDecoder reader(HxCrypt::EncodeToBlob(full.getAlgorithmID()));
    reader.beginConstructed(BER::kUniversal, BER::kTagSequence);
    reader.readOID();
    Bytes oiw = FromHex("06052b0e03020c") + ToBytes(reader.readEncoded());
    oiw = Bytes{0x30, 0x82, uint8_t(oiw.size() >> 8), uint8_t(oiw.size())} + oiw;
    bare.setAlgorithmID(CAlgorithmID(Blob(oiw)));
    EXPECT_TRUE(bare.getKeyAlgorithmOID().is(Row::kDsa));
    EXPECT_TRUE(Verify(ToBytes(bare.getEncoded()), kSha1, data, signature));
}

// Signs `block` with the RSA private key as a raw PKCS#1 type 1 block.
Bytes RawSign(const std::string& keyPath, const Bytes& block, const TempDir& dir) {
    WriteFile(dir.File("block"), block);
    return FromHex(Shell("openssl pkeyutl -sign -keyform DER -inkey " + keyPath + " -in " +
                         Quote(dir.File("block").string()) + " | xxd -p"));
}

TEST_F(Keys, RSAVerificationWantsExactlyTheExpectedDigestInfo) {
    const Bytes data = Pattern(64, 6);
    uint8_t digest[32];
    SHA256(data.data(), data.size(), digest);
    const Bytes d(digest, digest + 32);
    const Bytes withNull = FromHex("3031 300d 0609608648016503040201 0500 0420") + d;
    const Bytes noParams = FromHex("302f 300b 0609608648016503040201 0420") + d;
    EXPECT_TRUE(Verify(rsaPublic, kSha256, data, RawSign(Path("rsa.key"), withNull, dir)));
    EXPECT_TRUE(Verify(rsaPublic, kSha256, data, RawSign(Path("rsa.key"), noParams, dir)));
    // Properly padded blocks that hold more than the DigestInfo, or other parameters.
    for (const Bytes& block :
         {withNull + Bytes{0, 0}, withNull + Bytes{1, 2, 3, 4}, withNull + Bytes{5},
          FromHex("3033 300f 0609608648016503040201 020100 0420") + d,
          FromHex("3033 300d 0609608648016503040201 0500 0422 0000") + d}) {
        EXPECT_FALSE(Verify(rsaPublic, kSha256, data, RawSign(Path("rsa.key"), block, dir)))
            << Hex(block);
    }
    // A context of sha256WithRSAEncryption refuses a good SHA-1 signature.
    Bytes sha1Signature = ToBytes(Sign(rsaPrivate, data, kSha1));
    EXPECT_FALSE(Verify(rsaPublic, kSha256WithRSA, data, sha1Signature));
    EXPECT_TRUE(Verify(rsaPublic, kSha1, data, sha1Signature));
}

TEST_F(Keys, ForgedLowExponentSignatureWithTrailingGarbageIsRefused) {
    // A 2048-bit modulus with e = 3: a cube root of 00 01 FF.. 00 DigestInfo followed by room
    // for garbage yields a "signature" whose block starts with the right DigestInfo.
    const Bytes data = Pattern(10, 7);
    uint8_t digest[32];
    SHA256(data.data(), data.size(), digest);
    Bytes prefix = FromHex("0001 ffffffffffffffff 00 3031 300d 0609608648016503040201 0500 0420");
    prefix.insert(prefix.end(), digest, digest + 32);
    Bytes target = prefix + Bytes(256 - prefix.size(), 0xff); // largest block with that prefix

    BN_CTX* ctx = BN_CTX_new();
    BIGNUM* t = BN_bin2bn(target.data(), int(target.size()), nullptr);
    BIGNUM *lo = BN_new(), *hi = BN_new(), *mid = BN_new(), *cube = BN_new();
    BN_zero(lo);
    BN_one(hi);
    BN_lshift(hi, hi, 700);
    while (BN_cmp(lo, hi) < 0) { // the largest s with s^3 <= target
        BN_add(mid, lo, hi);
        BN_add_word(mid, 1);
        BN_rshift1(mid, mid);
        BN_sqr(cube, mid, ctx);
        BN_mul(cube, cube, mid, ctx);
        if (BN_cmp(cube, t) <= 0)
            BN_copy(lo, mid);
        else
            BN_sub(hi, mid, BN_value_one());
    }
    BN_sqr(cube, lo, ctx);
    BN_mul(cube, cube, lo, ctx);
    Bytes block(256);
    BN_bn2binpad(cube, block.data(), 256);
    Bytes signature(256);
    BN_bn2binpad(lo, signature.data(), 256);
    ASSERT_EQ(Bytes(block.begin(), block.begin() + long(prefix.size())), prefix);
    for (BIGNUM* b : {t, lo, hi, mid, cube})
        BN_free(b);
    BN_CTX_free(ctx);

    CPublicKey forgedKey = HxCrypt::makeRSAPublicKey(Blob(Bytes(256, 0xff)), Blob(Bytes{3}));
    EXPECT_EQ(ToBytes(HxCrypt::publicKeyDecrypt(forgedKey, Blob(signature))),
              Bytes(block.begin() + 11, block.end()));
    EXPECT_FALSE(Verify(ToBytes(forgedKey.getEncoded()), kSha256, data, signature));
}

TEST_F(Keys, RecoveringTheDigestOfASignature) {
    const Bytes data = Pattern(99);
    uint8_t digest[32];
    SHA256(data.data(), data.size(), digest);
    CPublicKey key(Blob(rsaPublic));
    Bytes signature = ToBytes(Sign(rsaPrivate, data, kSha256));
    EXPECT_EQ(ToBytes(HxCrypt::recoverDigest(Blob(signature), key)), Bytes(digest, digest + 32));
    EXPECT_EQ(HxCrypt::recoverDigestAlgorithm(Blob(signature), key), Algorithm(kSha256));
    Failure f =
        Catch([&] { HxCrypt::recoverDigest(Blob(signature), CPublicKey(Blob(dsaPublic))); });
    EXPECT_EQ(f.code, 0x22000008u);
}

TEST_F(Keys, KeyAlgorithmLabelsAndSizes) {
    CPublicKey rsa(Blob(rsaPublic));
    EXPECT_TRUE(rsa.getKeyAlgorithmOID().is(Row::kRsaEncryption));
    EXPECT_EQ(rsa.getKeySizeInBits(), 1024u);
    EXPECT_EQ(CPublicKey(Blob(dsaPublic)).getKeySizeInBits(), 1024u);
    EXPECT_EQ(ToBytes(rsa.getEncoded()), rsaPublic);

    // Labelled with sha1WithRSAEncryption, the key still verifies but does not encrypt.
    CPublicKey labelled(rsa);
    labelled.setAlgorithmID(Algorithm("300d 06092a864886f70d010105 0500"));
    const Bytes data = Pattern(20);
    EXPECT_TRUE(Verify(ToBytes(labelled.getEncoded()), kSha1, data,
                       ToBytes(Sign(rsaPrivate, data, kSha1))));
    Failure f = Catch([&] { labelled.encrypt(Blob(Pattern(5))); });
    EXPECT_EQ(f.code, 0x21000013u);
    EXPECT_EQ(f.innermost, 0x22000005u);

    // The key identifier is openssl's subjectKeyIdentifier of a certificate for the key.
    Shell("openssl req -new -x509 -key " + Path("rsa.key") + " -keyform DER -subj /CN=k -days 1 " +
          "-outform DER -out " + Path("cert.der") + " 2>/dev/null");
    std::string ski = Shell("openssl x509 -inform DER -in " + Path("cert.der") +
                            " -noout -ext subjectKeyIdentifier | tail -1");
    EXPECT_EQ(Hex(rsa.computeKeyIdentifier(Algorithm(kSha1))), Hex(FromHex(ski)));
}

TEST_F(Keys, PrivateKeyAttributesStayInTheDERButNotInTheBackEnd) {
    // Append [0] { Attribute { 1.2.3.4, SET { OCTET STRING 'ab' } } } to the PrivateKeyInfo.
    Bytes body(rsaPrivate.begin() + 4, rsaPrivate.end());
    body = body + FromHex("a00e 300c 06032a0304 3105 0403 616263");
    Bytes withAttributes =
        FromHex("3082") + Bytes{uint8_t(body.size() >> 8), uint8_t(body.size())} + body;
    CPrivateKey key(Blob(withAttributes));
    EXPECT_EQ(ToBytes(key.getEncoded()), withAttributes);
    EXPECT_TRUE(key.getAlgorithmID().is(Row::kRsaEncryption));
    const Bytes data = Pattern(30);
    HxUtil::CDataSource source(Blob(data));
    EXPECT_TRUE(Verify(rsaPublic, kSha1, data, ToBytes(key.sign(source, Algorithm(kSha1)))));
    CPrivateKey copy(key);
    EXPECT_EQ(ToBytes(copy.getEncoded()), withAttributes);
}

// An RSA key's size is its modulus' bit length, not its bytes.
TEST_F(Keys, RSAKeySizesCountTheModulusBits) {
    for (uint32_t bits : {1023u, 1024u, 2047u}) {
        Shell("openssl genrsa -out " + Path("odd.key") + " " + std::to_string(bits) +
              " 2>/dev/null");
        Shell("openssl rsa -in " + Path("odd.key") + " -pubout -outform DER -out " +
              Path("odd.pub") + " 2>/dev/null");
        EXPECT_EQ(CPublicKey(Blob(ReadFile(dir.File("odd.pub")))).getKeySizeInBits(), bits);
    }
}

TEST_F(Keys, GeneratedKeysPassOpensslChecks) {
    const struct {
        uint32_t row, bits, expectedBits;
    } cases[] = {{Row::kRsaEncryption, 0, 1024},
                 {Row::kRsaEncryption, 512, 512},
                 {Row::kIdDsa, 512, 512},
                 {Row::kIdDsa, 0, 1024}};
    for (const auto& c : cases) {
        HxCrypt::CKeyPair pair = HxCrypt::generateKeyPair(HxCrypt::COID(c.row), c.bits);
        uint32_t size = pair.publicKey.getKeySizeInBits();
        if (c.row == Row::kRsaEncryption) {
            EXPECT_EQ(size, c.expectedBits);
        } else {
            // A DSA key's size is measured on its public value y in whole octets, and y is
            // one octet shorter than p about once in 256 keys.
            EXPECT_EQ(size % 8, 0u);
            EXPECT_LE(size, c.expectedBits);
            EXPECT_GT(size, c.expectedBits - 64);
        }
        WriteFile(dir.File("gen.key"), ToBytes(pair.privateKey.getEncoded()));
        WriteFile(dir.File("gen.pub"), ToBytes(pair.publicKey.getEncoded()));
        std::string text =
            Shell("openssl pkey -inform DER -in " + Path("gen.key") + " -check -noout -text");
        if (c.row == Row::kRsaEncryption) {
            EXPECT_NE(text.find("publicExponent: 65537"), std::string::npos);
        }
        EXPECT_EQ(ShellStatus("openssl pkey -pubin -inform DER -in " + Path("gen.pub") +
                              " -pubcheck -noout"),
                  0);
        const Bytes data = Pattern(77);
        HxUtil::CDataSource source(Blob(data));
        EXPECT_TRUE(Verify(ToBytes(pair.publicKey.getEncoded()), kSha1, data,
                           ToBytes(pair.privateKey.sign(source, Algorithm(kSha1)))));
    }
}

TEST_F(Keys, KeyGenerationRefusals) {
    const struct {
        uint32_t row, bits, cause;
    } cases[] = {
        {Row::kRsaEncryption, 256, 0x22000007}, // below what the back end makes
        {Row::kRsaEncryption, 511, 0x22000007}, {Row::kRsaEncryption, 2049, 0x22000007},
        {Row::kIdDsa, 511, 0x22000007},         {Row::kIdDsa, 2049, 0x22000007},
        {Row::kDsa, 1024, 0x22000005},          {Row::kSha1, 1024, 0x22000005},
    };
    for (const auto& c : cases) {
        Failure f = Catch([&] { HxCrypt::generateKeyPair(HxCrypt::COID(c.row), c.bits); });
        EXPECT_EQ(f.code, 0x21000017u) << c.row << " " << c.bits;
        EXPECT_EQ(f.innermost, c.cause) << c.row << " " << c.bits;
    }
}

TEST_F(Keys, PublicKeysFromComponents) {
    // The modulus and exponent of the fixture key, and its DSA p, q, g, y.
    BER::CDecoder spki(Blob(rsaPublic));
    spki.beginConstructed(BER::kUniversal, BER::kTagSequence);
    spki.readEncoded();
    BER::CBitString bits = spki.readBitString();
    BER::CDecoder inner(bits.bytes());
    inner.beginConstructed(BER::kUniversal, BER::kTagSequence);
    HxUtil::CMemBlob modulus = inner.readUnsignedIntegerBytes();
    HxUtil::CMemBlob exponent = inner.readUnsignedIntegerBytes();
    CPublicKey rebuilt = HxCrypt::makeRSAPublicKey(modulus, exponent);
    EXPECT_TRUE(rebuilt.getKeyAlgorithmOID().is(Row::kRsaEncryption));
    EXPECT_EQ(rebuilt.getKeySizeInBits(), modulus.Size() * 8);
    EXPECT_EQ(ToBytes(rebuilt.getEncoded()), rsaPublic);

    BER::CDecoder dsa(Blob(dsaPublic));
    dsa.beginConstructed(BER::kUniversal, BER::kTagSequence);
    dsa.beginConstructed(BER::kUniversal, BER::kTagSequence);
    dsa.readOID();
    dsa.beginConstructed(BER::kUniversal, BER::kTagSequence);
    HxUtil::CMemBlob p = dsa.readUnsignedIntegerBytes(), q = dsa.readUnsignedIntegerBytes(),
                     g = dsa.readUnsignedIntegerBytes();
    dsa.endConstructed(BER::kUniversal, BER::kTagSequence);
    dsa.endConstructed(BER::kUniversal, BER::kTagSequence);
    BER::CDecoder y(dsa.readBitString().bytes());
    CPublicKey dsaKey =
        HxCrypt::makeDSAPublicKey(p, q, g, y.readUnsignedIntegerBytes(), HxUtil::CMemBlob(), 0);
    EXPECT_EQ(ToBytes(dsaKey.getEncoded()), dsaPublic);
}

TEST_F(Keys, KeySizeIgnoresALeadingZeroOctet) {
    HxCrypt::CKeyPair pair = HxCrypt::generateKeyPair(HxCrypt::COID(Row::kRsaEncryption), 2048);
    CPublicKey key = pair.publicKey;
    EXPECT_EQ(key.getKeySizeInBits(), 2048u);
}

} // namespace
