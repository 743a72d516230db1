// The policy, name-constraint, access and distribution-point extension codecs: an openssl-made
// certificate with all of them reads as asn1crypto reads it and writes back byte for byte;
// the optional fields, string choices and failures of each codec.
#include "Asn1TestSupport.h"
#include "VectorsTests.h"

#include <HxCrypt/Extensions/AIA.h>
#include <HxCrypt/Extensions/CRLDP.h>
#include <HxCrypt/Extensions/NameConstraints.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxCrypt/Extensions/QCStatements.h>
#include <HxCrypt/CMS/TypeValue.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::CGeneralName;
using HxCrypt::COID;
using HxUtil::CMemBlob;
using vectors::Compact;
using vectors::Utf8;

namespace {

std::string Encoded(const HxCrypt::ICodec& c) {
    return Hex(HxCrypt::EncodeToBlob(c));
}

// A general name as the asn1crypto description prints it.
std::string NameFact(const CGeneralName& g) {
    // The words in front of each value must match the output of describe_ext.py exactly, since the
    // facts are compared as text. A name type without a case here gives "other", which hides its
    // value.
    switch (g.type()) {
    case CGeneralName::kRFC822Name:
        return "rfc822_name " + Utf8(g.getRFC822Name());
    case CGeneralName::kDNSName:
        return "dns_name " + Utf8(g.getDNSName());
    case CGeneralName::kURI:
        return "uniform_resource_identifier " + Utf8(g.getURI());
    case CGeneralName::kDirectoryName:
        // A directory name is compared by the hex of its encoding, which avoids any difference in
        // how two libraries print a name.
        return "dir " + Compact(Hex(g.value()));
    case CGeneralName::kIPAddress: {
        // The address and its mask come back as two separate texts and are joined with a space.
        const auto [address, mask] = g.getIPAddress();
        return "ip " + Utf8(address) + " " + Utf8(mask);
    }
    default:
        return "other";
    }
}

// Indexed by the bit number of the reason flags. Bit 0 has no name to report, so its slot is empty
// and the loop that reads this table starts at 1.
const char* const kReasons[] = {"",
                                "key_compromise",
                                "ca_compromise",
                                "affiliation_changed",
                                "superseded",
                                "cessation_of_operation",
                                "certificate_hold",
                                "privilege_withdrawn",
                                "aa_compromise"};

std::string Fixture() {
    return asn1test::TestData("cms/rich_ext.der");
}

class ExtPolicyAccessTest : public asn1test::HostTest {};

// Each extension value decoded by its class, its facts listed and its DER written back.
TEST_F(ExtPolicyAccessTest, RichCertificateReadsAsAsn1cryptoAndWritesBackByteForByte) {
    vectors::Cert cert;
    BER::CDecoder reader(asn1test::FileBytes(Fixture()));
    static_cast<X509::ICertificate&>(cert).decode(reader);
    std::vector<std::string> facts;
    // Counts the extensions that reach a branch below; unknown ones are skipped and do not count.
    int seen = 0;
    for (const vectors::Extension* e :
         static_cast<const HxUtil::CPtrList<vectors::Extension>&>(cert.extensions)) {
        const CMemBlob& der = e->value;
        const COID& id = e->id;
        std::string again;
        if (id.is(HxCrypt::OIDRow::kCertificatePolicies)) {
            HxCrypt::CCertificatePolicies policies(der);
            again = Encoded(policies); // before the qualifiers are read as typed values
            for (HxCrypt::CTVPair* p : policies) {
                facts.push_back("policy " + p->getType().toDotted());
                // A policy without qualifiers has no value, so it adds just its "policy" fact.
                if (!p->getValue()) continue;
                // The pair holds its value as a codec, so it is encoded again and decoded as a
                // list of qualifiers. A mistake in writing the value would show here as well.
                HxCrypt::CPolicyQualifiers qualifiers(HxCrypt::EncodeToBlob(*p->getValue()));
                for (HxCrypt::CTVPair* q : qualifiers) {
                    // Every qualifier that is not a CPS URI is taken for a user notice.
                    // getTypedValue checks the identifier, so a third kind would raise a type
                    // mismatch rather than be misread.
                    if (q->getType().is(HxCrypt::OIDRow::kIdQtCps))
                        facts.push_back("cps " +
                                        Utf8(HxCrypt::getTypedValue<HxCrypt::CCPSQualifier>(
                                                 *q, HxCrypt::OIDRow::kIdQtCps)
                                                 ->getURI()));
                    else
                        facts.push_back("notice " +
                                        Utf8(HxCrypt::getTypedValue<HxCrypt::CUserNoticeQualifier>(
                                                 *q, HxCrypt::OIDRow::kIdQtUnotice)
                                                 ->getText()));
                }
            }
        } else if (id.is(HxCrypt::OIDRow::kPolicyMappings)) {
            HxCrypt::CPolicyMappings mappings(der);
            again = Encoded(mappings);
            for (const HxCrypt::CPolicyMapping* m : mappings)
                facts.push_back("mapping " + m->issuerDomainPolicy().toDotted() + " " +
                                m->subjectDomainPolicy().toDotted());
        } else if (id.is(HxCrypt::OIDRow::kPolicyConstraints)) {
            HxCrypt::CPolicyConstraints c(der);
            again = Encoded(c);
            // A field missing from the encoding prints as -1, so it stays distinct from a
            // constraint of 0.
            facts.push_back("constraints " + std::to_string(c.requireExplicitPolicy()) + " " +
                            std::to_string(c.inhibitPolicyMapping()));
        } else if (id.is(HxCrypt::OIDRow::kInhibitAnyPolicy)) {
            HxCrypt::CInhibitAnyPolicy inhibit(der);
            again = Encoded(inhibit);
            facts.push_back("inhibit " + std::to_string(inhibit.skipCerts()));
        } else if (id.is(HxCrypt::OIDRow::kNameConstraints)) {
            HxCrypt::CNameConstraints nc(der);
            again = Encoded(nc);
            for (const CGeneralName* g : nc.permitted())
                facts.push_back("permitted " + NameFact(*g));
            // The excluded names are walked with the iterator pair, while the permitted ones use
            // the list, so both ways of access are tested. The iterators arrive as pointers, and
            // the unique_ptrs free them; the end is found with Equals, not by comparing pointers.
            std::unique_ptr<HxCrypt::CNameConstraints::Iterator> it(nc.excludedBegin()),
                end(nc.excludedEnd());
            for (; !it->Equals(end.get()); it->Next())
                facts.push_back("excluded " + NameFact(it->Get()));
        } else if (id.is(HxCrypt::OIDRow::kIdPeAuthorityInfoAccess)) {
            HxCrypt::CAuthorityInfoAccess aia(der);
            again = Encoded(aia);
            // The access location is encoded and read again as a general name, because the pair
            // itself does not expose the URI.
            for (HxCrypt::CTVPair* a : aia)
                facts.push_back("access " + a->getType().toDotted() + " " +
                                Utf8(CGeneralName(HxCrypt::EncodeToBlob(*a->getValue())).getURI()));
            // The caIssuers entry comes first; the OCSP location is the second.
            EXPECT_EQ(Utf8(*aia.ocspURI()), "http://ocsp.example.com/");
        } else if (id.is(HxCrypt::OIDRow::kCRLDistributionPoints)) {
            HxCrypt::CrlDPExtension points(der);
            again = Encoded(points);
            for (const HxCrypt::CrlDP* dp : points) {
                // A distribution point may lack a name, in which case the pointer is null and must
                // not be followed.
                if (dp->distributionPoint())
                    for (const CGeneralName* g : dp->distributionPoint()->fullName())
                        facts.push_back("dp " + NameFact(*g));
                if (const HxCrypt::CRLReasonFlags* r = dp->reasons()) {
                    std::vector<std::string> names;
                    for (uint32_t bit = 1; bit <= 8; ++bit)
                        if (r->test(bit)) names.push_back(kReasons[bit]);
                    // Sorted by name, not by bit, to give a fixed order for the text comparison:
                    // bits 1 and 2 print as "reasons ca_compromise key_compromise".
                    std::sort(names.begin(), names.end());
                    std::string line = "reasons";
                    for (const auto& n : names)
                        line += " " + n;
                    facts.push_back(line);
                }
                for (const CGeneralName* g : dp->crlIssuer())
                    facts.push_back("issuer " + NameFact(*g));
            }
        } else if (id.toDotted() == "1.3.6.1.5.5.7.1.3") {
            // Not known to asn1crypto: the statements as the configuration wrote them.
            HxCrypt::CQCStatements statements(der);
            again = Encoded(statements);
            // These statements add no facts, since the expected list has none for them; they are
            // checked right here instead. The count must hold before front() and back() are used
            // as two different statements.
            ASSERT_EQ(statements.size(), 2u);
            EXPECT_TRUE(statements.front()->getType().is(HxCrypt::OIDRow::kQcCompliance));
            // The compliance statement is a bare identifier, and the missing info reads as a null
            // pointer.
            EXPECT_EQ(statements.front()->getValue(), nullptr);
            EXPECT_EQ(HxCrypt::getTypedValue<HxCrypt::CRetentionPeriod>(
                          *statements.back(), HxCrypt::OIDRow::kQcRetentionPeriod)
                          ->value(),
                      240);
        } else {
            continue;
        }
        ++seen;
        // The round trip is compared for each recognised extension, so a branch that forgot to set
        // again would fail with an empty string.
        EXPECT_EQ(again, Hex(der)) << id.toDotted();
    }
    // One for each of the eight branches. Without this count, an extension whose identifier was no
    // longer recognised would be skipped and its round trip would go untested.
    EXPECT_EQ(seen, 8);
    // The facts are compared in order, so each branch has to push them in the order the script
    // prints them. The test needs python3 at this path, and the script must be able to read the
    // same certificate.
    EXPECT_EQ(facts, asn1test::Run("/usr/bin/python3 " + asn1test::TestData("cms/describe_ext.py") +
                                   " " + Fixture()));
}

TEST_F(ExtPolicyAccessTest, PolicyQualifiersAndConstraints) {
    // noticeRef and explicitText: only the text is kept and written, VisibleString for ASCII.
    const HxCrypt::CUserNoticeQualifier notice(
        Bytes("30 13 30 0C 16 05 4F 72 67 20 41 30 03 02 01 01 16 03 48 69 21"));
    EXPECT_EQ(Utf8(notice.getText()), "Hi!");
    // The notice shrinks from 19 content bytes to 5: the 14-byte noticeRef is gone, and the text
    // changes tag from IA5String (16) to VisibleString (1A).
    EXPECT_EQ(Encoded(notice), "30 05 1A 03 48 69 21");
    // The text is not ASCII, so it is written as UTF8String. Its length counts bytes, not letters:
    // four letters take six bytes.
    EXPECT_EQ(Encoded(HxCrypt::CUserNoticeQualifier(HxUtil::CText("Gr\xC3\xBC\xC3\x9F"))),
              "30 08 0C 06 47 72 C3 BC C3 9F");
    // Both parts of a notice are optional, so an empty SEQUENCE is valid and gives empty text.
    EXPECT_EQ(Utf8(HxCrypt::CUserNoticeQualifier(Bytes("30 00")).getText()), "");
    EXPECT_EQ(FailureOf([] { HxCrypt::CUserNoticeQualifier(Bytes("30 04 1A 00 05 00")); }).code,
              BER::kDecodeError);
    // A CPS URI read from UTF8String is written as IA5String.
    EXPECT_EQ(Encoded(HxCrypt::CCPSQualifier(Bytes("0C 03 61 3A 62"))), "16 03 61 3A 62");

    const HxCrypt::CPolicyConstraints first(Bytes("30 03 80 01 00"));
    EXPECT_EQ(first.requireExplicitPolicy(), 0);
    // -1 marks a missing field. Zero is a real value, meaning that the constraint applies at once,
    // and the two must not be mixed up; writing leaves out the missing field.
    EXPECT_EQ(first.inhibitPolicyMapping(), -1);
    EXPECT_EQ(Encoded(first), "30 03 80 01 00");
    EXPECT_EQ(Encoded(HxCrypt::CPolicyConstraints(Bytes("30 00"))), "30 00");
    EXPECT_EQ(HxCrypt::CPolicyConstraints(Bytes("30 03 81 01 03")).inhibitPolicyMapping(), 3);
    EXPECT_EQ(HxCrypt::CInhibitAnyPolicy(Bytes("02 01 02")).skipCerts(), 2);
    // A mapping is exactly two OIDs, and the NULL after them is refused.
    EXPECT_EQ(
        FailureOf([] { HxCrypt::CPolicyMapping(Bytes("30 08 06 01 2A 06 01 2B 05 00")); }).code,
        BER::kDecodeError);
    // A qualifier of another type is refused by the typed lookup.
    HxCrypt::CTVPair other(COID::fromDotted("1.2.3"), Bytes("16 01 41"));
    // The value is an IA5String, just as a CPS URI would be, but the pair's identifier is 1.2.3.
    // The identifier decides, not the shape of the value.
    EXPECT_EQ(FailureOf([&] {
                  HxCrypt::getTypedValue<HxCrypt::CCPSQualifier>(other, HxCrypt::OIDRow::kIdQtCps);
              }).code,
              HxCrypt::kTypeMismatch);
}

TEST_F(ExtPolicyAccessTest, NameConstraintSubtrees) {
    // Only excluded subtrees; minimum and maximum are read and dropped.
    const std::string excluded =
        "30 14 A1 12 30 10 82 08 62 61 64 2E 74 65 73 74 80 01 00 81 01 05";
    HxCrypt::CNameConstraints nc(Bytes(excluded));
    EXPECT_TRUE(nc.permitted().empty());
    ASSERT_EQ(nc.excluded().size(), 1u);
    // Dropping the minimum (80 01 00) and the maximum (81 01 05) removes six bytes, so the subtree
    // length falls from 0x10 to 0x0A and the outer lengths follow. Reading and writing this
    // extension is therefore not byte for byte when those fields are present.
    EXPECT_EQ(Encoded(nc), "30 0E A1 0C 30 0A 82 08 62 61 64 2E 74 65 73 74");
    // Reading again appends.
    nc.decode(Bytes(excluded));
    // The same subtree is now held twice. CrlDP below replaces its content on a reread, but here a
    // caller who wants just the new names has to start from a fresh object.
    EXPECT_EQ(nc.excluded().size(), 2u);
    // Anything but [0] and [1] is left over at the end.
    EXPECT_EQ(FailureOf([] { HxCrypt::CNameConstraints(Bytes("30 02 05 00")); }).code,
              BER::kDecodeError);
    // Four elements in one subtree.
    EXPECT_EQ(FailureOf([] {
                  // The subtree holds a base, a minimum, a maximum and a NULL. The first three are
                  // accepted, so it is the fourth that causes the failure.
                  HxCrypt::CNameConstraints(
                      Bytes("30 0F A0 0D 30 0B 82 01 61 80 01 00 81 01 05 05 00"));
              }).code,
              BER::kDecodeError);
}

TEST_F(ExtPolicyAccessTest, DistributionPointShapes) {
    // Only a cRLIssuer.
    const HxCrypt::CrlDP issuerOnly(Bytes("30 07 A2 05 86 03 61 3A 62"));
    // A missing name is a null pointer, while the issuers are a list that can be empty but is
    // always there to read.
    EXPECT_EQ(issuerOnly.distributionPoint(), nullptr);
    EXPECT_EQ(issuerOnly.crlIssuer().size(), 1u);
    EXPECT_EQ(Encoded(issuerOnly), "30 07 A2 05 86 03 61 3A 62");
    // A relative name is written back under [1].
    const std::string relative =
        "30 14 A0 12 A1 10 30 0E 06 03 55 04 03 0C 07 43 52 4C 20 52 44 4E";
    const HxCrypt::CrlDP rdn(Bytes(relative));
    ASSERT_NE(rdn.distributionPoint(), nullptr);
    // The name is the single common name "CRL RDN". Tag [1] takes the place of the SET tag, so the
    // attribute follows it directly.
    EXPECT_NE(rdn.distributionPoint()->relativeName(), nullptr);
    EXPECT_EQ(Encoded(rdn), relative);
    // Reason bits past the string are clear.
    const HxCrypt::CRLReasonFlags reasons(Bytes("03 02 06 40"));
    // The content is 06 40: six unused bits leave bits 0 and 1 of 0x40 = 01000000, and bit 1 is
    // set. Bits 2 and 8 lie outside the string and must read as clear rather than fail.
    EXPECT_TRUE(reasons.test(1));
    EXPECT_FALSE(reasons.test(2));
    EXPECT_FALSE(reasons.test(8));
}

namespace {
// name [0] { fullName [0] { URI "a:b" } }, reasons {keyCompromise}, cRLIssuer { URI "a:b" }.
const char* const kDpName = "A0 07 A0 05 86 03 61 3A 62";
const char* const kDpReasons = "81 02 06 40";
const char* const kDpIssuer = "A2 05 86 03 61 3A 62";
// The parts take 9 + 4 + 7 = 20 bytes, hence the length 0x14. The tests below reuse this header,
// so changing a part means changing the length in each of them.
const std::string kFullDp = std::string("30 14 ") + kDpName + " " + kDpReasons + " " + kDpIssuer;
} // namespace

TEST_F(ExtPolicyAccessTest, DistributionPointElementOrderAndRepeats) {
    // Elements are accepted in any order but written as [0], [1], [2]. Repeats replace and do not
    // merge: reasons 06 40 followed by 07 80 leave 07 80 alone, and of the issuers "x:y" and "a:b"
    // just the second remains.
    const struct {
        std::string der;
        std::string written;
    } cases[] = {
        {kFullDp, kFullDp},
        {std::string("30 14 ") + kDpReasons + " " + kDpIssuer + " " + kDpName, kFullDp},
        {std::string("30 14 ") + kDpIssuer + " " + kDpName + " " + kDpReasons, kFullDp},
        // A repeated element replaces the earlier one.
        {"30 08 81 02 06 40 81 02 07 80", "30 04 81 02 07 80"},
        {"30 0E A2 05 86 03 78 3A 79 A2 05 86 03 61 3A 62", "30 07 A2 05 86 03 61 3A 62"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.der);
        const HxCrypt::CrlDP dp(Bytes(c.der));
        EXPECT_EQ(Encoded(dp), c.written);
    }
    // Picks the row that begins with the reasons and ends with the name. The index is fixed, so a
    // row inserted before it would silently change what is checked here.
    const HxCrypt::CrlDP reordered(Bytes(cases[1].der));
    ASSERT_NE(reordered.distributionPoint(), nullptr);
    ASSERT_EQ(reordered.distributionPoint()->fullName().size(), 1u);
    EXPECT_EQ(Utf8(reordered.distributionPoint()->fullName().front()->getURI()), "a:b");
    ASSERT_NE(reordered.reasons(), nullptr);
    EXPECT_TRUE(reordered.reasons()->contains(1));
    EXPECT_EQ(reordered.crlIssuer().size(), 1u);
}

TEST_F(ExtPolicyAccessTest, DistributionPointFailuresAndRereads) {
    // One refused encoding and the code of the inner failure. The outer code is the same for each
    // row, so the cause is what separates a bad tag from a malformed structure.
    struct Case {
        std::string der;
        uint32_t cause;
    };
    // The last row announces 0x15 = 21 bytes but supplies 20, which makes the SEQUENCE run past
    // the end of the input. The second row has a valid name in front of the bad tag, so the
    // failure comes after part of the value has been read.
    const Case failures[] = {
        // An element tagged above [2], alone or after a name.
        {"30 02 83 00", 0x10000001u},
        {std::string("30 0B ") + kDpName + " 83 00", 0x10000001u},
        {"30 04 A3 02 05 00", 0x10000001u},
        // A distribution point name of another choice.
        {"30 06 A0 04 A2 02 05 00", BER::kDecodeError},
        // Not a SEQUENCE; an unfinished SEQUENCE.
        {"31 00", BER::kDecodeError},
        {std::string("30 15 ") + kDpName + " " + kDpReasons + " " + kDpIssuer, BER::kDecodeError},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.der);
        // Each row starts from a value with all three parts filled, so a decode that changed any
        // of them before failing would be noticed.
        HxCrypt::CrlDP dp(Bytes(kFullDp));
        const auto f = FailureOf([&] { dp.decode(Bytes(c.der)); });
        // The decoder wraps the original error in its own code, and the original stays available
        // as the cause.
        EXPECT_EQ(f.code, 0x21000005u);
        EXPECT_EQ(f.file, "CRLExtensions");
        EXPECT_EQ(f.causeCode, c.cause);
        EXPECT_EQ(Encoded(dp), kFullDp); // left as it was
    }
    const auto outOfRange = FailureOf([] { HxCrypt::CrlDP(Bytes("30 02 83 00")); });
    EXPECT_EQ(outOfRange.line, 382);

