// General names, the SEQUENCE OF and scalar codecs, and the key-usage, constraint and
// key-identifier extensions, with the extensions of an openssl-made certificate.
#include "Asn1TestSupport.h"

#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/CMS/TypeValue.h>

#include <map>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::CGeneralName;
using HxCrypt::COID;
using namespace HxCrypt::OIDRow;

namespace {

class Asn1ExtensionTest : public asn1test::HostTest {};

std::string Encoded(const HxCrypt::ICodec& c) {
    return Hex(HxCrypt::EncodeToBlob(c));
}

std::string Utf8(const HxUtil::IConstText& t) {
    const HxUtil::CMemBlob b = HxUtil::ToBytes(t, 12);
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

TEST_F(Asn1ExtensionTest, GeneralNames) {
    const CGeneralName dns(Bytes("82 0B 65 78 61 6D 70 6C 65 2E 63 6F 6D"));
    EXPECT_EQ(dns.type(), CGeneralName::kDNSName);
    EXPECT_EQ(Utf8(dns.getDNSName()), "example.com");
    EXPECT_EQ(Encoded(dns), "82 0B 65 78 61 6D 70 6C 65 2E 63 6F 6D");
    EXPECT_EQ(FailureOf([&] { dns.getURI(); }).code, 0x21000003u);
    EXPECT_EQ(FailureOf([&] { dns.getURI(); }).file, "CertExtensions");

    const char* dir = "A4 10 30 0E 31 0C 30 0A 06 03 55 04 03 0C 03 42 6F 62";
    const CGeneralName directory(Bytes(dir));
    EXPECT_EQ(directory.type(), CGeneralName::kDirectoryName);
    EXPECT_EQ(Hex(directory.value()), "30 0E 31 0C 30 0A 06 03 55 04 03 0C 03 42 6F 62");
    EXPECT_EQ(Encoded(directory), dir);
    EXPECT_EQ(directory.getDirectoryName().attributeCount(), 1u);

    const CGeneralName other(Bytes("A0 0C 06 03 2A 03 04 A0 05 0C 03 61 62 63"));
    EXPECT_EQ(Hex(other.value()), "30 0C 06 03 2A 03 04 A0 05 0C 03 61 62 63");
    EXPECT_EQ(Encoded(other), "A0 0C 06 03 2A 03 04 A0 05 0C 03 61 62 63");
    const HxCrypt::CTVPair otherName = other.getOtherName();
    EXPECT_EQ(otherName.getType().toDotted(), "1.2.3.4");
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(*otherName.getValue())), "A0 05 0C 03 61 62 63");

    EXPECT_EQ(FailureOf([] { CGeneralName(Bytes("89 01 00")); }).code, 0x21000003u);
    EXPECT_EQ(FailureOf([] { CGeneralName(Bytes("02 01 00")); }).code, 0x21000003u);
    EXPECT_EQ(Encoded(CGeneralName()), "");

    const auto [address, mask] =
        CGeneralName(Bytes("87 08 C0 A8 00 00 FF FF 00 00")).getIPAddress();
    EXPECT_EQ(Utf8(address), "192.168.0.0");
    EXPECT_EQ(Utf8(mask), "255.255.0.0");
    const auto [v4, none] = CGeneralName(Bytes("87 04 0A 00 00 01")).getIPAddress();
    EXPECT_EQ(Utf8(v4), "");
    EXPECT_EQ(Utf8(none), "");

    CGeneralName uri;
    uri.setURI(HxUtil::CText("http://example.com/crl"));
    EXPECT_EQ(uri.type(), CGeneralName::kURI);
    EXPECT_EQ(Encoded(uri),
              "86 16 68 74 74 70 3A 2F 2F 65 78 61 6D 70 6C 65 2E 63 6F 6D 2F 63 72 6C");
    EXPECT_TRUE(uri == CGeneralName(HxCrypt::EncodeToBlob(uri)));
    EXPECT_FALSE(dns ==
                 CGeneralName(Bytes("82 0B 45 78 61 6D 70 6C 65 2E 63 6F 6D"))); // bytes differ
    EXPECT_TRUE(directory ==
                CGeneralName(Bytes("A4 10 30 0E 31 0C 30 0A 06 03 55 04 03 13 03 62 6F 62")));
}

