// Attribute certificates through the certificate interface: the asn1crypto-made fixtures of
// testdata/asn1/cms (make_attrcert.py), their holder test against certificates built here,
// and copies.
#include "CryptoTestSupport.h"

#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Certificates/CertFactory.h>
#include <HxCrypt/Keys/KeyPair.h>
#include <HxCrypt/Algorithms/OIDRows.h>

using namespace cryptotest;
using HxCrypt::COID;
namespace Row = HxCrypt::OIDRow;

namespace {

Bytes AttrFixture(const std::string& name) {
    return ReadFile(TestDataDir() / "asn1" / "cms" / name);
}

class CertAttrTest : public CryptoTest {
protected:
    // A certificate with that issuer common name and serial number.
    HxUtil::CMemBlob Issued(const char* issuerCN, const Bytes& serial, const char* subjectCN) {
        if (!key_)
            key_ = std::make_unique<HxCrypt::CKeyPair>(
                HxCrypt::generateKeyPair(COID(Row::kRsaEncryption), 512));
        HxCrypt::CCertName issuer, subject;
        issuer.addAttribute(COID(Row::kCommonName), HxUtil::CText(issuerCN));
        if (subjectCN) subject.addAttribute(COID(Row::kCommonName), HxUtil::CText(subjectCN));
        std::unique_ptr<HxCrypt::CCertFactoryImpl> f(HxCrypt::createCertFactory(
            issuer, key_->privateKey, HxCrypt::CAlgorithmID(COID(Row::kSha256WithRSAEncryption))));
        const HxUtil::CTime now;
        return f->build(key_->publicKey, subject, Blob(serial), now, HxCrypt::addYears(now, 1));
    }
    void TearDown() override { key_.reset(); }
    std::unique_ptr<HxCrypt::CKeyPair> key_;
};

} // namespace

TEST_F(CertAttrTest, VersionTwoReadsThroughTheCertificateInterface) {
    const Bytes der = AttrFixture("attrcert_v2.der");
    HxCrypt::CAttrCert ac(Blob(der));
    const HxCrypt::IBaseCert& cert = ac;
    EXPECT_TRUE(cert.isAttributeCert());
    EXPECT_FALSE(cert.isPublicKeyCert());
    EXPECT_EQ(ac.getVersion(), 2);
    EXPECT_EQ(Hex(cert.getEncoded()), Hex(der));
    EXPECT_EQ(Hex(cert.getSerialNumber()), "4d");
    EXPECT_TRUE(cert.getSubject().isEmpty());
    EXPECT_EQ(HxUtil::ToString(cert.getIssuer().toString()), "cn=AA Fixture");
    EXPECT_TRUE(cert.getSignatureAlgorithm().is(Row::kSha256WithRSAEncryption));
    EXPECT_EQ(Hex(cert.getSignatureValue()), "010203");
    EXPECT_EQ(Digits(cert.getNotBefore()), "20240102030405");
    EXPECT_EQ(Digits(cert.getNotAfter()), "20510102030405");
    ASSERT_EQ(ac.attributeCount(), 1u);
    EXPECT_EQ(ac.getAttributeType(0).toDotted(), "2.5.4.72");
    // The value set is kept as it was read: a SET element found whole in the certificate.
    const std::string values = Hex(ac.getAttributeValues(0));
    EXPECT_EQ(values.substr(0, 2), "31");
    EXPECT_NE(Hex(der).find("0603550448" + values), std::string::npos) << values;
    EXPECT_EQ(HxUtil::Distance(cert.getIssuerNamesBegin(), cert.getIssuerNamesEnd()), 1u);
    // The TBS bytes are the acinfo element: the certificate starts with its header and then it.
    const HxUtil::CMemBlob tbs = cert.getTBSEncoding();
    const size_t header = der[1] & 0x80 ? 2 + (der[1] & 0x7f) : 2;
    EXPECT_EQ(Hex(der).find(Hex(tbs)), 2 * header);
    EXPECT_TRUE(HxCrypt::encodingEquals(HxCrypt::CAttrCert(ac), cert));
}

