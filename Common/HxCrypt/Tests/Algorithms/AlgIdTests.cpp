// Algorithm identifiers and their parameters, and the identifiers of openssl-made
// certificates as asn1crypto reads them.
#include "Asn1TestSupport.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/PKCS12/PasswordIterations.h>

#include <cstdio>
#include <set>
#include <sstream>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::CAlgorithmID;
using HxCrypt::COID;
using namespace HxCrypt::OIDRow;

namespace {

// Builds algorithm identifiers from parameter classes, object identifiers and raw DER, then checks
// their encodings, digest and key mappings, equality and refusals. Most comparisons go through
// Encoded, which turns a codec into spaced hex, so an expectation is the DER as one reads it.
// Refusals are caught by FailureOf, and several tests check the line carried by the failure as
// well as its code, so moving the throwing code in the library can change an expected value here.
// The last test reads fixture certificates and needs Python with the describe_cert.py script.
class AlgIdTest : public asn1test::HostTest {};

// Gives uppercase hex with one space between bytes, so a byte takes three characters. Tests rely
// on that width when they cut out parts with substr.
std::string Encoded(const HxCrypt::ICodec& c) {
    return Hex(HxCrypt::EncodeToBlob(c));
}

TEST_F(AlgIdTest, IdentifiersFromParameters) {
    // SHA-256 is written with NULL parameters while DSA leaves the parameters out. The outer
    // length shows it: 2 + 9 bytes of identifier + 2 of NULL make 0x0D, but 2 + 7 bytes alone make
    // 0x09 for DSA.
    EXPECT_EQ(Encoded(CAlgorithmID(HxCrypt::SHA256Params())),
              "30 0D 06 09 60 86 48 01 65 03 04 02 01 05 00");
    EXPECT_EQ(Encoded(CAlgorithmID(HxCrypt::DSAParams())), "30 09 06 07 2A 86 48 CE 38 04 01");
    EXPECT_EQ(Encoded(HxCrypt::SHA1AlgorithmID()), "30 09 06 05 2B 0E 03 02 1A 05 00");
    // The IV is the parameter itself, a bare OCTET STRING with no SEQUENCE around it: 2 + 8 bytes
    // of identifier and 2 + 8 bytes of IV make the 0x14 of the outer length.
    EXPECT_EQ(
        Encoded(CAlgorithmID(HxCrypt::TripleDESParams(Bytes("01 02 03 04 05 06 07 08"), true))),
        "30 14 06 08 2A 86 48 86 F7 0D 03 07 04 08 01 02 03 04 05 06 07 08");
    // Just the outer tag and length are compared; six characters are two bytes with their spaces.
    EXPECT_EQ(Encoded(CAlgorithmID(HxCrypt::QvklinePasswordParams())).substr(0, 6), "30 0D ");

    // Random IVs and salts have the right size and differ.
    const HxCrypt::AES256CBCParams a, b;
    EXPECT_EQ(a.iv().Size(), 16u);
    EXPECT_NE(Hex(a.iv()), Hex(b.iv()));
    // A default-constructed parameter object chooses its own salt and iteration count, so these
    // two values are what a caller gets without asking for any.
    const HxCrypt::PKCS12PBEParams p12;
    EXPECT_EQ(p12.salt().Size(), 20u);
    EXPECT_EQ(p12.iterations(), 1024);
}

TEST_F(AlgIdTest, DecodedParametersStayRawUntilAsked) {
    // The outer length 0x0B covers the 11 bytes of the identifier and nothing more, so the pair
    // has no second element and getValue gives null. Code that looks at the parameters has to
    // allow for that.
    CAlgorithmID sha1rsa(Bytes("30 0B 06 09 2A 86 48 86 F7 0D 01 01 05"));
    EXPECT_TRUE(sha1rsa.is(kSha1WithRSAEncryption));
    EXPECT_EQ(sha1rsa.pair().getValue(), nullptr);
    // The digest identifier gets NULL parameters although the signature identifier had none.
    EXPECT_EQ(Encoded(HxCrypt::makeDigestAlgorithmID(sha1rsa)), "30 09 06 05 2B 0E 03 02 1A 05 00");

    // The outer 0x1C is 12 bytes of identifier plus 16 of parameters. The inner SEQUENCE holds an
    // 8-byte salt and the integer 08 00, which is 2048.
    CAlgorithmID pbe(Bytes("30 1C 06 0A 2A 86 48 86 F7 0D 01 0C 01 03 30 0E 04 08 01 02 03 04 05 "
                           "06 07 08 02 02 08 00"));
    // Decoding an identifier does not interpret its parameters; they are held in a CDumbCodec
    // until a typed getter is called.
    EXPECT_NE(dynamic_cast<const HxCrypt::CDumbCodec*>(pbe.pair().getValue()), nullptr);
    HxCrypt::PBEWithSHAAnd3KeyTripleDESParams* params = pbe.getPBEWithSHAAnd3KeyTripleDESParams();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->iterations(), 2048);
    EXPECT_EQ(Hex(params->salt()), "01 02 03 04 05 06 07 08");
    // A second request returns the same object, not a fresh decode, so a pointer taken earlier
    // still refers to the parameters the identifier holds.
    EXPECT_EQ(pbe.getPBEWithSHAAnd3KeyTripleDESParams(), params);
    // The identifier names the triple-DES scheme, so asking for the parameters of another scheme
    // throws, even though the two could share the same salt-and-count layout.
    const asn1test::Failure f = FailureOf([&] { pbe.getPBEWithSHAAnd40BitRC2Params(); });
    EXPECT_EQ(f.code, 0x22000014u);
    EXPECT_EQ(f.line, 169);
    // Neither the switch from raw to typed parameters nor the refused request may alter what is
    // written: the bytes equal those first read.
    EXPECT_EQ(Encoded(pbe), "30 1C 06 0A 2A 86 48 86 F7 0D 01 0C 01 03 30 0E 04 08 01 02 03 04 05 "
                            "06 07 08 02 02 08 00");