TEST_F(Asn1ExtensionTest, SequenceOfAndScalars) {
    const char* san =
        "30 2C 81 11 61 6C 69 63 65 40 65 78 61 6D 70 6C 65 2E 63 6F 6D 82 03 77 77 77"
        " 86 12 68 74 74 70 3A 2F 2F 65 78 61 6D 70 6C 65 2E 63 6F 6D";
    HxCrypt::CSubjectAltName names(Bytes(san));
    ASSERT_EQ(names.size(), 3u);
    auto it = names.begin();
    EXPECT_EQ((*it)->type(), CGeneralName::kRFC822Name);
    EXPECT_EQ((*++it)->type(), CGeneralName::kDNSName);
    EXPECT_EQ((*++it)->type(), CGeneralName::kURI);
    EXPECT_EQ(Encoded(names), Hex(Bytes(san)));
    std::unique_ptr<HxCrypt::ICodec> copy(names.clone());
    EXPECT_NE(dynamic_cast<HxCrypt::CSubjectAltName*>(copy.get()), nullptr);
    EXPECT_EQ(Encoded(*copy), Hex(Bytes(san)));

    // A failed read keeps the list.
    EXPECT_NE(FailureOf([&] { names.decode(Bytes("31 00")); }).code, 0u);
    EXPECT_EQ(names.size(), 3u);
    names.decode(Bytes("30 00"));
    EXPECT_EQ(names.size(), 0u);
    EXPECT_EQ(Encoded(names), "30 00");

    EXPECT_EQ(HxCrypt::CInt32Codec(Bytes("02 01 FF")).value(), -1);
    EXPECT_EQ(HxCrypt::CInt32Codec(Bytes("02 04 7F FF FF FF")).value(), 0x7FFFFFFF);
    EXPECT_EQ(FailureOf([] { HxCrypt::CInt32Codec(Bytes("02 05 01 00 00 00 00")); }).code,
              0x21000003u);
    EXPECT_EQ(Encoded(HxCrypt::CInt32Codec(-129)), "02 02 FF 7F");
    EXPECT_TRUE(HxCrypt::CBooleanCodec(Bytes("01 01 FF")).value());
    EXPECT_EQ(HxCrypt::COIDCodec(Bytes("06 03 55 04 03")).toDotted(), "2.5.4.3");
    // GeneralizedTime reads a UTCTime and writes GeneralizedTime.
    EXPECT_EQ(
        Encoded(HxCrypt::GeneralizedTime(Bytes("17 0D 34 39 31 32 33 31 32 33 35 39 35 39 5A"))),
        "18 0F 32 30 34 39 31 32 33 31 32 33 35 39 35 39 5A");
    struct Marker : HxCrypt::CNullExtension {
        ICodec* clone() const override { return new Marker(*this); }
    } marker;
    EXPECT_EQ(Encoded(marker), "05 00");
    EXPECT_EQ(FailureOf([&] { marker.decode(Bytes("05 01 00")); }).code, 0x21000003u);
}

