// Distinguished names: lazy decoding, texts, comparison rules, values made from text, and
// the names of openssl-made certificates as asn1crypto and openssl read them.
#include "Asn1TestSupport.h"

#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <map>
#include <sstream>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::CCertName;
using HxCrypt::COID;
using namespace HxCrypt::OIDRow;

namespace {

// Adds nothing of its own to HostTest; it only gives these tests a suite name, so they rely on
// whatever setup that base does.
class NameTest : public asn1test::HostTest {};

// The string is built from pointer and size, so the blob needs no terminating zero. It copies the
// bytes before the local blob goes out of scope.
std::string Utf8(const HxUtil::IConstText& t) {
    const HxUtil::CMemBlob b = HxUtil::ToBytes(t, 12);
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

// Goes through the public encoder, which returns the bytes a name was made from as long as the
// name is unchanged. Tests set it against FromAttributes to see whether those bytes are still
// kept.
std::string Encoded(const CCertName& n) {
    return Hex(HxCrypt::EncodeToBlob(n));
}

// Asks the implementation object directly and so bypasses any kept DER: the result is built from
// the decoded attribute list even for an unchanged name.
std::string FromAttributes(const CCertName& n) {
    return Hex(BER::encodeToBlob(n.impl().encodeFromAttributes()));
}

// SEQUENCE { SET { cn Alice }, SET { o Acme, ou Lab } }
const char* kAliceLab =
    "30 2B 31 0E 30 0C 06 03 55 04 03 13 05 41 6C 69 63 65"
    " 31 19 30 0B 06 03 55 04 0A 13 04 41 63 6D 65 30 0A 06 03 55 04 0B 13 03 4C 61 62";

// The sample's second SET holds o before ou, which is not DER order, since 30 0A sorts before 30
// 0B. That lets the test tell kept bytes (o first) from rewritten ones (ou first).
TEST_F(NameTest, AttributesInOrderAndAsText) {
    const CCertName name(Bytes(kAliceLab));
    // Attributes are counted, not RDNs: the sample has two SETs but three attributes.
    EXPECT_EQ(name.attributeCount(), 3u);
    std::vector<std::pair<COID, HxUtil::CText>> list;
    name.getAttributeList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0].first.is(kCommonName));
    EXPECT_TRUE(list[1].first.is(kOrganizationName));
    EXPECT_TRUE(list[2].first.is(kOrganizationalUnitName));
    // RDN borders do not show in the text. The same separator stands between o and ou, which share
    // a SET, as between cn and o, which do not.
    EXPECT_EQ(Utf8(name.toString()), "cn=Alice, o=Acme, ou=Lab");
    EXPECT_EQ(Utf8(name.toString("; ")), "cn=Alice; o=Acme; ou=Lab");
    EXPECT_EQ(Encoded(name), Hex(Bytes(kAliceLab))); // the DER it was given

    // Written from the list, the two-valued RDN stays one SET, in DER order.
    EXPECT_EQ(FromAttributes(name),
              "30 2B 31 0E 30 0C 06 03 55 04 03 13 05 41 6C 69 63 65 31 19 30 0A 06 03 "
              "55 04 0B 13 03 4C 61 62 30 0B 06 03 55 04 0A 13 04 41 63 6D 65");

    // A bare SET is one RDN.
    const CCertName single(Bytes("31 0E 30 0C 06 03 55 04 03 13 05 41 6C 69 63 65"));
    EXPECT_EQ(Utf8(single.toString()), "cn=Alice");

    // Types outside the short-name table, values that are no strings.
    const CCertName odd(
        Bytes("30 19 31 0E 30 0C 06 03 55 04 61 0C 05 76 61 6C 75 65 31 07 30 05 06 00 02 01 05"));
    EXPECT_EQ(Utf8(odd.toString()), "2.5.4.97=value, =020105");
    auto it = odd.begin();
    // The encoded value is the complete element: tag 0C, length 05, then the five letters.
    EXPECT_EQ(Hex(it->getEncodedValue()), "0C 05 76 61 6C 75 65");
}