    // Reading into a used value drops what the new encoding lacks; a copy stays deep.
    HxCrypt::CrlDP dp(Bytes(kFullDp));
    // Taken before the rereads below and compared at the end, which shows that changing dp does
    // not reach into the copy.
    const HxCrypt::CrlDP copy(dp);
    dp.decode(Bytes("30 07 A2 05 86 03 61 3A 62"));
    EXPECT_EQ(dp.distributionPoint(), nullptr);
    EXPECT_EQ(dp.reasons(), nullptr);
    EXPECT_EQ(dp.crlIssuer().size(), 1u);
    EXPECT_EQ(Encoded(dp), "30 07 A2 05 86 03 61 3A 62");
    // All three elements are optional, so an empty SEQUENCE is a valid reading that clears the
    // value, unlike the failed decodes above, which keep it.
    dp.decode(Bytes("30 00"));
    EXPECT_TRUE(dp.crlIssuer().empty());
    EXPECT_EQ(Encoded(dp), "30 00");
    EXPECT_EQ(Encoded(copy), kFullDp);

    // The name choices replace each other; a refused choice keeps the name.
    const std::string relative = "A1 10 30 0E 06 03 55 04 03 0C 07 43 52 4C 20 52 44 4E";
    HxCrypt::DistributionPointName name(Bytes("A0 05 86 03 61 3A 62"));
    // The object goes from a full name to a relative one. Exactly one of the two may be held, so
    // the list of full names must be empty afterwards.
    name.decode(Bytes(relative));
    EXPECT_TRUE(name.fullName().empty());
    EXPECT_NE(name.relativeName(), nullptr);
    EXPECT_EQ(Encoded(name), relative);
    const auto refused = FailureOf([&] { name.decode(Bytes("A2 02 05 00")); });
    EXPECT_EQ(refused.code, BER::kDecodeError);
    EXPECT_EQ(refused.line, 147);
    // Tag [2] is neither choice. The relative name still encodes as before, so the new choice is
    // checked before the old one is given up.
    EXPECT_EQ(Encoded(name), relative);
    name.decode(Bytes("A0 05 86 03 61 3A 62"));
    EXPECT_EQ(name.relativeName(), nullptr);
    EXPECT_EQ(Encoded(name), "A0 05 86 03 61 3A 62");
}