TEST_F(Asn1ExtensionTest, KeyUsageAndConstraints) {
    const HxCrypt::CUsageBits signOnly(Bytes("03 02 07 80"));
    EXPECT_TRUE(signOnly.isSet(0));
    for (uint32_t bit = 1; bit <= 9; ++bit)
        EXPECT_FALSE(signOnly.isSet(bit)) << bit;
    EXPECT_TRUE(signOnly.matchesTemplate(0x0001));
    const HxCrypt::CUsageBits signAndNR(Bytes("03 02 06 C0"));
    EXPECT_FALSE(signAndNR.matchesTemplate(0x0001));
    EXPECT_TRUE(signAndNR.matchesTemplate(0x3FFFD)); // field 0 is 1, fields 1 to 8 are 3
    EXPECT_FALSE(HxCrypt::CUsageBits(Bytes("03 02 07 00")).matchesTemplate(0x3FFFD));
    HxCrypt::CUsageBits built;
    built.setBit(0, true);
    built.setBit(5, true);
    EXPECT_EQ(Encoded(built), "03 02 02 84");

    const HxCrypt::CBasicConstraints empty(Bytes("30 00"));
    EXPECT_FALSE(empty.isCA());
    EXPECT_EQ(empty.getPathLen(), -1);
    EXPECT_EQ(Encoded(empty), "30 03 01 01 00");
    const HxCrypt::CBasicConstraints ca(Bytes("30 06 01 01 FF 02 01 00"));
    EXPECT_TRUE(ca.isCA());
    EXPECT_EQ(ca.getPathLen(), 0);
    EXPECT_EQ(FailureOf([] { HxCrypt::CBasicConstraints(Bytes("30 03 05 01 00")); }).code,
              0x21000003u);

    const HxCrypt::CExtendedKeyUsage eku(
        Bytes("30 14 06 08 2B 06 01 05 05 07 03 08 06 08 2B 06 01 05 05 07 03 08"));
    EXPECT_EQ(eku.purposes().size(), 2u);
    EXPECT_TRUE(eku.contains(COID(kIdKpTimeStamping)));
    EXPECT_FALSE(eku.contains(COID(kIdKpOCSPSigning)));
    EXPECT_EQ(HxUtil::Distance(eku.begin(), eku.end()), 2u);

    const HxCrypt::CAuthorityKeyIdentifier onlyIssuer(Bytes("30 08 A1 03 82 01 61 82 01 05"));
    EXPECT_EQ(onlyIssuer.keyIdentifier(), nullptr);
    EXPECT_EQ(Encoded(onlyIssuer), "30 00");
    const HxCrypt::CAuthorityKeyIdentifier aki(Bytes("30 06 80 04 01 02 03 04"));
    ASSERT_NE(aki.keyIdentifier(), nullptr);
    EXPECT_EQ(Hex(aki.keyIdentifier()->octets()), "01 02 03 04");
    EXPECT_EQ(Encoded(aki), "30 06 80 04 01 02 03 04");

    const char* period = "30 22 80 0F 32 30 32 36 30 31 30 31 30 30 30 30 30 30 5A"
                         " 81 0F 32 30 32 37 30 31 30 31 30 30 30 30 30 30 5A";
    const HxCrypt::CPrivateKeyUsagePeriod usage(Bytes(period));
    ASSERT_NE(usage.notBefore(), nullptr);
    ASSERT_NE(usage.notAfter(), nullptr);
    EXPECT_EQ(Encoded(usage), Hex(Bytes(period)));
    EXPECT_EQ(Encoded(HxCrypt::CPrivateKeyUsagePeriod(Bytes("30 00"))), "30 00");
}

