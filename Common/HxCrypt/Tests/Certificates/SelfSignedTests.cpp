// Self-signed digital IDs from specification cabinets, checked by openssl (verify, -text,
// the key pair), party display names over them, the serial number rule over a thousand
// certificates, and the unlock time-out record.
#include "CryptoTestSupport.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Certificates/CertFactory.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/Keys/KeyPair.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Algorithms/Random.h>
#include <HxCrypt/Certificates/SelfSignedID.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Encoding.h>

#include <map>

using namespace cryptotest;
using HxCrypt::CCert;
using HxCrypt::COID;
namespace Row = HxCrypt::OIDRow;

namespace {

// The converted text is held in a local because the returned string is copied from its data
// pointer and size.
std::string Str(const HxUtil::IConstText& t) {
    const auto s = HxUtil::ToString(t);
    return std::string(s.data(), s.size());
}

// The map hands its entries over sorted by key, so the order written in a test does not reach the
// cabinet. Tests that check attribute order depend on the builder for it.
HxUtil::CCab Rdn(const std::map<std::string, std::string>& entries) {
    HxUtil::CCab rdn;
    for (const auto& [k, v] : entries)
        rdn.PutText(k.c_str(), HxUtil::CText(v.c_str()));
    return rdn;
}

// Everything passed in lands inside "oRDN", including keys such as certspec:altcn. The usage flags
// and the key size belong on the outer cabinet, so tests put them on the returned value
// themselves.
HxUtil::CCab Spec(const std::map<std::string, std::string>& rdn) {
    HxUtil::CCab spec;
    spec.PutCab("oRDN", Rdn(rdn));
    return spec;
}

// The BEGIN and END labels need lines of their own for openssl to find the block, and the closing
// newline lets results be appended to each other as one bundle.
std::string Pem(const HxUtil::IConstMem& der) {
    const HxUtil::CMemBlob b64 = HxUtil::EncodeBase64(der, 64);
    return "-----BEGIN CERTIFICATE-----\n" +
           std::string(reinterpret_cast<const char*>(b64.Data())) + "\n-----END CERTIFICATE-----\n";
}

// openssl x509 -text of a certificate.
std::string X509Text(const HxUtil::IConstMem& der, TempDir& dir) {
    // The file stays in the caller's directory under this name. Tests run more openssl commands on
    // c.pem afterwards, so X509Text has to be called before them.
    WriteFile(dir.File("c.pem"), Blob(Pem(der)).Size() ? ToBytes(Blob(Pem(der))) : Bytes{});
    return Shell("openssl x509 -noout -text -in " + Quote(dir.File("c.pem").string()));
}

// The iterator yields the last extension first. Inserting each at the front turns the list round,
// so expected lists can be written in certificate order.
std::vector<std::string> ExtensionOIDs(const CCert& cert) {
    std::vector<std::string> out;
    const HxCrypt::IExtensions& ext = cert.getExtensions();
    for (auto it = ext.begin(); !(it == ext.end()); ++it)
        out.insert(out.begin(), it->getType().toDotted()); // back into DER order
    return out;
}

// Brings in no state of its own; each test builds the certificates it needs from a specification.
class SelfSignedTest : public CryptoTest {};

} // namespace