TEST_F(ExtPolicyAccessTest, QualifiedStatementValues) {
    using Limit = HxCrypt::CQcEuLimitValue;
    // EUR, amount 1000, exponent 0.
    const std::string eur = "30 0C 13 03 45 55 52 02 02 03 E8 02 01 00";
    const Limit euro(Bytes(eur));
    EXPECT_EQ(euro.currencyKind, Limit::kAlphabetic);
    EXPECT_EQ(Utf8(euro.currencyCode), "EUR");
    // Amount and exponent are kept as the content bytes of their INTEGERs, not as numbers: 03 E8
    // is 1000 and 00 is 0.
    EXPECT_EQ(Hex(euro.amount), "03 E8");
    EXPECT_EQ(Hex(euro.exponent), "00");
    EXPECT_EQ(Encoded(euro), eur);
    const Limit numeric(Bytes("30 0A 02 02 03 D2 02 01 64 02 01 01"));
    EXPECT_EQ(numeric.currencyKind, Limit::kNumeric);
    // The currency may also be an INTEGER: 03 D2 is 978, the ISO 4217 number of the euro. With
    // amount 0x64 = 100 and exponent 1 this is again 1000 euros.
    EXPECT_EQ(numeric.currencyNumber, 978);
    EXPECT_EQ(Encoded(numeric), "30 0A 02 02 03 D2 02 01 64 02 01 01");
    // Set field by field; a code outside PrintableString writes no currency element.
    const struct {
        const char* code;
        int32_t kind;
        std::string written;
    } built[] = {
        {"EUR", Limit::kAlphabetic, eur},
        {"E@R", Limit::kAlphabetic, "30 07 02 02 03 E8 02 01 00"},
        {"\xE2\x82\xAC", Limit::kAlphabetic, "30 07 02 02 03 E8 02 01 00"},
        {"EUR", Limit::kNone, "30 07 02 02 03 E8 02 01 00"},
        {"EUR", Limit::kNumeric, "30 0B 02 02 03 D2 02 02 03 E8 02 01 00"},
    };
    for (const auto& b : built) {
        SCOPED_TRACE(b.code);
        Limit value;
        value.currencyCode = HxUtil::CText(b.code);
        value.currencyNumber = 978;
        value.currencyKind = b.kind;
        value.amount = Bytes("03 E8");
        value.exponent = Bytes("00");
        EXPECT_EQ(Encoded(value), b.written);
        // The copy must carry the kind as well as the fields, or it would write another currency
        // element.
        const std::unique_ptr<HxCrypt::ICodec> copy(value.clone());
        EXPECT_EQ(Encoded(*copy), b.written);
    }
    // Statements without info.
    const HxCrypt::CQCStatements two(
        Bytes("30 14 30 08 06 06 04 00 8E 46 01 01 30 08 06 06 04 00 8E 46 01 04"));
    EXPECT_EQ(two.size(), 2u);
    // Each statement is a SEQUENCE holding just an OID, so there is no info and the pointer is
    // null.
    EXPECT_EQ(two.back()->getValue(), nullptr);
    // A directory string read as PrintableString is written as UTF8String: the tag changes from 13
    // to 0C and the ASCII bytes stay the same.
    EXPECT_EQ(Encoded(HxCrypt::CDirectoryString(Bytes("13 02 41 42"))), "0C 02 41 42");
    EXPECT_TRUE(HxCrypt::LiabilityLimitationFlag(Bytes("01 01 FF")).value());
}

