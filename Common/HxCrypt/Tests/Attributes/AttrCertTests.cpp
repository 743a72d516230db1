// The attribute certificate decoders over plain implementations of their accessors:
// asn1crypto-made version 1 and version 2 certificates, and the refusals of versions,
// subjects and issuers.
#include "Asn1TestSupport.h"
#include "VectorsTests.h"

#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/X509/AttrCert.h>

#include "CertAttrParts.h"

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxUtil::CMemBlob;
using vectors::Utf8;

namespace {

using Names = HxCrypt::AttrCertNames;

struct Attribute : ASN1::ITypeValuePair {
    HxCrypt::COID type;
    CMemBlob values;
    HxCrypt::COID getType() const override { return type; }
    void setType(const HxCrypt::COID& t) override { type = t; }
    BER::CEncoderRef getValue() const override { return BER::newEncodedEncoder(values); }
    void decodeValue(BER::CDecoder& d) override { values = d.readEncoded(); }
};

struct AttrCert : X509::IAttrCert, X509::IAttrCertInfo {
    CMemBlob encoding, serial, signatureValue;
    uint8_t version = 0;
    mutable HxCrypt::CBaseNameImpl holder;
    mutable Names issuer;
    mutable HxCrypt::CAlgorithmID signature;
    HxUtil::CTime notBefore{1}, notAfter{1};
    mutable HxCrypt::CCollectionOf<Attribute, ASN1::ITypeValuePair> attributes;
    mutable vectors::Extensions extensions;

    X509::IAttrCertInfo* getInfo() const override { return const_cast<AttrCert*>(this); }
    HxCrypt::ICodec* getSignatureAlgorithm() const override { return &signature; }
    void setSignatureValue(const HxUtil::IConstMem& b) override { signatureValue = CMemBlob(b); }
    void setEncoding(const HxUtil::IConstMem& der) override { encoding = CMemBlob(der); }
    void setVersion(uint8_t v) override { version = v; }
    X509::IBaseName* getHolder() const override { return &holder; }
    X509::IGeneralNames* getIssuer() const override { return &issuer; }
    HxCrypt::ICodec* getSignature() const override { return &signature; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = CMemBlob(s); }
    void setNotBefore(const HxUtil::CTime& t) override { notBefore = t; }
    void setNotAfter(const HxUtil::CTime& t) override { notAfter = t; }
    ASN1::ICollectionOf<ASN1::ITypeValuePair>* getAttributes() const override {
        return &attributes;
    }
    void setIssuerUniqueID(const HxUtil::IConstMem&) override {}
    X509::IExtensionCollection* getExtensions() const override { return &extensions; }