TEST_F(SelfSignedTest, CommonNameOnlyVerifiesInOpenssl) {
    const HxCrypt::SelfSignedID id = HxCrypt::buildSelfSignedCert(Spec({{"cn", "Dora Digital"}}));
    CCert cert(id.certificate);
    // The specification names no key size, so this is the default one.
    EXPECT_EQ(cert.getPublicKey().getKeySizeInBits(), 1024u);
    // Issuer and subject are the same name, as a self-signed certificate needs for openssl to
    // accept it as its own root below.
    EXPECT_TRUE(cert.getSubject() == cert.getIssuer());
    EXPECT_EQ(cert.getSubject().attributeCount(), 1u);
    // sha1WithRSAEncryption with NULL parameters, as RSA signature identifiers are written.
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(cert.getSignatureAlgorithm())),
              "300d06092a864886f70d0101050500");
    EXPECT_EQ(ExtensionOIDs(cert),
              (std::vector<std::string>{"2.5.29.15", "1.2.840.113583.1.1.10"}));
    auto* ku = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert);
    ASSERT_NE(ku, nullptr);
    // A BIT STRING of two content bytes: 04 unused bits, then 0x90, binary 1001 0000. Bits 0 and 3
    // are set, digitalSignature and dataEncipherment, the pair openssl prints below.
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*ku)), "03020490");
    // A first byte of 0x80 or more would make the DER INTEGER negative.
    EXPECT_LT(cert.getSerialNumber().Data()[0], 0x80);

    TempDir dir;
    const std::string text = X509Text(id.certificate, dir);
    const std::string pem = Quote(dir.File("c.pem").string());
    // The certificate is passed both as trusted root and as the one to verify, so this checks its
    // signature with its own key. The error stream is merged in and the result judged by the text
    // openssl prints.
    EXPECT_NE(Shell("openssl verify -CAfile " + pem + " " + pem + " 2>&1").find(": OK"),
              std::string::npos);
    EXPECT_NE(text.find("Subject: CN = Dora Digital"), std::string::npos) << text;
    EXPECT_NE(text.find("Digital Signature, Data Encipherment"), std::string::npos) << text;
    EXPECT_NE(text.find("1.2.840.113583.1.1.10:"), std::string::npos) << text;
    // openssl writes "critical" next to an extension flagged so; finding the word nowhere shows
    // that neither extension is.
    EXPECT_EQ(text.find("critical"), std::string::npos);
    // Five years of validity, as openssl reads it.
    const std::string before = Shell("openssl x509 -noout -startdate -in " + pem);
    const std::string after = Shell("openssl x509 -noout -enddate -in " + pem);
    // Takes the four characters before " GMT", so a line ending in "2030 GMT" gives 2030.
    const auto year = [](const std::string& line) {
        return std::stoi(line.substr(line.find(" GMT") - 4, 4));
    };
    // Only the calendar years are compared, which leaves the time of day and leap days out of it.
    EXPECT_EQ(year(after), year(before) + 5);
    // The private key belongs to the certificate.
    const HxUtil::CMemBlob key = id.privateKey.getData();
    WriteFile(dir.File("k.der"), ToBytes(key));
    // One side derives the public key from the private key, the other reads it from the
    // certificate. Both come out as PEM text, so plain equality shows that they are a pair.
    EXPECT_EQ(
        Shell("openssl pkey -inform DER -in " + Quote(dir.File("k.der").string()) + " -pubout"),
        Shell("openssl x509 -noout -pubkey -in " + pem));
}

TEST_F(SelfSignedTest, SpecificationKeysShapeTheCertificate) {
    // Usage flags off: the keyUsage extension stays, empty.
    HxUtil::CCab spec = Spec({{"cn", "No Use"}});
    spec.PutBool("certspec:signing", false);
    spec.PutBool("certspec:encrypt", false);
    spec.PutInt("certspec:keysize", 1024);
    CCert noUse(HxCrypt::buildSelfSignedCert(spec).certificate);
    auto* ku = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(noUse);
    ASSERT_NE(ku, nullptr);
    // The content is just the count byte 00 with no bits after it: the extension is present and
    // grants nothing.
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*ku)), "030100");
    // The same cabinet is used again, so encrypt is still off and only bit 0 appears: 0x80 with
    // seven unused bits. With both flags on, the earlier test had 0x90.
    spec.PutBool("certspec:signing", true);
    CCert signOnly(HxCrypt::buildSelfSignedCert(spec).certificate);
    ku = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(signOnly);
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*ku)), "03020780");

    // Attribute order follows the table, not the cabinet.
    CCert ordered(HxCrypt::buildSelfSignedCert(
                      Spec({{"c", "DE"}, {"o", "Acme"}, {"cn", "Eve"}, {"e", "eve@example.com"}}))
                      .certificate);
    EXPECT_EQ(Str(ordered.getSubject().toString()), "cn=Eve, o=Acme, email=eve@example.com, c=DE");

    // Empty texts are no attributes: a directory string may not be empty.
    CCert blanks(HxCrypt::buildSelfSignedCert(
                     Spec({{"cn", "Eve"}, {"o", ""}, {"ou", ""}, {"e", "eve@example.com"}}))
                     .certificate);
    EXPECT_EQ(Str(blanks.getSubject().toString()), "cn=Eve, email=eve@example.com");

    // An empty alternative name makes no extension; a policy needs a cabinet with "oid".
    HxUtil::CCab quiet = Spec({{"cn", "Quiet"}, {"certspec:altcn", ""}});
    // Here oCPS is a text where a cabinet is expected. It is passed over without a failure.
    quiet.PutText("oCPS", HxUtil::CText("1.2.3"));
    // Two is the count of a certificate with no optional extension, key usage and its fixed
    // companion, so it shows that neither the empty name nor the odd policy added one.
    EXPECT_EQ(ExtensionOIDs(CCert(HxCrypt::buildSelfSignedCert(quiet).certificate)).size(), 2u);
    HxUtil::CCab noOid = Spec({{"cn", "Quiet"}});
    noOid.PutCab("oCPS", Rdn({{"url", "http://example.com/cps"}}));
    EXPECT_EQ(ExtensionOIDs(CCert(HxCrypt::buildSelfSignedCert(noOid).certificate)).size(), 2u);

    // A missing "oRDN" is the cabinet layer's failure.
    EXPECT_EQ(Catch([] { HxCrypt::buildSelfSignedCert(HxUtil::CCab()); }).code, 0x1000000au);
}

