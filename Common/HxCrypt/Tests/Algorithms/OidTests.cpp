// Object identifiers: dotted text both ways, table rows, equality and order; the table
// checked against openssl's encoding of its dotted forms.
#include "Asn1TestSupport.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Algorithms/OrvaneArc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::COID;

namespace {

// Checks object identifiers built from content bytes, from table row numbers or from nothing, and
// requires these forms to compare by their bytes. Dotted text is converted in both directions,
// including signed, oversized and malformed parts. The mapping tests go from signature identifiers
// to digest and key identifiers. The last test sends the whole table through openssl as dotted
// text and reads the DER back in row order, so the position in the sequence identifies the row.
class OidTest : public asn1test::HostTest {};

TEST_F(OidTest, ContentsToDottedText) {
    // The first number packs two arcs as 40 times the first plus the second: 2A is 42, giving 1.2,
    // and 78 is 120, giving 2.40 because the first arc stops at 2. Values are shown as signed
    // 32-bit, so 8F FF FF FF 7F is -1, and in first place -1 less 80 gives 2.-81.
    const std::pair<const char*, const char*> cases[] = {
        {"2A 86 48 86 F7 0D", "1.2.840.113549"},
        {"55 1D 13", "2.5.29.19"},
        {"00", "0.0"},
        {"78", "2.40"},
        {"", ""},
        {"2A 8F FF FF FF 7F", "1.2.-1"},
        {"2A 80 80 05", "1.2.5"}, // leading 0x80 bytes are accepted
        {"8F FF FF FF 7F", "2.-81"},
    };
    for (const auto& [hex, dotted] : cases) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(COID(Bytes(hex)).toDotted(), dotted);
    }
}

TEST_F(OidTest, MalformedContentsFailOnlyWhenRead) {
    // The first case encodes 2 to the power 32, one more than 32 bits can hold. The other two end
    // in a byte with its top bit set, which announces a further byte that is not there.
    for (const char* hex : {"90 80 80 80 00", "2A 86", "2A 86 48 86"}) {
        SCOPED_TRACE(hex);
        const COID oid(Bytes(hex)); // construction never checks
        EXPECT_EQ(Hex(oid.getEncoded()), Hex(Bytes(hex)));
        const asn1test::Failure f = FailureOf([&] { oid.toDotted(); });
        EXPECT_EQ(f.code, 0x21000003u);
        EXPECT_EQ(f.file, "COID");
        // The outer failure names COID, while the cause keeps the code of the underlying error.
        EXPECT_EQ(f.causeCode, 0x10000008u);
    }
}

TEST_F(OidTest, DottedTextToContents) {
    // For 2.999 the first number is 80 + 999 = 1079, which is 8 times 128 plus 55, hence 88 37.
    // Parsing never rejects these texts: an empty part or one starting with a letter counts as 0,
    // so "1..2" reads as 1.0.2.
    const std::pair<std::string, const char*> cases[] = {
        {"1.2.840.113549", "2A 86 48 86 F7 0D"},
        {"0", "00"},
        {"2.999", "88 37"},
        {"", "00"},
        {"1.", "28"},
        {"1..2", "28 02"},
        {"1.2.-1", "2A 8F FF FF FF 7F"},
        {" 1.2.x5", "2A 00"},
        {"1.2.99999999999", "2A 87 FF FF FF 7F"}, // saturates at the signed 32-bit bound
        {std::string("1.2\0"
                     "3",
                     5),
         "2A 03"}, // a zero byte separates like a dot
    };
    for (const auto& [text, hex] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Hex(COID::encodeDotted(text)), hex);
    }
    // The signed text form reads back to the same contents.
    const COID big(Bytes("2A 8F FF FF FF 7F"));
    EXPECT_EQ(Hex(COID::encodeDotted(big.toDotted())), "2A 8F FF FF FF 7F");
}

TEST_F(OidTest, RowsCompareByTheirBytes) {
    const COID decoded(Bytes("55 04 03"));
    EXPECT_TRUE(COID(HxCrypt::OIDRow::kCommonName) == decoded);
    EXPECT_TRUE(decoded.is(HxCrypt::OIDRow::kCommonName));
    EXPECT_EQ(Hex(decoded.getEncoded()), "55 04 03"); // after learning its row
    EXPECT_FALSE(decoded.is(HxCrypt::OIDRow::kSurname));

    // Rows that repeat the bytes of others are the same identifier.
    const COID dob(HxCrypt::OIDRow::kDateOfBirth), dobRepeat(HxCrypt::OIDRow::kDateOfBirthRepeat);
    EXPECT_TRUE(dob == dobRepeat);
    EXPECT_TRUE(dobRepeat.is(HxCrypt::OIDRow::kDateOfBirth));
    // Neither may sort before the other, or a sorted container would keep the same identifier
    // twice.
    EXPECT_FALSE(dob < dobRepeat);
    EXPECT_FALSE(dobRepeat < dob);
    const COID read(Bytes("2B 06 01 05 05 07 09 01"));
    EXPECT_TRUE(read == dob);
    EXPECT_TRUE(read == dobRepeat);
    EXPECT_TRUE(dobRepeat == read);

    // Shorter contents first, whatever the bytes.
    EXPECT_TRUE(COID(Bytes("55 1D 13")) < COID(Bytes("2A 86 48 86 F7 0D")));
    // A plain byte comparison would say the opposite, since 2A is below 55; the length of six
    // against three decides first.
    EXPECT_FALSE(COID(Bytes("2A 86 48 86 F7 0D")) < COID(Bytes("55 1D 13")));
    // With equal lengths the bytes decide, here 03 against 06.
    EXPECT_TRUE(COID(Bytes("55 04 03")) < COID(Bytes("55 04 06")));

    // No contents, no row.
    EXPECT_TRUE(COID().empty());
    EXPECT_TRUE(COID() == COID(Bytes("")));

    // Assignment and swap carry either form.
    COID a(HxCrypt::OIDRow::kData), b(Bytes("55 04 03"));
    // One side starts as a row number and the other as bytes, so the swap has to exchange the kind
    // of content too.
    a.swap(b);
    EXPECT_TRUE(b.is(HxCrypt::OIDRow::kData));
    EXPECT_EQ(Hex(a.getEncoded()), "55 04 03");
    a = b;
    EXPECT_TRUE(a == b);
}

