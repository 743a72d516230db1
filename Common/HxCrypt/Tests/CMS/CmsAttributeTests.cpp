// The CMS attribute value codecs: the signed attributes of an openssl-made signature read
// and write back byte for byte, with the digest that sha256sum gives; time and SET rules.
#include "Asn1TestSupport.h"
#include "VectorsTests.h"

#include <HxCrypt/CMS/CMSAttributes.h>

#include <string>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::COID;
using HxUtil::CMemBlob;
using vectors::Compact;

namespace {

// Encodes a codec and gives the octets as hex text, so that a mismatch shows in a readable form.
std::string Encoded(const HxCrypt::ICodec& c) {
    return Hex(HxCrypt::EncodeToBlob(c));
}

class CmsAttributeTest : public asn1test::HostTest {};

// Walks signed.der down to the signed attributes of its one signer: (type, SET DER) pairs.
std::vector<std::pair<COID, CMemBlob>> SignedAttributes() {
    BER::CDecoder d(asn1test::FileBytes(asn1test::TestData("cms/signed.der")));
    d.beginConstructed(0, 16);
    d.readOID();
    // The explicit [0] wrapper of ContentInfo; the SEQUENCE inside it is a separate element and is
    // opened next.
    d.beginConstructed(0x80, 0);
    d.beginConstructed(0, 16); // SignedData
    d.readEncoded();           // version
    d.readEncoded();           // digestAlgorithms
    d.readEncoded();           // contentInfo
    // Both optional fields have context tags, [0] and [1], and either may be absent. The SET of
    // signers has a universal tag and ends the loop.
    while (d.currentRecord().tagClass == 0x80)
        d.readEncoded(); // certificates, crls
    d.beginConstructed(0, 17);
    d.beginConstructed(0, 16); // SignerInfo
    // These three are the version, the signer identifier and the digest algorithm.
    d.readEncoded();
    d.readEncoded();
    d.readEncoded();
    // An implicit tag: [0] replaces the SET tag, so the attributes follow at once, with no SET to
    // open.
    d.beginConstructed(0x80, 0);
    std::vector<std::pair<COID, CMemBlob>> out;
    while (d.hasMore()) {
        d.beginConstructed(0, 16);
        const COID type = d.readOID();
        // The whole SET is kept with its tag and length, which is the form the attribute
        // constructors take.
        out.emplace_back(type, d.readEncoded());
        d.endConstructed(0, 16);
    }
    return out;
}

TEST_F(CmsAttributeTest, OpensslSignedAttributesReadAndWriteBack) {
    // The expected digest comes from another program, so the test does not rest on this library's
    // own hashing.
    const std::string digest =
        asn1test::Run("printf 'Hello CMS\\n' | sha256sum | cut -d' ' -f1").at(0);
    // Counts the attributes with a codec of their own. Without the check after the loop, an empty
    // list would pass.
    int typed = 0;
    for (const auto& [type, der] : SignedAttributes()) {
        const std::string dotted = type.toDotted();
        SCOPED_TRACE(dotted);
        if (dotted == "1.2.840.113549.1.9.3") {
            const HxCrypt::CContentTypeAttr a(der);
            EXPECT_EQ(a.toDotted(), "1.2.840.113549.1.7.1");
            EXPECT_EQ(Encoded(a), Hex(der));
        } else if (dotted == "1.2.840.113549.1.9.4") {
            // With true the bytes are an encoded attribute value; with false, as in the next test,
            // they are the bare digest.
            const HxCrypt::CMessageDigestAttr a(der, true);
            EXPECT_EQ(Compact(Hex(a)), [&] {
                std::string up;
                for (char c : digest)
                    up += char(std::toupper(static_cast<unsigned char>(c)));
                return up;
            }());
            EXPECT_EQ(Encoded(a), Hex(der));
        } else if (dotted == "1.2.840.113549.1.9.5") {
            const HxCrypt::CSigningTimeAttr a(der);
            EXPECT_EQ(Encoded(a), Hex(der)); // openssl writes UTCTime
        } else {
            // Other attributes have their SET taken off and put back; continue keeps them out of
            // the count.
            const PKCS7AttrUnWrapper raw(der);
            EXPECT_EQ(Encoded(PKCS7AttrWrapper(raw.value())), Hex(der));
            continue;
        }
        ++typed;
    }
    EXPECT_EQ(typed, 3);
}

TEST_F(CmsAttributeTest, ValueSetRules) {
    // GeneralizedTime in, UTCTime out within 1950 to 2049; GeneralizedTime outside them.
    const HxCrypt::CSigningTimeAttr time(
        Bytes("31 11 18 0F 32 30 32 34 30 31 30 32 30 33 30 34 30 35 5A"));
    // The year loses its first two digits, so the string shrinks from 15 to 13 octets and the SET
    // from 11 to 0F.
    EXPECT_EQ(Encoded(time), "31 0F 17 0D 32 34 30 31 30 32 30 33 30 34 30 35 5A");
    const HxCrypt::CSigningTimeAttr late(
        Bytes("31 0F 17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A")); // 2049-12-31T23:59:59Z
    EXPECT_EQ(Encoded(late), "31 0F 17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A");
    const HxCrypt::CSigningTimeAttr y2050(
        Bytes("31 11 18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A"));
    // With two digits 2050 would read back as 1950, and 1949 below as 2049, so four digits are
    // needed.
    EXPECT_EQ(Encoded(y2050), "31 11 18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A");
    const HxCrypt::CSigningTimeAttr y1949(
        Bytes("31 11 18 0F 31 39 34 39 31 32 33 31 32 33 35 39 35 39 5A"));
    EXPECT_EQ(Encoded(y1949), "31 11 18 0F 31 39 34 39 31 32 33 31 32 33 35 39 35 39 5A");
    const CMemBlob twenty(std::string(20, 'x').data(), 20);
    // Eleven characters are four octets in hex with three spaces: a SET of 22 octets holding a
    // string of 20.
    EXPECT_EQ(Encoded(HxCrypt::CMessageDigestAttr(twenty, false)).substr(0, 11), "31 16 04 14");
    // Two values in a single-valued SET.
    EXPECT_EQ(FailureOf([] { HxCrypt::CContentTypeAttr(Bytes("31 06 06 01 2A 06 01 2B")); }).code,
              BER::kDecodeError);
    EXPECT_EQ(FailureOf([] { HxCrypt::CContentTypeAttr(Bytes("31 02 05 00")); }).code,
              BER::kDecodeError);
    // The unwrapper keeps any value whole and writes nothing.
    const PKCS7AttrUnWrapper token(Bytes("31 07 30 05 02 01 01 05 00"));
    // The SET header 31 07 is gone; the seven octets of the value stay, with their own tag.
    EXPECT_EQ(Hex(token.value()), "30 05 02 01 01 05 00");
    EXPECT_TRUE(token.encode().empty());
    EXPECT_EQ(Encoded(PKCS7AttrWrapper(Bytes("30 03 02 01 07"))), "31 05 30 03 02 01 07");
}

} // namespace