TEST_F(SelfSignedTest, PolicyAndAlternativeNamesInOpenssl) {
    // The alternative name carries the native spelling and the subject the plain-letter one; the
    // party name checks below depend on telling the two apart.
    HxUtil::CCab spec = Spec({{"cn", "Juergen Gross"},
                              {"o", "Acme"},
                              {"certspec:altcn", "Jürgen Groß"},
                              {"certspec:altou", "Labor"}});
    spec.PutCab("oCPS", Rdn({{"oid", "1.3.6.1.4.1.99.1"},
                             {"url", "http://example.com/cps"},
                             {"notice", "Only for tests"}}));
    const HxCrypt::SelfSignedID id = HxCrypt::buildSelfSignedCert(spec);
    CCert cert(id.certificate);
    EXPECT_EQ(ExtensionOIDs(cert),
              (std::vector<std::string>{"2.5.29.15", "1.2.840.113583.1.1.10", "2.5.29.32",
                                        "2.5.29.17", "2.5.29.18"}));
    TempDir dir;
    const std::string text = X509Text(id.certificate, dir);
    EXPECT_NE(text.find("Policy: 1.3.6.1.4.1.99.1"), std::string::npos) << text;
    EXPECT_NE(text.find("CPS: http://example.com/cps"), std::string::npos) << text;
    EXPECT_NE(text.find("Explicit Text: Only for tests"), std::string::npos) << text;
    // asn1parse prints the content of an extension's OCTET STRING as a hex dump, so the nested
    // structure can be searched for as hex text.
    const std::string asn1 = Shell("openssl asn1parse -i -in " + Quote(dir.File("c.pem").string()));
    // otherName commonName [0] { UTF8String "Jürgen Groß" } in both alternative names.
    const std::string other = "A0160603550403A00F0C0D4AC3BC7267656E2047726FC39F";
    const size_t first = asn1.find(other);
    ASSERT_NE(first, std::string::npos) << asn1;
    // Searching on from just past the first hit shows that the value occurs twice, once in each
    // alternative name.
    EXPECT_NE(asn1.find(other, first + 1), std::string::npos);

    // Party names: the native commonName wins, both show in the person display.
    EXPECT_EQ(Str(HxCrypt::getPartyCN(cert, true)), "Jürgen Groß");
    EXPECT_EQ(Str(HxCrypt::getPartyPersonName(cert, false)), "Jürgen Groß (Juergen Gross)");
    EXPECT_EQ(Str(HxCrypt::getPartyDisplayName(cert, true)), "Jürgen Groß (Juergen Gross), Acme");
    EXPECT_EQ(Str(HxCrypt::getPartyOrgName(cert, true)), "Acme");
    // Only the commonName is swapped for the native text here, and the organization still comes
    // from the subject. The unit "Labor" exists just in the alternative name and so appears only
    // in the text of the next check.
    EXPECT_EQ(Str(HxCrypt::getPartyDN(cert, true)), "cn=Jürgen Groß, o=Acme");
    EXPECT_EQ(Str(HxCrypt::getPartyAltNameText(cert, true)), "cn=Jürgen Groß, ou=Labor");
    EXPECT_EQ(Str(HxCrypt::getPartyCommonName(cert, true)), "Jürgen Groß");
}

