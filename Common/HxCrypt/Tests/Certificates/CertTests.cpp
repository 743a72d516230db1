// Certificates: staged decoding of openssl-made certificates from DER, PEM and Base64, the
// to-be-signed bytes kept as received, the extensions list and typed lookups, identifier
// and encoding comparisons, unique identifiers written again from the decoded values, and
// certificates built and signed here checked by openssl.
#include "CertImpl.h"
#include "CryptoTestSupport.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Certificates/CertFactory.h>
#include <HxCrypt/Certificates/CertReuse.h>
#include <HxCrypt/Keys/KeyPair.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Encoding.h>

#include <memory>
#include <optional>
#include <thread>

using namespace cryptotest;
using HxCrypt::CCert;
using HxCrypt::COID;
namespace Row = HxCrypt::OIDRow;

namespace {

std::filesystem::path Asn1Fixture(const std::string& name) {
    return TestDataDir() / "asn1" / name;
}

std::filesystem::path UidFixture(const std::string& name) {
    return TestDataDir() / "x509uid" / name;
}

std::string Text(const HxUtil::IConstText& t) {
    const auto s = HxUtil::ToString(t);
    return std::string(s.data(), s.size());
}

std::string Openssl(const std::string& args, const Bytes& der) {
    TempDir dir;
    WriteFile(dir.File("c.der"), der);
    return Shell("openssl " + args + " -inform DER -in " + Quote(dir.File("c.der").string()) +
                 " 2>&1");
}

HxCrypt::CCertName CN(const char* cn) {
    HxCrypt::CCertName name;
    name.addAttribute(COID(Row::kCommonName), HxUtil::CText(cn));
    return name;
}

// One RSA key for every certificate a test builds (keys live in the test's host memory).
std::unique_ptr<HxCrypt::CKeyPair> gKey;

const HxCrypt::CKeyPair& Key() {
    if (!gKey)
        gKey = std::make_unique<HxCrypt::CKeyPair>(
            HxCrypt::generateKeyPair(COID(Row::kRsaEncryption), 1024));
    return *gKey;
}

HxUtil::CMemBlob Build(const HxCrypt::CCertName& name, const Bytes& serial,
                       const std::function<void(HxCrypt::IExtensions&)>& extend = {},
                       int64_t lifetime = 86400) {
    std::unique_ptr<HxCrypt::CCertFactoryImpl> factory(HxCrypt::createCertFactory(
        name, Key().privateKey, HxCrypt::CAlgorithmID(COID(Row::kSha256WithRSAEncryption))));
    if (extend) extend(factory->getExtensions());
    const HxUtil::CTime now;
    return HxCrypt::createCertificate(*factory, Key().publicKey, name, Blob(serial), now,
                                      lifetime > 0 ? HxCrypt::addYears(now, 1) : HxUtil::CTime(1));
}

class CertTest : public CryptoTest {
protected:
    void TearDown() override { gKey.reset(); }
};

} // namespace

TEST_F(CertTest, DecodesOpensslCertificateInStages) {
    const Bytes der = ReadFile(Asn1Fixture("rsa_sha256.der"));
    CCert cert(Blob(der));
    EXPECT_EQ(cert.getVersion(), 3);
    EXPECT_EQ(Hex(cert.getEncoded()), Hex(der));
    // The encoding is the bytes read, shared by every caller and every copy of the certificate.
    const CCert copy(cert);
    EXPECT_EQ(cert.getEncoded().Data(), copy.getEncoded().Data());
    const std::string serial = Openssl("x509 -noout -serial", der);
    std::string hex = Hex(cert.getSerialNumber());
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(serial.find("serial=" + hex), std::string::npos) << serial;
    // Subject as openssl names it.
    EXPECT_EQ(Text(cert.getSubject().getAttributeText(COID(Row::kCommonName))), "Alice");
    EXPECT_EQ(Text(cert.getIssuer().getAttributeText(COID(Row::kOrganizationName))), "Acme Inc");
    EXPECT_TRUE(cert.getSignatureAlgorithm().is(Row::kSha256WithRSAEncryption));
    EXPECT_EQ(cert.getPublicKey().getKeySizeInBits(), 2048u);
    // The public key verifies the certificate's own signature over the kept TBS bytes.
    auto ctx = cert.getPublicKey().createVerificationContext(cert.getSignatureAlgorithm());
    EXPECT_TRUE(ctx->final(cert.getTBSEncoding(), cert.getSignatureValue()));
    // Exactly one issuer general name, the directory name.
    auto it = cert.getIssuerNamesBegin();
    ASSERT_FALSE(it == cert.getIssuerNamesEnd());
    EXPECT_TRUE(it->getDirectoryName() == cert.getIssuer());
    ++it;
    EXPECT_TRUE(it == cert.getIssuerNamesEnd());
    EXPECT_EQ(CCert(Blob(ReadFile(Asn1Fixture("v1.der")))).getVersion(), 1);
}