    void read(const HxUtil::IConstMem& der) {
        BER::CDecoder d(der);
        static_cast<X509::IAttrCert&>(*this).decode(d);
    }
    void readInfo(const std::string& hex) {
        BER::CDecoder d(Bytes(hex));
        static_cast<X509::IAttrCertInfo&>(*this).decode(d);
    }
};

// The acinfo element of an attribute certificate.
CMemBlob InfoOf(const CMemBlob& der) {
    BER::CDecoder d(der);
    d.beginConstructed(0, 16);
    return d.readEncoded();
}

std::string Digits(const HxUtil::CTime& t) {
    const CMemBlob text = t.ToBytes(24);
    return std::string(reinterpret_cast<const char*>(text.Data()), 14);
}

class AttrCertTest : public asn1test::HostTest {};

TEST_F(AttrCertTest, Asn1cryptoCertificatesOfBothVersions) {
    const CMemBlob v2der = asn1test::FileBytes(asn1test::TestData("cms/attrcert_v2.der"));
    AttrCert v2;
    v2.read(v2der);
    EXPECT_EQ(v2.version, 2);
    EXPECT_EQ(Hex(v2.encoding), Hex(InfoOf(v2der)));
    EXPECT_EQ(Hex(v2.serial), "4D");
    EXPECT_EQ(Hex(v2.holder.baseCertificateID.serial), "12 34");
    ASSERT_EQ(v2.holder.entityName.size(), 1u);
    EXPECT_EQ(Utf8(v2.holder.entityName.front()->getRFC822Name()), "a@example.com");
    ASSERT_EQ(v2.issuer.size(), 1u);
    EXPECT_EQ(v2.issuer.front()->type(), HxCrypt::CGeneralName::kDirectoryName);
    EXPECT_EQ(Digits(v2.notBefore), "20240102030405");
    EXPECT_EQ(Digits(v2.notAfter), "20510102030405"); // GeneralizedTime
    EXPECT_EQ(v2.attributes.size(), 1u);
    EXPECT_EQ(Hex(v2.signatureValue), "01 02 03");

    const CMemBlob v1der = asn1test::FileBytes(asn1test::TestData("cms/attrcert_v1.der"));
    AttrCert v1;
    v1.read(v1der);
    EXPECT_EQ(v1.version, 1);
    EXPECT_EQ(Hex(v1.holder.baseCertificateID.serial), "12 34");
    EXPECT_EQ(v1.holder.entityName.size(), 0u);
    EXPECT_EQ(v1.issuer.size(), 1u);
    EXPECT_EQ(Hex(v1.serial), "4E");
}

// An info of the given head (version, holder or subject, issuer) and a fixed tail: signature
// algorithm, serial 5, validity and no attributes.
std::string Info(const std::string& head) {
    const std::string tail = "30 03 06 01 2A 02 01 05 30 1E 17 0D 32 34 30 31 30 32 30 33 30 "
                             "34 30 35 5A 17 0D 32 35 30 31 30 32 30 33 30 34 30 35 5A 30 00";
    const CMemBlob body = Bytes(head + " " + tail);
    const uint8_t length = static_cast<uint8_t>(body.Size());
    return "30 " + Hex(CMemBlob(&length, 1)) + " " + Hex(body);
}

// GeneralNames with one DNS name "a", and an IssuerSerial over it with serial 7.
const std::string kNames = "30 03 82 01 61";
const std::string kIssuerSerial = "30 08 30 03 82 01 61 02 01 07";

TEST_F(AttrCertTest, VersionsSubjectsAndIssuers) {
    struct Case {
        std::string head;
        uint32_t code, cause;
    } cases[] = {
        {"A0 0A " + kIssuerSerial + " " + kNames, 0, 0},          // v1, no version
        {"02 01 00 A0 0A " + kIssuerSerial + " " + kNames, 0, 0}, // v1, version 0
        {"02 01 02 A0 0A " + kIssuerSerial + " " + kNames, 0x21000050u, ASN1::kVersionError},
        {"A0 0A " + kIssuerSerial + " A1 05 " + kNames + " " + kNames, 0x21000050u,
         X509::kAttrCertBothSubjects},
        // v2: v2Form with issuerName and a baseCertificateID; v1Form; v2Form without a name.
        {"02 01 01 30 00 A0 11 " + kNames + " A0 0A " + kIssuerSerial, 0, 0},
        {"02 01 01 30 00 " + kNames, 0, 0},
        {"02 01 01 30 00 A0 0C A0 0A " + kIssuerSerial, 0x21000050u, X509::kAttrCertMissingIssuer},
        // Holder with [0], [1] and [2]; with [3].
        {"02 01 01 30 17 A0 08 30 03 82 01 61 02 01 07 A1 03 82 01 62 A2 06 0A 01 00 03 01 00 " +
             kNames,
         0, 0},
        {"02 01 01 30 02 A3 00 " + kNames, 0x21000050u, BER::kDecodeError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        AttrCert cert;
        const auto f = FailureOf([&] { cert.readInfo(Info(c.head)); });
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.causeCode, c.cause);
        if (!c.code) {
            EXPECT_EQ(Hex(cert.serial), "05");
        }
    }
}

} // namespace