    // Trailing elements are an error of the decoder, raised by the pair codec.
    const asn1test::Failure trailing =
        FailureOf([] { CAlgorithmID(Bytes("30 0B 06 05 2B 0E 03 02 1A 05 00 05 00")); });
    // The SEQUENCE holds an identifier and two NULLs, 7 + 2 + 2 = 0x0B bytes. The lengths agree,
    // so it is the second NULL that is refused, not a truncated encoding.
    EXPECT_EQ(trailing.code, 0x2100001du);
}

TEST_F(AlgIdTest, Mappings) {
    // A plain RSA key identifier names no digest, and the mapping answers SHA-1 for it.
    EXPECT_TRUE(HxCrypt::makeDigestAlgorithmID(CAlgorithmID(HxCrypt::RSAParams())) ==
                HxCrypt::SHA1AlgorithmID());
    // An identifier that is already a digest passes through, parameters included.
    EXPECT_TRUE(HxCrypt::makeDigestAlgorithmID(CAlgorithmID(HxCrypt::SHA256Params())) ==
                CAlgorithmID(HxCrypt::SHA256Params()));
    EXPECT_TRUE(HxCrypt::makeDigestAlgorithmID(CAlgorithmID(COID(kRsaSignatureWithripemd160)))
                    .is(kRipemd160));
    EXPECT_TRUE(HxCrypt::makeDigestAlgorithmID(CAlgorithmID(COID(kIdDsaWithSha1))).is(kSha1));
    // This row is not turned into the RSA key algorithm but comes back unchanged, unlike the
    // SHA-512 signature in the next check, which becomes the RSA key identifier with NULL
    // parameters.
    EXPECT_TRUE(HxCrypt::makeKeyAlgorithmID(CAlgorithmID(COID(kSha1WithRSASignature)))
                    .is(kSha1WithRSASignature));
    EXPECT_EQ(Encoded(HxCrypt::makeKeyAlgorithmID(CAlgorithmID(COID(kSha512WithRSAEncryption)))),
              "30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00");
    // The key algorithm itself is kept as it is, without parameters added.
    EXPECT_EQ(Encoded(HxCrypt::makeKeyAlgorithmID(CAlgorithmID(COID(kRsaEncryption)))),
              "30 0B 06 09 2A 86 48 86 F7 0D 01 01 01");
}

// SEQUENCE { OBJECT IDENTIFIER id, NULL }, spaced hex.
std::string WithNullParameters(const COID& id) {
    const std::string contents = Hex(id.getEncoded());
    // Hex of n bytes has 3n - 1 characters, since the last byte has no space after it. For the
    // SHA-1 identifier that is 14 characters, and (14 + 1) / 3 gives 5.
    const size_t n = (contents.size() + 1) / 3;
    char head[48];
    // The outer length adds two bytes for the identifier's tag and length and two for the NULL, so
    // n = 5 gives "30 09 06 05 ". Both lengths are written as one byte, which is valid DER only
    // while n + 4 stays below 128.
    std::snprintf(head, sizeof head, "30 %02zX 06 %02zX ", n + 4, n);
    return head + contents + " 05 00";
}