// While a reuse scope is open, certificates made from the same bytes share one decoding;
// other bytes (also the same bytes and one more) get their own, and certificates outlive the
// scope they were made in.
TEST_F(CertTest, AReuseScopeDecodesEachCertificateOnce) {
    const Bytes der = ReadFile(Asn1Fixture("rsa_sha256.der"));
    Bytes longer = der;
    longer.push_back(0);
    const auto same = [](const CCert& a, const CCert& b) { return &a.impl() == &b.impl(); };
    EXPECT_FALSE(same(CCert(Blob(der)), CCert(Blob(der))));
    std::optional<CCert> kept;
    {
        const HxCrypt::CCertReuseScope scope;
        const CCert a(Blob(der)), b(Blob(der));
        EXPECT_TRUE(same(a, b));
        EXPECT_FALSE(same(a, CCert(Blob(longer))));
        EXPECT_FALSE(same(a, CCert(Blob(ReadFile(Asn1Fixture("v1.der"))))));
        CCert decoded;
        decoded.decode(Blob(der));
        EXPECT_TRUE(same(a, decoded));
        {
            const HxCrypt::CCertReuseScope inner;
            EXPECT_TRUE(same(a, CCert(Blob(der))));
        }
        EXPECT_TRUE(same(a, CCert(Blob(der))));
        // Bytes that do not decode fail at first use each time, shared or not.
        const Bytes bad = {0x30, 0x03, 0x02, 0x01};
        EXPECT_THROW(CCert(Blob(bad)).getSubject(), HxUtil::SimpleException);
        EXPECT_THROW(CCert(Blob(bad)).getSubject(), HxUtil::SimpleException);
        kept.emplace(a);
        // Another thread shares nothing with this one's scope, nor opens one of its own.
        std::thread([&] {
            const HxCrypt::CCertReuseScope theirs;
            const CCert c(Blob(der)), d(Blob(der));
            EXPECT_FALSE(same(a, c));
            EXPECT_FALSE(same(c, d));
        }).join();
    }
    EXPECT_FALSE(same(*kept, CCert(Blob(der))));
    EXPECT_EQ(Text(kept->getSubject().getAttributeText(COID(Row::kCommonName))), "Alice");
}

TEST_F(CertTest, ReadsPemWithEveryLabelAndBareBase64) {
    const Bytes der = ReadFile(Asn1Fixture("rsa_sha1_multirdn.der"));
    HxUtil::CMemBlob b64 = HxUtil::EncodeBase64(Blob(der), 64);
    const std::string body(reinterpret_cast<const char*>(b64.Data()));
    for (const char* label : {"CERTIFICATE", "TRUSTED CERTIFICATE", "X509 CERTIFICATE"}) {
        const std::string pem = std::string("-----BEGIN ") + label + "-----\n" + body +
                                "\n-----END " + label + "-----\n";
        CCert cert(Blob(pem));
        EXPECT_EQ(Hex(cert.getEncoded()), Hex(der)) << label;
        EXPECT_EQ(Text(cert.getSubject().getAttributeText(COID(Row::kCommonName))), "Bob");
    }
    CCert bare(Blob(body));
    EXPECT_EQ(Hex(bare.getEncoded()), Hex(der));
}

TEST_F(CertTest, MalformedBytesFailAtFirstUse) {
    for (const Bytes& bad : {Bytes{}, Bytes{0x30, 0x03, 0x02, 0x01, 0x01}, Bytes{0x04, 0x00}}) {
        CCert cert(Blob(bad)); // never rejected at construction
        const Failure f = Catch([&] { cert.getSubject(); });
        EXPECT_EQ(f.code, HxCrypt::kCertReadError) << Hex(bad);
        EXPECT_NE(f.innermost, 0u);
        EXPECT_NE(f.innermost, f.code);
    }
    // A good outer structure with a broken TBS fails only the second stage.
    Bytes der = ReadFile(Asn1Fixture("v1.der"));
    ASSERT_EQ(der[8], 0x02); // the serial number's INTEGER tag (no version field in v1)
    der[8] = 0x04;
    CCert cert(Blob(der));
    EXPECT_NO_THROW(cert.getTBSEncoding());
    EXPECT_NO_THROW(cert.getSignatureAlgorithm());
    EXPECT_EQ(Catch([&] { cert.getSerialNumber(); }).code, HxCrypt::kCertReadError);
}

