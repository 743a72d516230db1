// PKCS#12 structures and bags: the DER they write, the forms they read, typed access, the
// order of safe contents and authenticated safe, and the PFX codec's refusals.
#include "CryptoTestSupport.h"
#include "Pkcs12TestSupport.h"

#include <HxCrypt/PKCS12/LinearizedPFX.h>
#include <HxCrypt/PKCS12/PKCS12MacKey.h>
#include <HxCrypt/PKCS12/PKCS12KDF.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>

#include <openssl/evp.h>

// From <openssl/pkcs12.h>, whose typedef PKCS12 clashes with the structure namespace.
extern "C" int PKCS12_key_gen_uni(unsigned char* pass, int passlen, unsigned char* salt,
                                  int saltlen, int id, int iter, int n, unsigned char* out,
                                  const EVP_MD* md_type);

using namespace cryptotest;
using namespace pkcs12test;
using namespace HxCrypt;

namespace {

// The two Der overloads turn a codec or a bare encoder into plain bytes, so the tests can compare
// encodings as hex strings and a mismatch prints readably.
Bytes Der(const ICodec& value) {
    return ToBytes(EncodeToBlob(value));
}
Bytes Der(const BER::CEncoderRef& ref) {
    return ToBytes(BER::encodeToBlob(ref));
}

class Pkcs12Bags : public CryptoTest {};

// The substring starts at hex digit 8, which skips a four-byte SEQUENCE header (30 82 and two
// length bytes), so ca.der must be at least 256 bytes long or so. The 26 digits are 13 bytes: 06
// 0a, the ten OID bytes and the a0 tag.
TEST_F(Pkcs12Bags, CertBagWritesTheFixedFormAndRefusesOtherCertificateTypes) {
    const Bytes cert = ReadFile(P12Fixture("ca.der"));
    const Bytes der = Der(PFXCertBag::fromCertificate(Blob(cert)));
    const std::string hex = Hex(der);
    // 30 len 06 0A <x509Certificate> A0 len 04 len <certificate>
    EXPECT_EQ(hex.substr(8, 26), "060a2a864886f70d01091601a0");
    EXPECT_EQ(Hex(PFXCertBag(Blob(der)).getCertificate()), Hex(cert));

    // A certificate value in segments reads joined.
    const Bytes segmented = FromHex("3080060a2a864886f70d01091601a08024800402aabb0401cc00000000"
                                    "0000");
    // The input uses indefinite lengths throughout. Its three 0000 markers close the constructed
    // OCTET STRING, the [0] tag and the outer SEQUENCE, in that order; the segments aabb and cc
    // must come back as one value.
    EXPECT_EQ(Hex(PFXCertBag(Blob(segmented)).getCertificate()), "aabbcc");

    // Only the last OID byte differs from the accepted 01. Type 02 is recognised but not
    // supported, while 07 is not known at all, and the two must stay distinguishable through the
    // innermost cause.
    for (auto [last, cause] : {std::pair{0x02, PKCS12::kUnsupportedCertType},
                               std::pair{0x07, PKCS12::kUnknownCertType}}) {
        // Length 0x11 is 17 bytes: 2 + 10 for the OID, then a0 03 04 01 00, an OCTET STRING
        // holding one zero byte.
        Bytes other =
            FromHex("3011060a2a864886f70d010916") + Bytes{uint8_t(last)} + FromHex("a003040100");
        const Failure f = Catch([&] { PFXCertBag bag{Blob(other)}; });
        EXPECT_EQ(f.code, PKCS12::kDecodeError);
        EXPECT_EQ(f.innermost, cause);
    }
}

TEST_F(Pkcs12Bags, SecretBagWritesTheExplicitTagAndReadsBothForms) {
    const COID type(kPasswordTimeoutRow);
    const Bytes der = Der(PFXSecretBag(type, CQvklinePasswordTimeout(300)));
    const std::string oid = Hex(type.getEncoded());
    // The hex string oid has two digits a byte, hence the halving. The body is 2 bytes of OID
    // header, the OID, and 6 bytes for a0 04 02 02 01 2c, where 012c is 300. The single length
    // byte holds only while the body stays under 128 bytes.
    EXPECT_EQ(Hex(der), "30" + Hex(Bytes{uint8_t(2 + oid.size() / 2 + 6)}) + "06" +
                            Hex(Bytes{uint8_t(oid.size() / 2)}) + oid + "a00402020" + "12c");
    // The form without [0], as older files of this system hold it.
    const Bytes bare = FromHex("30" + Hex(Bytes{uint8_t(2 + oid.size() / 2 + 4)}) + "06" +
                               Hex(Bytes{uint8_t(oid.size() / 2)}) + oid + "0202012c");
    // Both forms must give the same type and value. Without the [0] wrapper the value takes 4
    // bytes instead of 6, which is the only difference in the lengths above.
    for (const Bytes& form : {der, bare}) {
        PFXSecretBag bag{Blob(form)};
        EXPECT_TRUE(bag.getType() == type);
        EXPECT_EQ(getTypedValue<CQvklinePasswordTimeout>(bag, kPasswordTimeoutRow)->getValue(),
                  300u);
        EXPECT_EQ(Hex(Der(bag)), Hex(der)); // always written in the standard form
    }
}

TEST_F(Pkcs12Bags, PasswordTimeoutIsUnsignedAndReadsWideOrNegativeNumbersAsZero) {
    // The leading 00 byte decides the sign: 02 05 00 80 00 00 00 is 0x80000000, but 02 04 80 00 00
    // 00 is negative and reads as 0, as does ff, which is -1.
    for (auto [hex, value] :
         {std::pair{"0202012c", 300u}, std::pair{"020500ffffffff", 0xFFFFFFFFu},
          std::pair{"02050080000000", 0x80000000u}, std::pair{"0205010000000000", 0u},
          std::pair{"020100", 0u}, std::pair{"0201ff", 0u}, std::pair{"020480000000", 0u}}) {
        EXPECT_EQ(CQvklinePasswordTimeout(Blob(FromHex(hex))).getValue(), value) << hex;
    }
    // Values above 0x7FFFFFFF are written as positive INTEGERs and read back unchanged.
    for (uint32_t value : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        const Bytes der = Der(CQvklinePasswordTimeout(value));
        // Byte 2 is the first content byte after tag and length. Its top bit must be clear, or the
        // INTEGER would be negative and read back as 0; 0x80000000 therefore needs a 00 byte in
        // front.
        EXPECT_EQ(der[2] & 0x80, 0) << Hex(der);
        EXPECT_EQ(CQvklinePasswordTimeout(Blob(der)).getValue(), value);
    }
}

TEST_F(Pkcs12Bags, SafeContentsReversesOnReadingAndKeepsUnknownBagsVerbatim) {
    // Three bags of an uninterpreted type (safeContentsBag) whose values are INTEGER 1, 2, 3.
    auto bag = [](uint8_t n) {
        // Each bag is 20 bytes: a header, 13 bytes of OID element and 5 bytes of a0 03 02 01 n.
        // Three make 60, so a one-byte length is enough for the SEQUENCE around them.
        return FromHex("3012060b2a864886f70d010c0a0106a0030201") + Bytes{n};
    };
    Bytes body = bag(1) + bag(2) + bag(3);
    const Bytes der = Bytes{0x30, uint8_t(body.size())} + body;
    PFXSafeContents contents{Blob(der)};
    ASSERT_EQ(contents.size(), 3u);
    std::vector<std::string> order;
    for (const PFXSafeBag& b : contents)
        order.push_back(Hex(Der(b)));
    EXPECT_EQ(order, (std::vector<std::string>{Hex(bag(3)), Hex(bag(2)), Hex(bag(1))}));
    body = bag(3) + bag(2) + bag(1);
    // Encoding follows the in-memory order, which is the reverse of what was read. Decoding and
    // encoding once therefore turns 1, 2, 3 into 3, 2, 1 in the file.
    EXPECT_EQ(Hex(Der(contents)), Hex(Bytes{0x30, uint8_t(body.size())} + body));
}

TEST_F(Pkcs12Bags, TypedAccessAndLocalKeyId) {
    const Bytes cert = ReadFile(P12Fixture("ca.der"));
    PFXSafeBag bag(PFXCertBag::fromCertificate(Blob(cert)));
    // Asking for a type other than the one the bag holds throws instead of returning null.
    EXPECT_EQ(Catch([&] { bag.valueAs<PFXKeyBag>(OIDRow::kKeyBag); }).code, kTypeMismatch);
    // Both calls must return the same pointer, so callers work on the object held by the bag and
    // not on a fresh copy for each call.
    EXPECT_EQ(bag.valueAs<PFXCertBag>(OIDRow::kCertBag), bag.valueAs<PFXCertBag>(OIDRow::kCertBag));

    // Without attributes: SEQUENCE { OID, [0] } only; with a localKeyId the SET comes third.
    const size_t plainSize = Der(bag).size();
    const Bytes id(20, 0x5a);
    setLocalKeyID(bag, Blob(id));
    EXPECT_EQ(Hex(Der(CLocalKeyIDAttr(Blob(id), false))), "31160414" + Hex(id));
    const Bytes withId = Der(bag);
    // The attribute adds 39 bytes: the outer SET header (2), the attribute SEQUENCE header (2),
    // the localKeyId OID (11), the value SET header (2) and the OCTET STRING with its 20-byte id
    // (22). The sum holds because the enclosing lengths keep their width.
    EXPECT_EQ(withId.size(), plainSize + 2 + 2 + 11 + 2 + 22);
    PFXSafeBag read{Blob(withId)};
    ASSERT_NE(findLocalKeyID(read), nullptr);
    EXPECT_EQ(Hex(findLocalKeyID(read)->getKeyID()), Hex(id));
}

TEST_F(Pkcs12Bags, ShroudedKeyChangesItsPasswordOrStaysAsItWas) {
    const CPrivateKey key(Blob(ReadFile(P12Fixture("k.p8.der"))));
    PFXShroudedKeyBag bag(key, Password("one"), CAlgorithmID(PBEWithSHAAnd3KeyTripleDESParams()));
    const Bytes before = Der(bag);
    // Catch gives code 0 when nothing is thrown, so this asks for a failure without fixing which
    // one: a wrong password can show up in different ways during decryption. The bag must then
    // encode to the same bytes as before.
    EXPECT_NE(Catch([&] { bag.changePassword(Password("wrong"), Password("two")); }).code, 0u);
    EXPECT_EQ(Hex(Der(bag)), Hex(before));
    bag.changePassword(Password("one"), Password("two"));
    EXPECT_EQ(Hex(bag.decryptKey(Password("two")).getEncoded()), Hex(key.getEncoded()));
    EXPECT_NE(Catch([&] { bag.decryptKey(Password("one")); }).code, 0u);
}

// --- the PFX ---

// A PFX of the given version and authSafe content type around an empty AuthenticatedSafe; the
// MacData without its iterations element unless a count (INTEGER contents) is given.
Bytes Pfx(long version, const COID& authSafeType, bool withMac,
          const CAlgorithmID& macDigest = SHA1AlgorithmID(), const Bytes& iterations = {}) {
    // The content is 30 00, an empty SEQUENCE. An empty encoder reference in a flat sequence adds
    // no element, which is how the iterations and the whole MacData are left out below.
    BER::CEncoderRef authSafe = BER::newFlatSequence(
        {BER::newOIDEncoder(authSafeType),
         BER::newExplicitTagger(BER::newOctetStringEncoder(Blob(FromHex("3000"))), 0)});
    // The count is given as raw INTEGER contents so that a test can write values wider than 32
    // bits. The caller must keep the top bit clear for a positive number.
    BER::CEncoderRef count =
        iterations.empty()
            ? BER::CEncoderRef()
            : BER::newEncodedEncoder(Blob(Bytes{0x02, uint8_t(iterations.size())} + iterations));
    // The MAC value is 20 zero bytes over a salt of eight 01 bytes. It is only a placeholder, so a
    // well-formed file from this helper gets as far as the MAC check and fails there.
    BER::CEncoderRef mac = BER::newFlatSequence(
        {BER::newFlatSequence({macDigest.encode(), BER::newOctetStringEncoder(Blob(Bytes(20, 0)))}),
         BER::newOctetStringEncoder(Blob(Bytes(8, 1))), count});
    return Der(BER::newFlatSequence(
        {BER::newIntegerEncoder(version), authSafe, withMac ? mac : BER::CEncoderRef()}));
}

TEST_F(Pkcs12Bags, PfxDecoderRefusals) {
    struct Case {
        Bytes der;
        uint32_t innermost;
    };
    // In order: a version other than 3, a signed authSafe, and no MacData. Each is reported as the
    // same outer decode error, and only the innermost code tells them apart.
    const Case cases[] = {
        {Pfx(2, COID(OIDRow::kData), true), ASN1::kVersionError},
        {Pfx(3, COID(OIDRow::kSignedData), true), 0x10000001u},
        {Pfx(3, COID(OIDRow::kData), false), BER::kDecodeError},
    };
    for (const Case& c : cases) {
        const Failure f = Catch([&] { PFXImpl(Blob(c.der), Password("x")); });
        EXPECT_EQ(f.code, PKCS12::kDecodeError) << Hex(c.der);
        EXPECT_EQ(f.innermost, c.innermost) << Hex(c.der);
    }
    // Well formed, no iterations element (count 1), a MAC that does not match.
    EXPECT_EQ(Catch([&] { PFXImpl(Blob(Pfx(3, COID(OIDRow::kData), true)), Password("x")); }).code,
              kPFXMacMismatch);
    // A MAC under a digest the code does not offer is refused as such, not as a wrong password.
    const Bytes md5 = Pfx(3, COID(OIDRow::kData), true, CAlgorithmID(COID(OIDRow::kMd5)));
    EXPECT_EQ(Catch([&] { PFXImpl(Blob(md5), Password("x")); }).code, kPFXMacDigestUnsupported);

    // The MAC count: 1,000,000 is read (the MD5 MAC then stops before any derivation); a count
    // above it, or one beyond 32 bits, is malformed.
    const CAlgorithmID md5Id(COID(OIDRow::kMd5));
    const Bytes bound = Pfx(3, COID(OIDRow::kData), true, md5Id, FromHex("0f4240"));
    EXPECT_EQ(Catch([&] { PFXImpl(Blob(bound), Password("x")); }).code, kPFXMacDigestUnsupported);
    // These are 1,000,001, then 10^9, 2^31 - 1 and 2^32. The last would become 0 if cut to 32
    // bits. Since the digest here is MD5, the expected codes also show that the count is checked
    // before the digest.
    for (const char* count : {"0f4241", "3b9aca00", "7fffffff", "0100000000"}) {
        const Bytes above = Pfx(3, COID(OIDRow::kData), true, md5Id, FromHex(count));
        const Failure f = Catch([&] { PFXImpl(Blob(above), Password("x")); });
        EXPECT_EQ(f.code, PKCS12::kDecodeError) << count;
        EXPECT_EQ(f.innermost, kIterationCountTooLarge) << count;
    }
}

TEST_F(Pkcs12Bags, NewPfxWritesItsCountAndAValidMacOverAnEmptySafe) {
    PFXImpl pfx(Password("pw"), Blob(Bytes(20, 7)), 1);
    const Bytes der = ToBytes(pfx.encodeToBlob());
    // The iterations element comes last in the file, so the final three bytes are INTEGER 1. It is
    // written out even though 1 is the default value.
    EXPECT_EQ(Hex(der).substr(Hex(der).size() - 6), "020101");
    EXPECT_NE(Hex(der).find("a0040402"
                            "3000"),
              std::string::npos);
    EXPECT_NO_THROW(PFXImpl(Blob(der), Password("pw")));
    EXPECT_EQ(Catch([&] { PFXImpl(Blob(der), Password("pX")); }).code, kPFXMacMismatch);

    // The same PFX with its AuthenticatedSafe in two segments: the MAC runs over the join.
    BER::CDecoder d(Blob(der));
    // Steps into the outer SEQUENCE and skips the version and the authSafe; what follows is the
    // MacData, taken over unchanged with its MAC, salt and count.
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    d.readEncoded();
    d.readEncoded();
    const HxUtil::CMemBlob macData = d.readEncoded();
    // The segments 04 01 30 and 04 01 00 join to 30 00, the same content the original MAC covers.
    // A MAC computed over the segment headers as well would not match.
    const Bytes segmented = Der(BER::newFlatSequence(
        {BER::newIntegerEncoder(3),
         BER::newFlatSequence(
             {BER::newOIDEncoder(COID(OIDRow::kData)),
              BER::newExplicitTagger(BER::newUniversalEncoder(BER::kUniversal, BER::kConstructed, 4,
                                                              Blob(FromHex("040130040100"))),
                                     0)}),
         BER::newEncodedEncoder(macData)}));
    EXPECT_NE(Hex(segmented).find("2406040130040100"), std::string::npos);
    EXPECT_NO_THROW(PFXImpl(Blob(segmented), Password("pw")));
}

TEST_F(Pkcs12Bags, AuthenticatedSafeOrderAndSafeContentsPlacement) {
    LinearizedPFX file(Password("pw"));
    EXPECT_TRUE(file.begin() == file.end());
    const Bytes cert = ReadFile(P12Fixture("ca.der"));
    PFXSafeBag a(PFXCertBag::fromCertificate(Blob(cert)));
    PFXSafeBag b(PFXSecretBag(COID(kPasswordTimeoutRow), CQvklinePasswordTimeout(5)));
    file.addToPlainSafeContents(a);
    auto second = file.addToPlainSafeContents(b);
    // Both plain bags share one ContentInfo, while each encrypted addition below makes its own,
    // giving 1 + 2 = 3.
    EXPECT_EQ(file.pfx().contents().size(), 1u);
    EXPECT_TRUE(file.begin() == second); // the newest bag first
    file.addToEncryptedSafeContents(a, CAlgorithmID(PBEWithSHAAnd40BitRC2Params()));
    file.addToEncryptedSafeContents(a, CAlgorithmID(PBEWithSHAAnd40BitRC2Params()));
    EXPECT_EQ(file.pfx().contents().size(), 3u); // fresh salts never match

    // Read back, the ContentInfos come in reverse file order; writing keeps that order.
    const Bytes der = ToBytes(file.encode());
    LinearizedPFX read(Blob(der), Password("pw"));
    std::vector<uint32_t> order, reread;
    // Marks a data ContentInfo as 1 and any other as 6. In memory the list is 6, 6, 1, newest
    // first; reversed it is 1, 6, 6, which is what the file read back must show.
    for (const CMSContentInfo& info : file.pfx().contents())
        order.push_back(info.getContentType().is(OIDRow::kData) ? 1 : 6);
    for (const CMSContentInfo& info : read.pfx().contents())
        reread.push_back(info.getContentType().is(OIDRow::kData) ? 1 : 6);
    std::reverse(order.begin(), order.end());
    EXPECT_EQ(order, reread);
    size_t bags = 0;
    for (auto it = read.begin(), last = read.end(); !(it == last); ++it)
        ++bags;
    EXPECT_EQ(bags, 4u);

    // Erasing the only bag of a safe contents removes its ContentInfo: the plain safe contents
    // (two bags) comes first, then the two encrypted ones.
    auto third = read.begin();
    // Two steps pass both plain bags and cross into the first encrypted safe contents, whose
    // single certificate bag is then erased.
    ++ ++third;
    ASSERT_TRUE(third->is(OIDRow::kCertBag));
    read.erase(third);
    EXPECT_EQ(read.pfx().contents().size(), 2u);
}

TEST_F(Pkcs12Bags, UndecryptableContentsBlockAPasswordChange) {
    // MAC under "new", encrypted safe contents still under "old".
    LinearizedPFX file(Password("old"));
    file.addToEncryptedSafeContents(
        PFXSafeBag(PFXCertBag::fromCertificate(Blob(ReadFile(P12Fixture("ca.der"))))),
        CAlgorithmID(PBEWithSHAAnd40BitRC2Params()));
    PFXImpl raw(file.encode(), Password("old"));
    // On this level a new password affects the MAC only; the encrypted contents are carried along
    // as they are. That is what makes the mixed file possible.
    raw.setPassword(Password("new"));
    const HxUtil::CMemBlob mixed = raw.encodeToBlob();

    // Opening succeeds because the MAC matches. The contents that could not be decrypted are
    // reported later, when bags are visited or the password is changed.
    LinearizedPFX read(mixed, Password("new"));
    EXPECT_EQ(Catch([&] { read.begin(); }).code, kNotDecrypted);
    EXPECT_EQ(Catch([&] { read.changePassword(Password("third")); }).code, kNotDecrypted);
    // Encoding must still work and keep the undecrypted contents, so a file can be opened and
    // saved without losing them.
    EXPECT_NO_THROW(LinearizedPFX(read.encode(), Password("new")));
}

TEST_F(Pkcs12Bags, KeyDerivationFollowsTheMacDigest) {
    // PKCS12_key_gen_uni takes the password already encoded, so both sides get the same bytes from
    // Password. This compares the derivation alone, with a non-ASCII letter in the input.
    const Bytes salt = Pattern(8, 3), password = ToBytes(Password("p\u00e4ss").getData());
    struct Case {
        uint32_t row;
        const EVP_MD* md;
    };
    for (const Case& c : {Case{OIDRow::kSha1, EVP_sha1()}, Case{OIDRow::kSha256, EVP_sha256()},
                          Case{OIDRow::kSha512, EVP_sha512()}}) {
        // The lengths cover one output block and several: 20 is exactly one SHA-1 block, 32 one
        // SHA-256 block, and 70 needs more than one block even for SHA-512, whose output is 64
        // bytes.
        for (uint32_t n : {20u, 32u, 70u}) {
            Bytes expected(n);
            ASSERT_EQ(PKCS12_key_gen_uni(const_cast<uint8_t*>(password.data()),
                                         int(password.size()), const_cast<uint8_t*>(salt.data()),
                                         int(salt.size()), 3, 300, int(n), expected.data(), c.md),
                      1);
            // The argument order differs from OpenSSL's: here the iterations and length come
            // before the purpose id, which is last. Id 3 is the one for MAC keys.
            const HxUtil::CMemBlob ours = pkcs12DeriveKeyWith(CAlgorithmID(COID(c.row)), Blob(salt),
                                                              Blob(password), 300, n, 3);
            EXPECT_EQ(Hex(ours), Hex(expected)) << c.row << " " << n;
        }
    }
    // The variant without a digest argument must equal the SHA-1 one. Forty bytes take two SHA-1
    // blocks, so the step between blocks is compared too.
    EXPECT_EQ(Hex(pkcs12DeriveKeyWith(SHA1AlgorithmID(), Blob(salt), Blob(password), 5, 40, 1)),
              Hex(pkcs12DeriveKey(Blob(salt), Blob(password), 5, 40, 1)));
}

TEST_F(Pkcs12Bags, EnvelopedContentsAreKeptButNotVisitedAndSignedOnesRefused) {
    const CDumbCodec content(Blob(FromHex("3003020100")));
    PFXImpl enveloped(Password("pw"), Blob(Bytes(20, 3)), 1024);
    enveloped.insertFront(CMSContentInfo(OIDRow::kEnvelopedData, content));
    LinearizedPFX read(enveloped.encodeToBlob(), Password("pw"));
    EXPECT_EQ(read.pfx().contents().size(), 1u);
    // The enveloped ContentInfo counts as an entry of the authenticated safe but yields no bags,
    // so iteration must step over it and end at once.
    EXPECT_TRUE(read.begin() == read.end());

    PFXImpl signedData(Password("pw"), Blob(Bytes(20, 3)), 1024);
    signedData.insertFront(CMSContentInfo(OIDRow::kSignedData, content));
    // Inserting signed data is accepted; the decode error comes from reading the encoded file. The
    // innermost code is the one a signed authSafe gives in PfxDecoderRefusals.
    const Failure f = Catch([&] { PFXImpl(signedData.encodeToBlob(), Password("pw")); });
    EXPECT_EQ(f.code, PKCS12::kDecodeError);
    EXPECT_EQ(f.innermost, 0x10000001u);
}

} // namespace