TEST_F(NameTest, MalformedDerFailsAtFirstLook) {
    // The outer lengths all fit. Only the innermost SEQUENCE is broken: its single byte 06 is a
    // tag with no length after it, so the fault shows when the attributes are decoded and not
    // before.
    const CCertName bad(Bytes("30 05 31 03 30 01 06"));
    EXPECT_EQ(Encoded(bad), "30 05 31 03 30 01 06"); // kept, not parsed
    // isEmpty has to decode the name to answer, so it is the first call here that can fail. The
    // encoding above must come before it to show that the constructor and the encoder leave the
    // bytes alone.
    const asn1test::Failure f = FailureOf([&] { bad.isEmpty(); });
    EXPECT_EQ(f.code, 0x21000005u);
    EXPECT_EQ(f.line, 337);
    // No DER at all and a SEQUENCE without content both count as an empty name, and neither is an
    // error.
    EXPECT_TRUE(CCertName().isEmpty());
    EXPECT_TRUE(CCertName(Bytes("30 00")).isEmpty());
}

TEST_F(NameTest, ComparisonRules) {
    // Takes a list of pairs and not a map, so the order of the attributes and repeated types, such
    // as the two units further down, reach the name as written.
    auto name = [](std::initializer_list<std::pair<uint32_t, const char*>> attrs) {
        CCertName n;
        for (const auto& [row, text] : attrs)
            n.addAttribute(COID(row), HxUtil::CText(text));
        return n;
    };
    EXPECT_TRUE(name({{kOrganizationName, "ACME Inc"}}) ==
                name({{kOrganizationName, "acme  inc"}}));
    // Spaces do not count at all, not just runs of them: "ACME Inc" equals "acmeinc" although one
    // text has a space and the other has none.
    EXPECT_TRUE(name({{kOrganizationName, "ACME Inc"}}) == name({{kOrganizationName, "acmeinc"}}));
    EXPECT_FALSE(name({{kOrganizationName, "ACME Inc"}}) ==
                 name({{kOrganizationalUnitName, "ACME Inc"}}));
    // Texts outside PrintableString compare as they stand.
    EXPECT_TRUE(name({{kCommonName, "J\xC3\xBCrgen"}}) == name({{kCommonName, "J\xC3\xBCrgen"}}));
    EXPECT_FALSE(name({{kCommonName, "J\xC3\xBCrgen"}}) == name({{kCommonName, "J\xC3\xBCrgan"}}));
    // The same attribute as PrintableString and as UTF8String.
    CCertName p, u;
    // 42 6F 62 is Bob and 62 6F 62 is bob, so the two values differ in letter case as well as in
    // string tag. Ignoring case therefore depends on the characters of the text and not on its
    // string type.
    p.addAttribute(COID(kCommonName), Bytes("13 03 42 6F 62"));
    u.addAttribute(COID(kCommonName), Bytes("0C 03 62 6F 62"));
    EXPECT_TRUE(p == u);

    const CCertName ab = name({{kCommonName, "a"}, {kOrganizationName, "b"}});
    const CCertName ba = name({{kOrganizationName, "b"}, {kCommonName, "a"}});
    // Equality respects the order of the attributes while isWithin ignores it, so two names can
    // lie within each other and still be unequal.
    EXPECT_FALSE(ab == ba);
    EXPECT_TRUE(ab.isWithin(ba));
    EXPECT_TRUE(ba.isWithin(ab));
    // Containment runs one way: cn=a lies within cn=a, o=b, but the longer name has an o that the
    // shorter one lacks.
    EXPECT_TRUE(name({{kCommonName, "a"}}).isWithin(ab));
    EXPECT_FALSE(ab.isWithin(name({{kCommonName, "a"}})));

    const CCertName two =
        name({{kOrganizationalUnitName, "A"}, {kCommonName, "x"}, {kOrganizationalUnitName, "B"}});
    // Values of the same type are joined in name order, also when another attribute stands between
    // them. A type the name lacks gives an empty text and no failure.
    EXPECT_EQ(Utf8(two.getAttributeText(COID(kOrganizationalUnitName))), "A, B");
    EXPECT_EQ(Utf8(two.getAttributeText(COID(kSurname))), "");
}