// Both unique identifiers (one of 12 bits) survive decoding into the to-be-signed values and
// writing the certificate again from them.
TEST_F(CertTest, UniqueIdentifiersSurviveWritingFromValues) {
    for (const char* file : {"uid_v3.der", "uid_v2.der"}) {
        SCOPED_TRACE(file);
        const Bytes der = ReadFile(UidFixture(file));
        const CCert cert(Blob(der));
        EXPECT_EQ(Hex(cert.getIssuerUniqueID()), "abc0");
        EXPECT_EQ(Hex(cert.getSubjectUniqueID()), "010203");

        const HxCrypt::CCertImpl impl(Blob(der));
        const HxCrypt::CTBSFields& fields = impl.tbs().fields;
        ASSERT_TRUE(fields.issuerUniqueID);
        EXPECT_EQ(fields.issuerUniqueID->unusedBits(), 4);
        const HxUtil::CMemBlob tbs = BER::encodeToBlob(fields.encode());
        const HxCrypt::CCertImpl::Outer& outer = impl.outer();
        const Bytes again = ToBytes(BER::encodeToBlob(
            HxCrypt::EncodeSignedCertificate(tbs, outer.signatureAlgorithm, outer.signatureValue)));
        EXPECT_EQ(Hex(again), Hex(der));
        const std::string text = Openssl("x509 -noout -text", again);
        // "label:" then, after spaces, the identifier's octets.
        const auto shows = [&](const std::string& label, const std::string& octets) {
            const size_t at = text.find(label);
            return at != std::string::npos &&
                   text.compare(text.find_first_not_of(' ', at + label.size()), octets.size(),
                                octets) == 0;
        };
        EXPECT_TRUE(shows("Issuer Unique ID:", "ab:c0")) << text;
        EXPECT_TRUE(shows("Subject Unique ID:", "01:02:03")) << text;
    }
    // A certificate without them has none.
    EXPECT_EQ(CCert(Blob(ReadFile(Asn1Fixture("rsa_sha256.der")))).getIssuerUniqueID().Size(), 0u);
}

TEST_F(CertTest, KeepsNonMinimalTbsLengthByteForByte) {
    const Bytes der = ReadFile(Asn1Fixture("rsa_sha256.der"));
    // Outer 30 82 hh ll, TBS 30 82 hh ll: rewrite the TBS length in the three-octet form.
    ASSERT_EQ(der[0], 0x30);
    ASSERT_EQ(der[1], 0x82);
    ASSERT_EQ(der[4], 0x30);
    ASSERT_EQ(der[5], 0x82);
    Bytes odd(der.begin(), der.begin() + 4);
    const uint32_t outer = (der[2] << 8 | der[3]) + 1;
    odd[2] = static_cast<uint8_t>(outer >> 8);
    odd[3] = static_cast<uint8_t>(outer);
    odd.insert(odd.end(), {0x30, 0x83, 0x00, der[6], der[7]});
    odd.insert(odd.end(), der.begin() + 8, der.end());
    CCert cert(Blob(odd));
    const uint32_t tbsLength = der[6] << 8 | der[7];
    const Bytes tbs(odd.begin() + 4, odd.begin() + 4 + 5 + tbsLength);
    EXPECT_EQ(Hex(cert.getTBSEncoding()), Hex(tbs));
    EXPECT_EQ(Text(cert.getSubject().getAttributeText(COID(Row::kCommonName))), "Alice");
    EXPECT_EQ(Hex(cert.getEncoded()), Hex(odd));
}