TEST_F(SelfSignedTest, PartyNamesFallBack) {
    CCert mailOnly(
        HxCrypt::buildSelfSignedCert(Spec({{"e", "nobody@example.com"}, {"c", "DE"}})).certificate);
    // With no commonName the mail address takes its place, while the country is left out. When
    // both exist, the address follows the name in angle brackets, as shown next.
    EXPECT_EQ(Str(HxCrypt::getPartyCommonName(mailOnly, true)), "nobody@example.com");
    EXPECT_EQ(Str(HxCrypt::getPartyPersonName(mailOnly, true)), "nobody@example.com");
    CCert named(
        HxCrypt::buildSelfSignedCert(Spec({{"cn", "Ann"}, {"e", "ann@example.com"}, {"o", "Org"}}))
            .certificate);
    EXPECT_EQ(Str(HxCrypt::getPartyCommonName(named, true)), "Ann <ann@example.com>");
    EXPECT_EQ(Str(HxCrypt::getPartyDisplayName(named, true)), "Ann <ann@example.com>, Org");
    CCert orgOnly(HxCrypt::buildSelfSignedCert(Spec({{"o", "Org"}, {"c", "DE"}})).certificate);
    EXPECT_EQ(Str(HxCrypt::getPartyCommonName(orgOnly, true)), "Org");
    // The organization already serves as the name, so it is not appended again as "Org, Org".
    EXPECT_EQ(Str(HxCrypt::getPartyDisplayName(orgOnly, true)), "Org");
    CCert countryOnly(HxCrypt::buildSelfSignedCert(Spec({{"c", "DE"}, {"l", "Bonn"}})).certificate);
    // With no name, mail address or organization, the remaining attributes are strung together
    // with nothing between them.
    EXPECT_EQ(Str(HxCrypt::getPartyCommonName(countryOnly, true)), "c=DEl=Bonn");
}

TEST_F(SelfSignedTest, SerialsArePositiveAndMinimal) {
    struct Case {
        Bytes random, serial;
    };
    // Leading zeros go, so 00 00 12 becomes 12. A first byte with its high bit set needs a zero in
    // front to stay positive: 80 01 gains one and 00 ff keeps its own. All zeros become 1, because
    // a serial may not be zero.
    const Case cases[] = {
        {{0x00, 0x00, 0x12}, {0x12}}, {{0x80, 0x01}, {0x00, 0x80, 0x01}},
        {{0x00, 0xff}, {0x00, 0xff}}, {{0x00, 0x00}, {0x01}},
        {{0x7f, 0x00}, {0x7f, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(HxCrypt::positiveSerial(Blob(c.random))), Hex(c.serial));

    // Five thousand certificates over one (small, fast) key, all read by openssl.
    const HxCrypt::CKeyPair pair = HxCrypt::generateKeyPair(COID(Row::kRsaEncryption), 512);
    HxCrypt::CCertName name;
    name.addAttribute(COID(Row::kCommonName), HxUtil::CText("Many"));
    // The unique_ptr takes over the raw pointer from createCertFactory. One factory and one key
    // pair serve all rounds, so the loop pays for signing but not for key generation.
    std::unique_ptr<HxCrypt::CCertFactoryImpl> factory(HxCrypt::createCertFactory(
        name, pair.privateKey, HxCrypt::CAlgorithmID(HxCrypt::SHA1WithRSAParams())));
    const HxUtil::CTime now;
    const HxUtil::CTime later = HxCrypt::addYears(now, 5);
    std::string bundle;
    for (int i = 0; i < 5000; ++i) {
        uint8_t random[10];
        HxCrypt::generateRandom(random, sizeof random);
        const HxUtil::CMemBlob serial = HxCrypt::positiveSerial(HxUtil::CMemBlob(random, 10));
        ASSERT_LT(serial.Data()[0], 0x80);
        // A leading zero is minimal only if the next byte has its high bit set. The size is tested
        // first so that a one-byte serial is never read at index 1.
        ASSERT_TRUE(serial.Size() == 1 || serial.Data()[0] != 0 || serial.Data()[1] >= 0x80);
        bundle +=
            Pem(HxCrypt::createCertificate(*factory, pair.publicKey, name, serial, now, later));
    }
    TempDir dir;
    WriteFile(dir.File("all.pem"), ToBytes(Blob(bundle)));
    // crl2pkcs7 packs the whole bundle into one structure and print_certs prints a subject line
    // for each certificate. One that openssl could not read would make the count fall short.
    const std::string out =
        Shell("openssl crl2pkcs7 -nocrl -certfile " + Quote(dir.File("all.pem").string()) +
              " | openssl pkcs7 -print_certs -noout | grep -c '^subject'");
    EXPECT_EQ(std::stoi(out), 5000);
}

TEST_F(SelfSignedTest, PasswordTimeoutExpiry) {
    // A negative time-out is stored as 0, and with 0 the record has expired even right after use.
    HxCrypt::PasswordTimeout negative(-5);
    EXPECT_EQ(negative.timeout(), 0u);
    negative.markUsed();
    EXPECT_TRUE(negative.expired());
    HxCrypt::PasswordTimeout hour(3600);
    EXPECT_TRUE(hour.expired()); // never used
    hour.markUsed();
    EXPECT_FALSE(hour.expired());
    // The new limit applies to the use already marked, so lowering it to nothing expires the
    // record at once without another markUsed.
    hour.setTimeout(-1);
    EXPECT_TRUE(hour.expired());
}