TEST_F(ExtPolicyAccessTest, SubjectDirectoryAttributes) {
    // dateOfBirth, then countryOfCitizenship with two values: three entries in that order.
    const HxCrypt::CSubjectDirAttributesExtension attrs(
        Bytes("30 35 30 1D 06 08 2B 06 01 05 05 07 09 01 31 11 18 0F 31 39 37 30 30 31 30 31 "
              "31 32 30 30 30 30 5A 30 14 06 08 2B 06 01 05 05 07 09 04 31 08 13 02 44 45 13 02 "
              "46 52"));
    std::vector<std::string> types;
    // An attribute with several values gives one entry per value, with its type repeated. The
    // encoded value includes tag and length, as in 13 02 44 45 for "DE".
    for (auto it = attrs.getAttributes().begin(); !(it == attrs.getAttributes().end()); ++it)
        types.push_back(it->getType().toDotted() + " " + Compact(Hex(it->getEncodedValue())));
    EXPECT_EQ(types, (std::vector<std::string>{
                         "1.3.6.1.5.5.7.9.1 180F31393730303130313132303030305A",
                         "1.3.6.1.5.5.7.9.4 13024445", "1.3.6.1.5.5.7.9.4 13024652"}));
    // The extension can be read but not written: its encoding is empty even though it holds three
    // entries.
    EXPECT_EQ(Encoded(attrs), "");
    // The attribute has its OID and its SET of values, then a NULL that belongs to neither. The
    // leftover is refused inside the attribute, not just at the end of the list.
    EXPECT_EQ(FailureOf([] {
                  HxCrypt::CSubjectDirAttributesExtension(
                      Bytes("30 0C 30 0A 06 01 2A 31 03 02 01 01 05 00"));
              }).code,
              BER::kDecodeError);
}

} // namespace