TEST_F(CertTest, ExtensionsFindTypedValuesAndOrder) {
    const Bytes der = ReadFile(Asn1Fixture("rsa_sha256.der"));
    CCert cert(Blob(der));
    HxCrypt::IExtensions& ext = cert.getExtensions();
    EXPECT_FALSE(ext.find(COID(Row::kBasicConstraints)) == ext.mutableEnd());
    auto* bc = HxCrypt::getCertExtension<HxCrypt::CBasicConstraints>(cert);
    ASSERT_NE(bc, nullptr);
    EXPECT_TRUE(bc->isCA());
    EXPECT_EQ(bc->getPathLen(), 2);
    // Asked again: the same object, decoded once.
    EXPECT_EQ(HxCrypt::getCertExtension<HxCrypt::CBasicConstraints>(cert), bc);
    auto* ku = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert);
    ASSERT_NE(ku, nullptr);
    EXPECT_TRUE(ku->isSet(0));
    EXPECT_TRUE(ku->isSet(1));
    EXPECT_FALSE(ku->isSet(2));
    EXPECT_TRUE((*ext.find(COID(Row::kKeyUsage))).isCritical());
    EXPECT_EQ(HxCrypt::getCertExtension<HxCrypt::CPrivateKeyUsagePeriod>(cert), nullptr);
    // Asking for key usage through an item of another type is refused.
    auto bcItem = ext.find(COID(Row::kBasicConstraints));
    EXPECT_EQ(
        Catch([&] { HxCrypt::getTypedValue<HxCrypt::CUsageBits>(*bcItem, Row::kKeyUsage); }).code,
        HxCrypt::kTypeMismatch);
    // Iteration runs from the last extension in the DER to the first.
    std::vector<std::string> seen;
    for (auto it = ext.begin(); !(it == ext.end()); ++it)
        seen.push_back(it->getType().toDotted());
    const std::string text = Openssl("asn1parse", der);
    std::vector<size_t> positions;
    for (const char* oid :
         {"Subject Alternative Name", "Key Usage", "Extended Key Usage", "Basic Constraints"})
        positions.push_back(text.find(oid));
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front(), "2.5.29.19"); // basicConstraints, written last by openssl
    EXPECT_LT(positions[0], positions[3]);
    // The decoded certificate writes its TBS unchanged even after typed lookups.
    EXPECT_EQ(Hex(cert.getEncoded()), Hex(der));
}