// Every signature row of the two digest mappings, side by side. They differ on three rows:
// id-dsa-with-sha1 has a digest only for the algorithm mapping, the RSA signatures with
// RIPEMD-128 and RIPEMD-256 only for the identifier mapping. A row a mapping does not know
// comes back as it is; the algorithm mapping gives its digests NULL parameters.
TEST_F(AlgIdTest, SignatureDigestsOfBothMappings) {
    // An expected value equal to the signature itself means that the mapping does not know the
    // row.
    struct Row {
        uint32_t signature, byIdentifier, byAlgorithm;
    };
    const Row rows[] = {
        {kMd2WithRSAEncryption, kMd2, kMd2},
        {kMd4WithRSAEncryption, kMd4, kMd4},
        {kMd5WithRSAEncryption, kMd5, kMd5},
        {kSha1WithRSAEncryption, kSha1, kSha1},
        {kSha1WithRSASignature, kSha1, kSha1},
        {kSha256WithRSAEncryption, kSha256, kSha256},
        {kSha384WithRSAEncryption, kSha384, kSha384},
        {kSha512WithRSAEncryption, kSha512, kSha512},
        {kDsaWithSHA1, kSha1, kSha1},
        {kRsaEncryption, kSha1, kSha1},
        {kRsaSignatureWithripemd160, kRipemd160, kRipemd160},
        {kIdDsaWithSha1, kIdDsaWithSha1, kSha1},
        {kRsaSignatureWithripemd128, kRipemd128, kRsaSignatureWithripemd128},
        {kRsaSignatureWithripemd256, kRipemd256, kRsaSignatureWithripemd256},
        {kIdDsa, kIdDsa, kIdDsa},
        {kSha256, kSha256, kSha256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(COID(row.signature).toDotted());
        // This mapping works on bare object identifiers, so there are no parameters to compare.
        EXPECT_TRUE(HxCrypt::signatureOIDToDigestOID(COID(row.signature)).is(row.byIdentifier));
        const CAlgorithmID signature{COID(row.signature)};
        const CAlgorithmID digest = HxCrypt::makeDigestAlgorithmID(signature);
        EXPECT_TRUE(digest.is(row.byAlgorithm));
        // The whole encoding is compared so that the parameters count too. An unknown row must not
        // gain a NULL, while a mapped one must have it: kDsaWithSHA1 gives 30 09 06 05 2B 0E 03 02
        // 1A 05 00.
        if (row.byAlgorithm == row.signature)
            EXPECT_EQ(Encoded(digest), Encoded(signature));
        else
            EXPECT_EQ(Encoded(digest), WithNullParameters(COID(row.byAlgorithm)));
    }
}

// Equality is looser than comparing encodings in one respect: absent parameters and NULL
// parameters are the same, whichever side has them. Identifiers of SHA-1 are in use in both forms,
// here 30 07 and 30 09.
TEST_F(AlgIdTest, Equality) {
    const CAlgorithmID bare(Bytes("30 07 06 05 2B 0E 03 02 1A"));
    const CAlgorithmID withNull(Bytes("30 09 06 05 2B 0E 03 02 1A 05 00"));
    EXPECT_TRUE(bare == withNull);
    EXPECT_TRUE(withNull == bare);
    EXPECT_FALSE(CAlgorithmID(HxCrypt::SHA1Params()) == CAlgorithmID(HxCrypt::MD5Params()));
    // An empty OCTET STRING is not NULL. It has no contents either, but it counts as a parameter
    // and makes the identifiers differ.
    EXPECT_FALSE(CAlgorithmID(Bytes("30 09 06 05 2B 0E 03 02 1A 04 00")) == bare);
    // Parameters compare by their encodings, whatever their classes.
    CAlgorithmID typed(Bytes("30 14 06 08 2A 86 48 86 F7 0D 03 07 04 08 01 02 03 04 05 06 07 08"));
    // One side was decoded and still has raw parameters, the other was built from a typed class;
    // the same IV must make them equal.
    EXPECT_TRUE(typed ==
                CAlgorithmID(HxCrypt::TripleDESParams(Bytes("01 02 03 04 05 06 07 08"), true)));
    EXPECT_FALSE(typed ==
                 CAlgorithmID(HxCrypt::TripleDESParams(Bytes("01 02 03 04 05 06 07 09"), true)));
}

TEST_F(AlgIdTest, RC2Parameters) {
    const HxUtil::CMemBlob iv = Bytes("01 02 03 04 05 06 07 08");
    // RC2 parameters do not store the key size directly. Sizes below 256 go through a version
    // table, 40 to 0xA0, 64 to 0x78 and 128 to 0x3A, and larger ones are written as they are, 300
    // as 01 2C. 0xA0 needs a leading zero byte because its top bit would otherwise make the
    // INTEGER negative.
    const std::pair<uint32_t, const char*> versions[] = {
        {40, "02 02 00 A0"}, {64, "02 01 78"}, {128, "02 01 3A"}, {300, "02 02 01 2C"}};
    for (const auto& [bits, integer] : versions) {
        SCOPED_TRACE(bits);
        const HxCrypt::RC2Params p(iv, bits);
        const std::string der = Encoded(p);
        // Six characters skip the tag and length of the SEQUENCE, so the comparison starts at the
        // version INTEGER.
        EXPECT_EQ(der.substr(6, std::string(integer).size()), integer);
        EXPECT_EQ(HxCrypt::RC2Params(Bytes(der)).effectiveKeyBits(), bits);
    }
    // The version table is a permutation of 0 to 255.
    std::set<uint32_t> seen;
    for (uint32_t bits = 0; bits < 256; ++bits)
        seen.insert(HxCrypt::RC2Params::versionOf(bits));
    // No two sizes may share a version number, or a size could not be recovered from an encoding.
    EXPECT_EQ(seen.size(), 256u);

    // In the RC2 version table 93 bits has the version number 0, which is refused.
    const asn1test::Failure zero =
        FailureOf([&] { HxCrypt::RC2Params(Bytes(Encoded(HxCrypt::RC2Params(iv, 93)))); });
    EXPECT_EQ(zero.code, 0x10000008u);
    EXPECT_EQ(zero.line, 79);
    // The version is a good one, 0x3A for 128 bits, so the failure comes from the IV alone: 16
    // bytes where RC2, with its 8-byte block, takes 8.
    const asn1test::Failure longIV = FailureOf([] {
        HxCrypt::RC2Params(
            Bytes("30 15 02 01 3A 04 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
    });
    EXPECT_EQ(longIV.code, 0x2200000au);
    EXPECT_EQ(longIV.line, 87);

    // A failed decode leaves the value as it was.
    HxCrypt::RC2Params target(iv, 40);
    // The input has version 0 and no IV. decode must not store anything in the object before the
    // input has been accepted.
    EXPECT_NE(FailureOf([&] { target.decode(Bytes("30 03 02 01 00")); }).code, 0u);
    EXPECT_EQ(target.effectiveKeyBits(), 40u);
}

TEST_F(AlgIdTest, PBEAndIVParameters) {
    const char* salt16 = "30 15 04 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 01 01";
    // The same bytes, a 16-byte salt and a count of 1, are refused by the PKCS #5 class, whose
    // salt has 8 bytes, and accepted by the PKCS #12 class, which takes other sizes. The salt rule
    // therefore belongs to the scheme, not to a shared decoder.
    EXPECT_EQ(FailureOf([&] { HxCrypt::PBEWithMD5AndDESParams p(Bytes(salt16)); }).code,
              0x10000008u);
    EXPECT_EQ(HxCrypt::PBEWithSHAAnd40BitRC2Params(Bytes(salt16)).salt().Size(), 16u);
    const asn1test::Failure zeroCount =
        FailureOf([] { HxCrypt::PKCS12PBEParams p(Bytes("30 05 04 00 02 01 00")); });
    EXPECT_EQ(zeroCount.code, 0x10000001u);
    EXPECT_EQ(zeroCount.line, 138);
    // FF is -1 as a DER INTEGER. It must be read as signed and refused like zero, not taken for
    // 255.
    EXPECT_EQ(FailureOf([] { HxCrypt::PKCS12PBEParams p(Bytes("30 05 04 00 02 01 FF")); }).code,
              0x10000001u);
    // The bound on iteration counts: 1,000,000 is read, anything above is malformed.
    EXPECT_EQ(HxCrypt::PKCS12PBEParams(Bytes("30 07 04 00 02 03 0F 42 40")).iterations(), 1000000);
    // The counts are 1,000,001, then 10^9, 2^31 and 2^48, then 10^9 again with an 8-byte salt. The
    // bound has to be applied before the value is narrowed: cut to 32 bits, 2^48 would become 0
    // and 2^31 would turn negative as a signed number.
    for (const char* above :
         {"30 07 04 00 02 03 0F 42 41", "30 08 04 00 02 04 3B 9A CA 00",
          "30 09 04 00 02 05 00 80 00 00 00", "30 0B 04 00 02 07 01 00 00 00 00 00 00",
          "30 10 04 08 00 00 00 00 00 00 00 00 02 04 3B 9A CA 00"}) {
        EXPECT_EQ(FailureOf([&] { HxCrypt::PKCS12PBEParams p(Bytes(above)); }).code,
                  HxCrypt::kIterationCountTooLarge)
            << above;
        // Four of the inputs have an empty salt and still must give the code of the count, so a
        // complaint about the salt may not come first.
        EXPECT_EQ(FailureOf([&] { HxCrypt::PBEWithMD5AndDESParams p(Bytes(above)); }).code,
                  HxCrypt::kIterationCountTooLarge)
            << above;
    }
    // Constructed salts are joined.
    EXPECT_EQ(Hex(HxCrypt::PKCS12PBEParams(Bytes("30 0B 24 06 04 01 AA 04 01 BB 02 01 05")).salt()),
              "AA BB");

    const HxUtil::CMemBlob iv16 = Bytes("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(Hex(HxCrypt::AES128CBCParams(iv16, true).iv()), Hex(iv16));
    // Fifteen bytes are one short of the AES block.
    const asn1test::Failure short15 = FailureOf([] {
        HxCrypt::AES128CBCParams p(Bytes("04 0F 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E"));
    });
    EXPECT_EQ(short15.code, 0x2200000au);
    EXPECT_EQ(short15.line, 134);
    HxCrypt::AES128CBCParams target(iv16, true);
    // Decoding into an existing object reports another line than the constructor did for a wrong
    // IV length, so the two paths are told apart here by line and not by code.
    EXPECT_EQ(FailureOf([&] { target.decode(Bytes("04 01 00")); }).line, 146);
    // These parameters must be NULL; an empty OCTET STRING fails on its tag.
    EXPECT_EQ(FailureOf([] { HxCrypt::SHA1Params p(Bytes("04 00")); }).code, 0x21000003u);
}

// The identifiers of the fixture certificates read and write as asn1crypto reads them.
TEST_F(AlgIdTest, CertificateIdentifiersRoundTrip) {
    for (const char* file : asn1test::kCertificates) {
        SCOPED_TRACE(file);
        const asn1test::CertParts parts =
            asn1test::ReadCertParts(asn1test::FileBytes(asn1test::TestData(file)));
        std::map<std::string, std::string> expected;
        for (const std::string& line :
             asn1test::Run("/usr/bin/python3 " + asn1test::TestData("describe_cert.py") + " " +
                           asn1test::TestData(file))) {
            // Each line of the script's output is split at white space into a kind, a name and a
            // hex string. Lines of another kind than "algorithm" are skipped.
            std::istringstream in(line);
            std::string kind, which, hex;
            in >> kind >> which >> hex;
            if (kind == "algorithm") expected[which] = hex;
        }
        // This has to stop the test before the lookups below, because expected[which] would
        // quietly add an empty string for a name the script did not print.
        ASSERT_EQ(expected.size(), 3u);
        for (const auto& [which, der] :
             {std::pair<std::string, HxUtil::CMemBlob>{"tbs", parts.tbsAlgorithm},
              {"outer", parts.outerAlgorithm},
              {"key", parts.keyAlgorithm}}) {
            SCOPED_TRACE(which);
            // The script's hex has no spaces, so they are taken out here. The comparison is
            // case-sensitive and needs uppercase digits from the script.
            std::string compact;
            for (char c : Hex(der))
                if (c != ' ') compact += c;
            EXPECT_EQ(compact, expected[which]);
            const CAlgorithmID id(der);
            EXPECT_EQ(Encoded(id), Hex(der));
            EXPECT_TRUE(id == CAlgorithmID(der));
            // The dotted text must lead back to the same object identifier.
            EXPECT_TRUE(HxCrypt::COID::fromDotted(id.getType().toDotted()) == id.getType());
        }
        // X.509 requires the algorithm inside the signed part to equal the one beside the
        // signature.
        EXPECT_TRUE(CAlgorithmID(parts.tbsAlgorithm) == CAlgorithmID(parts.outerAlgorithm));
    }
}

} // namespace