TEST_F(NameTest, ValuesFromText) {
    struct Case {
        uint32_t row;
        const char* text;
        const char* der;
    };
    // The string type depends on both attribute and characters. "@" is not a PrintableString
    // character, so a@b becomes UTF8String (0C) as a commonName but IA5String (16) as an e-mail
    // address; a letter outside ASCII makes even the address UTF8String. A domain component is
    // IA5String although "org" would be printable, and a postal address is a SEQUENCE of strings.
    const Case cases[] = {
        {kCommonName, "Alice", "13 05 41 6C 69 63 65"},
        {kCommonName, "J\xC3\xBCrgen", "0C 07 4A C3 BC 72 67 65 6E"},
        {kCommonName, "a@b", "0C 03 61 40 62"},
        {kEmailAddress, "a@b", "16 03 61 40 62"},
        {kEmailAddress, "\xC3\xBC@b", "0C 04 C3 BC 40 62"},
        {kDomainComponent, "org", "16 03 6F 72 67"},
        {kPostalAddress, "Main St 1", "30 0B 13 09 4D 61 69 6E 20 53 74 20 31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCertName n;
        n.addAttribute(COID(c.row), HxUtil::CText(c.text));
        EXPECT_EQ(Hex(n.begin()->getEncodedValue()), c.der);
        // Reading back must undo the encoding for every row, including the postal address, whose
        // text sits one level down inside a SEQUENCE.
        EXPECT_EQ(Utf8(n.begin()->getText()), c.text);
    }
    CCertName n;
    // The text "x" makes no date of birth, and the call reports that instead of storing it as a
    // plain string.
    const asn1test::Failure f =
        FailureOf([&] { n.addAttribute(COID(kDateOfBirth), HxUtil::CText("x")); });
    EXPECT_EQ(f.code, 0x2200001bu);
    EXPECT_EQ(f.file, "CLazyCertName");

    // A change forgets the DER; the name is then written from its attributes.
    CCertName changed(Bytes(kAliceLab));
    // The copy is taken before the change and must still have three attributes afterwards, so
    // adding to one name may not show through in a copy.
    const CCertName before = changed;
    changed.addAttribute(COID(kCountryName), HxUtil::CText("DE"));
    EXPECT_EQ(before.attributeCount(), 3u);
    EXPECT_EQ(Utf8(changed.toString()), "cn=Alice, o=Acme, ou=Lab, c=DE");
    EXPECT_EQ(Encoded(changed), FromAttributes(changed));

    CCertName merged(Bytes(kAliceLab));
    // The other name holds the same three attributes plus c=DE, so just the country is appended,
    // at the end.
    merged.addMissingAttributes(changed);
    EXPECT_EQ(Utf8(merged.toString()), "cn=Alice, o=Acme, ou=Lab, c=DE");
    CCertName same(Bytes(kAliceLab));
    same.addMissingAttributes(CCertName(Bytes(kAliceLab)));
    // If the DER had been dropped, ou would come before o in the second SET and this comparison
    // would fail.
    EXPECT_EQ(Encoded(same), Hex(Bytes(kAliceLab))); // nothing appended: the DER is kept
}

TEST_F(NameTest, ShortNamesAndTypesFromText) {
    EXPECT_EQ(Utf8(HxCrypt::attributeShortName(COID(kEmailAddress))), "email");
    // A type without a short name falls back to its dotted form, which attributeTypeFromText reads
    // back below.
    EXPECT_EQ(Utf8(HxCrypt::attributeShortName(COID::fromDotted("2.5.4.97"))), "2.5.4.97");
    // Letter case does not matter when a type is read from text, and a longer name with a space in
    // it is understood as well as the short one.
    EXPECT_TRUE(HxCrypt::attributeTypeFromText(HxUtil::CText("CN")).is(kCommonName));
    EXPECT_TRUE(HxCrypt::attributeTypeFromText(HxUtil::CText("Given Name")).is(kGivenName));
    EXPECT_TRUE(HxCrypt::attributeTypeFromText(HxUtil::CText("2.5.4.97")) ==
                COID::fromDotted("2.5.4.97"));
    // An empty text holds no character outside the printable set, so it is not reported as
    // non-printable.
    EXPECT_FALSE(HxCrypt::isNonPrintableText(HxUtil::CText("")));
    EXPECT_FALSE(HxCrypt::isNonPrintableText(HxUtil::CText("Plain")));
    EXPECT_TRUE(HxCrypt::isNonPrintableText(HxUtil::CText("a@b")));
}

// What asn1crypto reads in a certificate: per name, (rdn, type, value DER) in order.
struct Described {
    std::map<std::string, std::vector<std::string>> attributes;
    std::map<std::string, std::string> der, algorithms;
};

// Reads the script's output line by line, the first two words choosing the map and the key; lines
// of another kind are passed over. If the script prints nothing the maps stay empty, which the
// caller has to check.
Described Describe(const std::string& file) {
    Described d;
    for (const std::string& line :
         asn1test::Run("/usr/bin/python3 " + asn1test::TestData("describe_cert.py") + " " +
                       asn1test::TestData(file))) {
        std::istringstream in(line);
        std::string kind, which;
        in >> kind >> which;
        if (kind == "name") {
            std::string rdn, type, value;
            in >> rdn >> type >> value;
            d.attributes[which].push_back(rdn + " " + type + " " + value);
        } else if (kind == "der") {
            in >> d.der[which];
        } else if (kind == "algorithm") {
            in >> d.algorithms[which];
        }
    }
    return d;
}

// Hex puts spaces between the bytes and the script does not, so one side has to lose them before
// comparing.
std::string Compact(const std::string& spaced) {
    std::string out;
    for (char c : spaced)
        if (c != ' ') out += c;
    return out;
}

// openssl's one-line subject in our notation: short names mapped, "+" as another attribute.
std::string OpensslSubject(const std::string& file) {
    const auto lines = asn1test::Run(
        "openssl x509 -inform DER -noout -subject -nameopt sep_comma_plus_space,sname,utf8 -in " +
        asn1test::TestData(file));
    if (lines.empty()) return "";
    // The label in front of the subject ends at the first equals sign; the later ones belong to
    // the attributes and must stay.
    std::string s = lines[0].substr(lines[0].find('=') + 1);
    // The replacement contains no plus sign, so each round removes one match and the loop ends.
    for (size_t p; (p = s.find(" + ")) != std::string::npos;)
        s.replace(p, 3, ", ");
    static const std::map<std::string, std::string> kNames = {{"CN", "cn"},
                                                              {"O", "o"},
                                                              {"OU", "ou"},
                                                              {"C", "c"},
                                                              {"ST", "st"},
                                                              {"L", "l"},
                                                              {"emailAddress", "email"},
                                                              {"DC", "dc"},
                                                              {"serialNumber", "serialNumber"}};
    std::string out;
    std::istringstream in(s);
    // Each part loses its leading blank and has its type renamed, while everything from the equals
    // sign on is copied as it is: " CN=Alice" becomes "cn=Alice". A type missing from the table
    // keeps openssl's name.
    for (std::string part; std::getline(in, part, ',');) {
        if (part.size() && part[0] == ' ') part.erase(0, 1);
        const size_t eq = part.find('=');
        const auto name = kNames.find(part.substr(0, eq));
        out += (out.empty() ? "" : ", ") +
               (name == kNames.end() ? part.substr(0, eq) : name->second) + part.substr(eq);
    }
    return out;
}

TEST_F(NameTest, CertificateNamesAgreeWithAsn1cryptoAndOpenssl) {
    for (const char* file : asn1test::kCertificates) {
        SCOPED_TRACE(file);
        const HxUtil::CMemBlob cert = asn1test::FileBytes(asn1test::TestData(file));
        ASSERT_GT(cert.Size(), 0u);
        const asn1test::CertParts parts = asn1test::ReadCertParts(cert);
        const Described expected = Describe(file);
        // Stops here if the script gave nothing; the at() calls below would otherwise throw on the
        // missing key.
        ASSERT_FALSE(expected.der.empty()) << "asn1crypto gave nothing";
        for (const auto& [which, der] :
             {std::pair<std::string, HxUtil::CMemBlob>{"issuer", parts.issuer},
              {"subject", parts.subject}}) {
            SCOPED_TRACE(which);
            // Makes sure first that both readers cut the same bytes out of the certificate, so
            // that a later mismatch can only come from decoding the name.
            EXPECT_EQ(Compact(Hex(der)), expected.der.at(which));
            const CCertName name(der);
            std::vector<std::string> got;
            // Starts at -1 because the first attribute opens an RDN and raises it to 0. For cn,
            // then o and ou in one SET, the indexes would be 0, 1, 1.
            int rdn = -1;
            for (auto it = name.begin(); !(it == name.end()); ++it) {
                // The public attribute type is narrowed to the implementation's to ask whether it
                // continues an RDN. As a cast to a reference, it throws if the iterator yields
                // another type.
                auto& a = dynamic_cast<const HxCrypt::CCertNameImpl::RDNAttribute&>(*it);
                if (!a.continuesRDN()) ++rdn;
                got.push_back(std::to_string(rdn) + " " + a.getType().toDotted() + " " +
                              Compact(Hex(a.getEncodedValue())));
            }
            EXPECT_EQ(got, expected.attributes.at(which));
            // Written from its attributes, the name is the certificate's own bytes.
            EXPECT_EQ(FromAttributes(name), Hex(der));
            EXPECT_TRUE(name == CCertName(der));
        }
        EXPECT_EQ(Utf8(CCertName(parts.subject).toString()), OpensslSubject(file));
    }
}

} // namespace