TEST_F(OidTest, SignatureAlgorithmMappings) {
    using namespace HxCrypt::OIDRow;
    // Plain kRsaEncryption maps to SHA-1. An identifier without a mapping comes back unchanged, as
    // kSha256 and kIdDsaWithSha1 do, although the similarly named kDsaWithSHA1 is mapped.
    const std::pair<uint32_t, uint32_t> digests[] = {
        {kMd2WithRSAEncryption, kMd2},
        {kSha1WithRSASignature, kSha1},
        {kSha256WithRSAEncryption, kSha256},
        {kSha512WithRSAEncryption, kSha512},
        {kDsaWithSHA1, kSha1},
        {kRsaEncryption, kSha1},
        {kRsaSignatureWithripemd160, kRipemd160},
        {kRsaSignatureWithripemd256, kRipemd256},
        {kIdDsaWithSha1, kIdDsaWithSha1},
        {kSha256, kSha256},
    };
    for (const auto& [sig, digest] : digests) {
        SCOPED_TRACE(sig);
        EXPECT_TRUE(HxCrypt::signatureOIDToDigestOID(COID(sig)).is(digest));
    }
    // The key mapping covers a different set: kSha1WithRSASignature has a digest mapping above but
    // is returned unchanged here.
    EXPECT_TRUE(HxCrypt::signatureOIDToKeyOID(COID(kSha384WithRSAEncryption)).is(kRsaEncryption));
    EXPECT_TRUE(HxCrypt::signatureOIDToKeyOID(COID(kIdDsaWithSha1)).is(kIdDsaWithSha1));
    EXPECT_TRUE(
        HxCrypt::signatureOIDToKeyOID(COID(kSha1WithRSASignature)).is(kSha1WithRSASignature));
}

TEST_F(OidTest, KnownRowsAndThePrivateArc) {
    using namespace HxCrypt::OIDRow;
    const std::pair<uint32_t, const char*> rows[] = {
        {kData, "1.2.840.113549.1.7.1"},
        {kSha1, "1.3.14.3.2.26"},
        {kRsaEncryption, "1.2.840.113549.1.1.1"},
        {kCommonName, "2.5.4.3"},
        {kDomainComponent, "0.9.2342.19200300.100.1.25"},
        {kIdCtTSTInfo, "1.2.840.113549.1.9.16.1.4"},
        {kAnyExtendedKeyUsage, "2.5.29.37.0"},
        {kQcSSCD, "0.4.0.1862.1.4"},
    };
    for (const auto& [row, dotted] : rows)
        EXPECT_EQ(COID(row).toDotted(), dotted) << row;
    const std::string arc(HxCrypt::kOrvaneArc);
    EXPECT_EQ(COID(kPrivateArc_1_1_1).toDotted(), arc + ".1.1.1");
    EXPECT_EQ(COID(kRevocationInfoArchival).toDotted(), arc + ".1.1.8");
    EXPECT_EQ(COID(kArchiveRevInfoExtension).toDotted(), arc + ".1.1.9.2");
    // Ties the arc's text to its separately stored octets, so a change to one must be made to the
    // other.
    EXPECT_EQ(Hex(COID::encodeDotted(arc)),
              Hex(HxUtil::CConstMem(HxCrypt::kOrvaneArcOctets, sizeof HxCrypt::kOrvaneArcOctets)));
}

// openssl encodes the dotted text of every row to the row's own bytes.
TEST_F(OidTest, EveryRowAgreesWithOpenssl) {
    // mkdtemp replaces the X characters in place, so this must be a writable array rather than a
    // pointer to a literal.
    char dir[] = "/tmp/oidtableXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string conf = std::string(dir) + "/oids.cnf", der = std::string(dir) + "/oids.der";
    {
        // The enclosing block closes the stream, so the file is completely written before openssl
        // reads it.
        std::ofstream out(conf);
        // openssl encodes the entries of the named section in the order they are listed, which
        // lets the reading loop count rows instead of matching names.
        out << "asn1=SEQUENCE:rows\n[rows]\n";
        for (uint32_t row = 0; row < HxCrypt::kOIDTableRows; ++row)
            out << "r" << row << "=OID:" << COID(row).toDotted() << "\n";
    }
    const std::string cmd = "openssl asn1parse -genconf " + conf + " -out " + der + " -noout";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const HxUtil::CMemBlob bytes = asn1test::FileBytes(der);
    BER::CDecoder d(bytes);
    // The rows sit inside one outer SEQUENCE, which must be opened before the first identifier is
    // read.
    d.beginConstructed(0, 16);
    for (uint32_t row = 0; row < HxCrypt::kOIDTableRows; ++row) {
        const COID fromOpenssl = d.readOID();
        EXPECT_EQ(Hex(fromOpenssl.getEncoded()), Hex(HxCrypt::OIDTableRow(row))) << "row " << row;
    }
    d.endConstructed(0, 16);
    // The files go first because rmdir removes only an empty directory.
    std::remove(conf.c_str());
    std::remove(der.c_str());
    rmdir(dir);
}

} // namespace