TEST_F(CertAttrTest, HolderTest) {
    HxCrypt::CAttrCert v2(Blob(AttrFixture("attrcert_v2.der")));
    HxCrypt::CAttrCert v1(Blob(AttrFixture("attrcert_v1.der")));
    EXPECT_EQ(v1.getVersion(), 1);
    // The base certificate: issuer CN=AA Fixture, serial 4660 (0x1234).
    const HxCrypt::CCert holder(Issued("AA Fixture", {0x12, 0x34}, "Holder"));
    const HxCrypt::CCert otherSerial(Issued("AA Fixture", {0x12, 0x35}, "Holder"));
    const HxCrypt::CCert otherIssuer(Issued("BB Fixture", {0x12, 0x34}, "Holder"));
    for (const HxCrypt::CAttrCert* ac : {&v2, &v1}) {
        EXPECT_TRUE(ac->isHolder(holder));
        EXPECT_FALSE(ac->isHolder(otherSerial));
        EXPECT_FALSE(ac->isHolder(otherIssuer));
    }
    EXPECT_NE(Catch([] { HxCrypt::CAttrCert bad(Blob(FromHex("3000"))); }).code, 0u);
}

// make_holders.py: holders naming two issuers, a base certificate with an issuer unique ID,
// and entity names only; candidates with an empty subject, with and without an rfc822Name
// subjectAltName.
TEST_F(CertAttrTest, HolderFormsAndCandidates) {
    const HxCrypt::CCert holder(Issued("AA Fixture", {0x12, 0x34}, "Holder"));
    const HxCrypt::CCert san(Blob(AttrFixture("san_cert.der")));
    const HxCrypt::CCert nosan(Blob(AttrFixture("nosan_cert.der")));
    ASSERT_TRUE(san.getSubject().isEmpty());
    struct Case {
        const char* fixture;
        const HxCrypt::CCert& candidate;
        bool expected;
    } cases[] = {
        {"holder_two_issuers.der", holder, false}, // one of the two is the issuer: still false
        {"holder_uid.der", holder, true},          // the candidate has no issuer unique ID
        {"holder_entity.der", san, true},          {"holder_entity.der", nosan, false},
        {"holder_entity.der", holder, false}, // CN=Holder is not among the entity names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const HxCrypt::CAttrCert ac(Blob(AttrFixture(c.fixture)));
        EXPECT_EQ(ac.isHolder(c.candidate), c.expected);
        EXPECT_EQ(ac.getHolder().matches(c.candidate), c.expected);
    }

    const HxCrypt::CBaseName uidHolder =
        HxCrypt::CAttrCert(Blob(AttrFixture("holder_uid.der"))).getHolder();
    const std::unique_ptr<HxCrypt::CIssuerSerial> base = uidHolder.getBaseCertificateID();
    ASSERT_TRUE(base);
    EXPECT_EQ(Hex(base->getSerialNumber()), "1234");
    EXPECT_EQ(Hex(base->getIssuerUID()), "aa");
    EXPECT_EQ(HxUtil::Distance(base->getIssuerNamesBegin(), base->getIssuerNamesEnd()), 1u);
    EXPECT_EQ(uidHolder.getEntityNamesBegin(), uidHolder.getEntityNamesEnd());

    const HxCrypt::CBaseName entity =
        HxCrypt::CAttrCert(Blob(AttrFixture("holder_entity.der"))).getHolder();
    EXPECT_FALSE(entity.getBaseCertificateID());
    ASSERT_EQ(HxUtil::Distance(entity.getEntityNamesBegin(), entity.getEntityNamesEnd()), 2u);
    EXPECT_EQ(HxUtil::ToString(entity.getEntityNamesBegin()->getRFC822Name()), "other@example.com");

    // The IssuerSerial read on its own, and a copy of a holder outliving its certificate.
    const HxCrypt::CIssuerSerial alone(Blob(FromHex("3008300382016102010b")));
    EXPECT_EQ(Hex(alone.getSerialNumber()), "0b");
    EXPECT_EQ(HxCrypt::CBaseName(entity).matches(san), true);
}