// The extensions of an openssl certificate read through the typed values.
TEST_F(Asn1ExtensionTest, CertificateExtensions) {
    const HxUtil::CMemBlob cert = asn1test::FileBytes(asn1test::TestData("rsa_sha256.der"));
    std::map<std::string, HxCrypt::CTVPair> extensions;
    std::map<std::string, HxUtil::CMemBlob> raw;
    HxUtil::CMemBlob spki;
    {
        BER::CDecoder d(cert);
        d.beginConstructed(0, 16);
        d.beginConstructed(0, 16);
        for (int i = 0; i < 6; ++i)
            d.readEncoded(); // version to subject
        spki = d.readEncoded();
        d.beginConstructed(0x80, 3);
        d.beginConstructed(0, 16);
        while (d.hasMore()) {
            d.beginConstructed(0, 16);
            const COID id = d.readOID();
            if (d.currentRecord().number == 1) d.readBoolean();
            const HxUtil::CMemBlob value = d.readOctetString();
            raw.emplace(id.toDotted(), value);
            extensions.emplace(id.toDotted(), HxCrypt::CTVPair(id, value));
            d.endConstructed(0, 16);
        }
    }
    ASSERT_EQ(extensions.size(), 6u);
    auto& ski = extensions.at("2.5.29.14");
    auto* subjectKeyId =
        HxCrypt::getTypedValue<HxCrypt::CKeyIdentifier>(ski, kSubjectKeyIdentifier);
    ASSERT_NE(subjectKeyId, nullptr);
    // openssl computes the subject key identifier by method 1.
    EXPECT_EQ(Hex(subjectKeyId->octets()), Hex(HxCrypt::keyIdentifierSHA1(spki)));
    EXPECT_EQ(HxCrypt::getTypedValue<HxCrypt::CKeyIdentifier>(ski, kSubjectKeyIdentifier),
              subjectKeyId);
    EXPECT_EQ(FailureOf([&] { HxCrypt::getTypedValue<HxCrypt::CUsageBits>(ski, kKeyUsage); }).code,
              0x22000014u);

    auto* aki = HxCrypt::getTypedValue<HxCrypt::CAuthorityKeyIdentifier>(extensions.at("2.5.29.35"),
                                                                         kAuthorityKeyIdentifier);
    ASSERT_NE(aki->keyIdentifier(), nullptr);
    EXPECT_TRUE(HxCrypt::keyIdentifierMatches(*aki->keyIdentifier(), subjectKeyId, spki));
    EXPECT_TRUE(HxCrypt::keyIdentifierMatches(*aki->keyIdentifier(), nullptr, spki));
    const HxCrypt::CKeyIdentifier shortId(HxCrypt::keyIdentifierShort(spki), false);
    EXPECT_EQ(shortId.octets().Size(), 8u);
    EXPECT_EQ(shortId.octets().Data()[0] & 0xF0, 0x40);
    EXPECT_TRUE(HxCrypt::keyIdentifierMatches(shortId, nullptr, spki));
    EXPECT_FALSE(HxCrypt::keyIdentifierMatches(shortId, subjectKeyId, spki));
    EXPECT_FALSE(HxCrypt::keyIdentifierMatches(HxCrypt::CKeyIdentifier(Bytes("01 02"), false),
                                               nullptr, spki));

    auto* san = HxCrypt::getTypedValue<HxCrypt::CSubjectAltName>(extensions.at("2.5.29.17"),
                                                                 kSubjectAltName);
    ASSERT_EQ(san->size(), 4u);
    std::vector<std::string> texts;
    for (const CGeneralName* n : *san) {
        switch (n->type()) {
        case CGeneralName::kRFC822Name:
            texts.push_back("email:" + Utf8(n->getRFC822Name()));
            break;
        case CGeneralName::kDNSName:
            texts.push_back("DNS:" + Utf8(n->getDNSName()));
            break;
        case CGeneralName::kURI:
            texts.push_back("URI:" + Utf8(n->getURI()));
            break;
        default:
            texts.push_back("IP:" + Hex(n->value()));
        }
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"email:alice@example.com", "DNS:www.example.com",
                                        "URI:http://example.com/x", "IP:04 04 0A 00 00 01"}));

    auto* usage =
        HxCrypt::getTypedValue<HxCrypt::CUsageBits>(extensions.at("2.5.29.15"), kKeyUsage);
    EXPECT_TRUE(usage->isSet(0) && usage->isSet(1) && !usage->isSet(2));
    auto* eku = HxCrypt::getTypedValue<HxCrypt::CExtendedKeyUsage>(extensions.at("2.5.29.37"),
                                                                   kExtKeyUsage);
    EXPECT_EQ(eku->purposes().size(), 3u);
    EXPECT_TRUE(eku->contains(COID::fromDotted("1.2.3.4")));
    auto* bc = HxCrypt::getTypedValue<HxCrypt::CBasicConstraints>(extensions.at("2.5.29.19"),
                                                                  kBasicConstraints);
    EXPECT_TRUE(bc->isCA());
    EXPECT_EQ(bc->getPathLen(), 2);

    // Every typed value writes back the octets it was read from.
    for (auto& [oid, pair] : extensions) {
        SCOPED_TRACE(oid);
        EXPECT_EQ(dynamic_cast<const HxCrypt::CDumbCodec*>(pair.getValue()), nullptr);
        EXPECT_EQ(Encoded(*pair.getValue()), Hex(raw.at(oid)));
    }
}

} // namespace