TEST_F(CertTest, RepeatedExtensionFindsTheLastInDer) {
    const HxUtil::CMemBlob der = Build(CN("Twice"), {0x01}, [](HxCrypt::IExtensions& e) {
        e.add(COID(Row::kBasicConstraints), false, HxCrypt::CBasicConstraints(false, -1));
        e.add(COID(Row::kBasicConstraints), true, HxCrypt::CBasicConstraints(true, 7));
    });
    CCert cert(der);
    auto* bc = HxCrypt::getCertExtension<HxCrypt::CBasicConstraints>(cert);
    ASSERT_NE(bc, nullptr);
    EXPECT_TRUE(bc->isCA());
    EXPECT_EQ(bc->getPathLen(), 7);
    // Written in the order added: openssl shows the non-critical one first.
    const std::string text = Openssl("asn1parse", ToBytes(der));
    const size_t first = text.find("X509v3 Basic Constraints");
    ASSERT_NE(first, std::string::npos);
    const size_t critical = text.find("BOOLEAN", first);
    const size_t second = text.find("X509v3 Basic Constraints", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_GT(critical, second);
    // erase and clear.
    HxCrypt::IExtensions& ext = cert.getExtensions();
    ext.erase(ext.find(COID(Row::kBasicConstraints)));
    auto* left = HxCrypt::getCertExtension<HxCrypt::CBasicConstraints>(cert);
    ASSERT_NE(left, nullptr);
    EXPECT_FALSE(left->isCA());
    ext.clear();
    EXPECT_TRUE(ext.begin() == ext.end());
}

TEST_F(CertTest, BuiltCertificateVerifiesInOpenssl) {
    HxCrypt::CCertName name = CN("Builder Test");
    name.addAttribute(COID(Row::kOrganizationName), HxUtil::CText("Acme"));
    const HxUtil::CMemBlob der = Build(name, {0x00, 0x9a, 0x01}, [](HxCrypt::IExtensions& e) {
        HxCrypt::CUsageBits ku;
        ku.setBit(5, true);
        e.add(COID(Row::kKeyUsage), true, ku);
        e.add(COID(Row::kBasicConstraints), true, HxCrypt::CBasicConstraints(true, -1));
    });
    ASSERT_GT(der.Size(), 0u);
    TempDir dir;
    WriteFile(dir.File("c.der"), ToBytes(der));
    Shell("openssl x509 -inform DER -in " + Quote(dir.File("c.der").string()) + " -out " +
          Quote(dir.File("c.pem").string()));
    const std::string pem = Quote(dir.File("c.pem").string());
    EXPECT_NE(Shell("openssl verify -CAfile " + pem + " " + pem + " 2>&1").find("OK"),
              std::string::npos);
    const std::string text = Shell("openssl x509 -noout -text -in " + pem);
    EXPECT_NE(text.find("Version: 3"), std::string::npos);
    EXPECT_NE(text.find("Serial Number: 39425 (0x9a01)"), std::string::npos) << text;
    EXPECT_NE(text.find("CN = Builder Test, O = Acme"), std::string::npos) << text;
    EXPECT_NE(text.find("Certificate Sign"), std::string::npos);
    CCert cert(der);
    EXPECT_EQ(cert.getVersion(), 3);
    EXPECT_TRUE(cert.getSubject() == name);
}

TEST_F(CertTest, BuilderFixesEmptySerialAndReversedValidity) {
    const HxUtil::CMemBlob der = Build(CN("Reversed"), {}, {}, -1);
    CCert cert(der);
    EXPECT_EQ(Hex(cert.getSerialNumber()), "00");
    const auto seconds = [](const HxUtil::CTime& t) {
        const HxUtil::CMemBlob g = t.ToBytes(24);
        return std::string(reinterpret_cast<const char*>(g.Data()), 14);
    };
    const std::string nb = seconds(cert.getNotBefore()), na = seconds(cert.getNotAfter());
    EXPECT_EQ(std::stoi(na.substr(0, 4)), std::stoi(nb.substr(0, 4)) + 1);
    EXPECT_EQ(na.substr(4), nb.substr(4));
}

TEST_F(CertTest, ComparesByIdentifierAndEncoding) {
    const HxUtil::CMemBlob a = Build(CN("Acme Root"), {0x05});
    const HxUtil::CMemBlob b = Build(CN("ACME ROOT"), {0x05});
    const HxUtil::CMemBlob c = Build(CN("ACME ROOT"), {0x06});
    CCert ca(a), cb(b), cc(c);
    EXPECT_TRUE(HxCrypt::sameCertID(ca, cb)); // printable values compare without case
    EXPECT_FALSE(HxCrypt::sameCertID(ca, cc));
    EXPECT_TRUE(HxCrypt::sameCertID(a, cb));
    EXPECT_TRUE(HxCrypt::encodingEquals(ca, CCert(a)));
    EXPECT_FALSE(HxCrypt::encodingEquals(ca, cb));
    EXPECT_TRUE(HxCrypt::encodingEquals(ca, a));
    EXPECT_TRUE(HxCrypt::encodingEquals(a, ca));
    EXPECT_FALSE(HxCrypt::encodingEquals(ca, HxUtil::CMemBlob()));
    EXPECT_FALSE(HxCrypt::encodingEquals(HxUtil::CMemBlob(), ca));
    // Copies share; decode replaces only the target.
    CCert copy(ca);
    copy.decode(c);
    EXPECT_TRUE(HxCrypt::encodingEquals(copy, cc));
    EXPECT_TRUE(HxCrypt::encodingEquals(ca, a));
}

// Key identifiers name a certificate by its own subject key identifier, else by the two
// identifiers computed from its key; attribute certificates are never named.
TEST_F(CertTest, KeyIdentifierNamesTheCertificate) {
    using HxCrypt::CKeyIdentifier;
    const CCert rich(Blob(ReadFile(Asn1Fixture("cms/rich_ext.der"))));
    const auto* own = HxCrypt::getCertExtension<CKeyIdentifier>(rich);
    ASSERT_NE(own, nullptr);
    const CCert plain(Build(CN("No Identifier"), {0x07}));
    ASSERT_EQ(HxCrypt::getCertExtension<CKeyIdentifier>(plain), nullptr);
    const HxUtil::CMemBlob spki = plain.getPublicKey().getEncoded();
    const HxCrypt::CAttrCert attr(Blob(ReadFile(Asn1Fixture("cms/attrcert_v2.der"))));
    const CKeyIdentifier sha1(HxCrypt::keyIdentifierSHA1(spki), false);
    const CKeyIdentifier shortId(HxCrypt::keyIdentifierShort(spki), false);
    const CKeyIdentifier richShort(HxCrypt::keyIdentifierShort(rich.getPublicKey().getEncoded()),
                                   false);
    const struct {
        const CKeyIdentifier& id;
        const HxCrypt::IBaseCert& cert;
        bool expected;
    } cases[] = {
        {*own, rich, true},
        {richShort, rich, false}, // its own identifier decides, not its key
        {sha1, plain, true},
        {shortId, plain, true},
        {CKeyIdentifier(Blob(FromHex("0102030405")), false), plain, false},
        {CKeyIdentifier(), plain, false},
        {sha1, attr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HxCrypt::certMatchesKeyIdentifier(c.id, c.cert), c.expected);
    EXPECT_TRUE(HxCrypt::keyIdentifierMatches(*own, rich));
}
