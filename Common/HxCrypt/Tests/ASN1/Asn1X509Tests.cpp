// The X.509 certificate and CRL codecs over plain test implementations of their accessors:
// openssl-made certificates and a CRL read as asn1crypto reads them and write back byte for
// byte; versions, trailing fields, unique identifiers, extensions and optional CRL fields.
#include "Asn1TestSupport.h"
#include "VectorsTests.h"

#include <map>
#include <sstream>
#include <vector>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::COID;
using vectors::Compact;
using x509test::Cert;
using x509test::CRL;
using x509test::Extension;
using x509test::Extensions;

namespace {

// GeneralizedTime digits of a time, without the Z.
std::string Digits(const HxUtil::CTime& t) {
    const HxUtil::CMemBlob text = t.ToBytes(24);
    return std::string(reinterpret_cast<const char*>(text.Data()), 14);
}

std::vector<std::string> Facts(const std::string& args) {
    return asn1test::Run("/usr/bin/python3 " + asn1test::TestData("describe_cert.py") + " " + args);
}

void AddExtensionFacts(std::vector<std::string>& out, const char* where, const Extensions& exts) {
    for (const Extension* e : exts.items())
        out.push_back(std::string("extension ") + where + " " + e->id.toDotted() + " " +
                      (e->critical ? "1" : "0") + " " + Compact(Hex(e->value)));
}

class Asn1X509Test : public asn1test::HostTest {};

TEST_F(Asn1X509Test, CertificatesReadAsAsn1cryptoReadsThemAndWriteBack) {
    std::vector<std::string> files(std::begin(asn1test::kCertificates),
                                   std::end(asn1test::kCertificates));
    files.push_back("v1.der");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const HxUtil::CMemBlob der = asn1test::FileBytes(asn1test::TestData(file));
        Cert cert;
        ASSERT_EQ(FailureOf([&] { cert.read(der); }).code, 0u);
        EXPECT_EQ(Hex(cert.written()), Hex(der));

        std::vector<std::string> expected, got;
        for (const std::string& f : Facts(asn1test::TestData(file)))
            if (f.rfind("version", 0) == 0 || f.rfind("serial", 0) == 0 ||
                f.rfind("time", 0) == 0 || f.rfind("extension", 0) == 0)
                expected.push_back(f);
        got.push_back("version " + std::to_string(cert.version));
        got.push_back("serial " + Compact(Hex(cert.serial)));
        got.push_back("time not_before " + Digits(cert.notBefore));
        got.push_back("time not_after " + Digits(cert.notAfter));
        AddExtensionFacts(got, "cert", cert.extensions);
        EXPECT_EQ(got, expected);
    }
}

TEST_F(Asn1X509Test, CrlReadsAsAsn1cryptoReadsItAndWritesBack) {
    const HxUtil::CMemBlob der = asn1test::FileBytes(asn1test::TestData("crl.der"));
    CRL crl;
    ASSERT_EQ(FailureOf([&] { crl.read(der); }).code, 0u);
    EXPECT_EQ(Hex(crl.written()), Hex(der));

    std::vector<std::string> got;
    got.push_back("der issuer " +
                  Compact(Hex(BER::encodeToBlob(crl.issuer.encodeFromAttributes()))));
    got.push_back("time this_update " + Digits(crl.thisUpdate));
    ASSERT_TRUE(crl.nextUpdate);
    got.push_back("time next_update " + Digits(*crl.nextUpdate));
    for (const x509test::Entry* e : crl.entries.items()) {
        got.push_back("entry " + Compact(Hex(e->serial)) + " " + Digits(e->date));
        AddExtensionFacts(got, "entry", e->extensions);
    }
    AddExtensionFacts(got, "crl", crl.extensions);
    EXPECT_EQ(got, Facts("--crl " + asn1test::TestData("crl.der")));
}

// The TBS part's elements, each as its complete DER.
std::vector<HxUtil::CMemBlob> Children(const HxUtil::CMemBlob& seq) {
    std::vector<HxUtil::CMemBlob> out;
    BER::CDecoder d(seq);
    d.beginConstructed(0, 16);
    while (d.hasMore())
        out.push_back(d.readEncoded());
    return out;
}

HxUtil::CMemBlob Tbs(const std::string& file) {
    BER::CDecoder d(asn1test::FileBytes(asn1test::TestData(file)));
    d.beginConstructed(0, 16);
    return d.readEncoded();
}

HxUtil::CMemBlob SequenceOf(const std::vector<HxUtil::CMemBlob>& parts) {
    BER::CSequenceEncoder seq;
    BER::newSequenceEncoder(seq);
    for (const auto& p : parts)
        BER::addToConstructed(seq, BER::newEncodedEncoder(p));
    BER::CEncoderRef out;
    BER::flattenEncoder(out, seq);
    return BER::encodeToBlob(out);
}

TEST_F(Asn1X509Test, VersionsAndTrailingFields) {
    // A v1 certificate has no [0] and, without extensions, no [3].
    Cert v1;
    v1.read(asn1test::FileBytes(asn1test::TestData("v1.der")));
    EXPECT_EQ(v1.version, 1);
    EXPECT_TRUE(v1.extensions.empty());

    std::vector<HxUtil::CMemBlob> parts = Children(Tbs("rsa_sha256.der"));
    ASSERT_EQ(Hex(parts[0]), "A0 03 02 01 02");
    // [0] { INTEGER 3 } is no version.
    std::vector<HxUtil::CMemBlob> v4 = parts;
    v4[0] = Bytes("A0 03 02 01 03");
    Cert bad;
    asn1test::Failure f = FailureOf([&] { bad.readTBS(SequenceOf(v4)); });
    EXPECT_EQ(f.code, 0x21000005u);
    EXPECT_EQ(f.line, 269);
    EXPECT_EQ(f.causeCode, 0x22000013u);
    // Writing a version outside 1 to 3.
    Cert good;
    good.readTBS(SequenceOf(parts));
    good.version = 4;
    f = FailureOf([&] { static_cast<const X509::ITBSCertificate&>(good).encode(); });
    EXPECT_EQ(f.code, 0x21000004u);
    EXPECT_EQ(f.line, 192);
    EXPECT_EQ(f.causeCode, 0x22000013u);

    // [3] then [1]: both are read, in any order.
    std::vector<HxUtil::CMemBlob> trailing = parts;
    trailing.push_back(Bytes("81 02 00 AA"));
    Cert both;
    ASSERT_EQ(FailureOf([&] { both.readTBS(SequenceOf(trailing)); }).code, 0u);
    ASSERT_TRUE(both.issuerUID);
    EXPECT_EQ(Hex(both.issuerUID->bytes()), "AA");
    EXPECT_EQ(both.extensions.size(), good.extensions.size());
    EXPECT_FALSE(both.extensions.empty());
    // A fourth trailing element is left over; an unknown one is refused.
    std::vector<HxUtil::CMemBlob> four = trailing;
    four.push_back(Bytes("82 02 00 BB"));
    four.push_back(Bytes("81 02 00 CC"));
    f = FailureOf([&] { Cert().readTBS(SequenceOf(four)); });
    EXPECT_EQ(f.code, 0x21000005u);
    EXPECT_EQ(f.causeCode, 0x21000003u);
    std::vector<HxUtil::CMemBlob> unknown = parts;
    unknown.push_back(Bytes("84 00"));
    f = FailureOf([&] { Cert().readTBS(SequenceOf(unknown)); });
    EXPECT_EQ(f.code, 0x21000005u);
    EXPECT_EQ(f.causeCode, 0x10000001u);
}

TEST_F(Asn1X509Test, UniqueIdentifiersWriteBack) {
    const auto fixture = [](const std::string& name) {
        return asn1test::FileBytes(asn1test::TestData("../x509uid/" + name));
    };
    for (const char* file : {"uid_v3.der", "uid_v2.der"}) {
        SCOPED_TRACE(file);
        const HxUtil::CMemBlob der = fixture(file);
        Cert cert;
        ASSERT_EQ(FailureOf([&] { cert.read(der); }).code, 0u);
        ASSERT_TRUE(cert.issuerUID);
        ASSERT_TRUE(cert.subjectUID);
        EXPECT_EQ(Hex(cert.issuerUID->bytes()), "AB C0");
        EXPECT_EQ(cert.issuerUID->bitLength(), 12u);
        EXPECT_EQ(Hex(cert.subjectUID->bytes()), "01 02 03");
        EXPECT_EQ(cert.subjectUID->unusedBits(), 0);
        EXPECT_EQ(Hex(cert.written()), Hex(der));
    }

    // An empty identifier is still one: [2] with no bits comes back as it was.
    std::vector<HxUtil::CMemBlob> parts = Children(Tbs("../x509uid/uid_v2.der"));
    ASSERT_EQ(Hex(parts.back()), "82 04 00 01 02 03");
    parts.back() = Bytes("82 01 00");
    Cert empty;
    ASSERT_EQ(FailureOf([&] { empty.readTBS(SequenceOf(parts)); }).code, 0u);
    ASSERT_TRUE(empty.subjectUID);
    EXPECT_TRUE(empty.subjectUID->empty());
    EXPECT_EQ(Hex(empty.writtenTBS()), Hex(SequenceOf(parts)));

    // A v1 certificate has no place for them: writing one with an identifier fails.
    Cert v1;
    v1.read(fixture("uid_v2.der"));
    v1.version = 1;
    asn1test::Failure f = FailureOf([&] { v1.writtenTBS(); });
    EXPECT_EQ(f.code, 0x21000004u);
    EXPECT_EQ(f.line, 192);
    EXPECT_EQ(f.causeCode, 0x22000013u);
    v1.issuerUID.reset();
    v1.subjectUID.reset();
    EXPECT_EQ(FailureOf([&] { v1.writtenTBS(); }).code, 0u);
}

TEST_F(Asn1X509Test, Extensions) {
    auto read = [](const char* hex) {
        Extension e;
        BER::CDecoder d(Bytes(hex));
        e.decode(d);
        return e;
    };
    const Extension plain = read("30 0C 06 03 55 1D 13 04 05 30 03 01 01 FF");
    EXPECT_FALSE(plain.critical);
    EXPECT_EQ(Hex(plain.value), "30 03 01 01 FF");
    const Extension withFalse = read("30 0F 06 03 55 1D 13 01 01 00 04 05 30 03 01 01 FF");
    EXPECT_FALSE(withFalse.critical);
    EXPECT_EQ(Hex(BER::encodeToBlob(withFalse.encode())),
              "30 0C 06 03 55 1D 13 04 05 30 03 01 01 FF");
    const Extension critical = read("30 0F 06 03 55 1D 13 01 01 FF 04 05 30 03 01 01 FF");
    EXPECT_TRUE(critical.critical);
    EXPECT_EQ(Hex(BER::encodeToBlob(critical.encode())),
              "30 0F 06 03 55 1D 13 01 01 FF 04 05 30 03 01 01 FF");
    const asn1test::Failure f = FailureOf([&] { read("30 07 06 03 55 1D 13 04 00"); });
    EXPECT_EQ(f.code, 0x21000005u);
    EXPECT_EQ(f.line, 393);
}

TEST_F(Asn1X509Test, CrlWithoutOptionalFields) {
    // issuer, signature and thisUpdate of the fixture; no nextUpdate, entries or extensions.
    const std::vector<HxUtil::CMemBlob> parts = Children(Tbs("crl.der"));
    ASSERT_GE(parts.size(), 4u);
    const HxUtil::CMemBlob bare = SequenceOf({parts[1], parts[2], parts[3]});
    CRL crl;
    ASSERT_EQ(FailureOf([&] { crl.readTBS(bare); }).code, 0u);
    EXPECT_FALSE(crl.nextUpdate);
    EXPECT_TRUE(crl.entries.empty());
    // Written back it carries the version and still no nextUpdate.
    EXPECT_EQ(Hex(crl.writtenTBS()),
              Hex(SequenceOf({Bytes("02 01 01"), parts[1], parts[2], parts[3]})));
    // A version other than 2 is refused.
    const asn1test::Failure f = FailureOf([&] {
        CRL().readTBS(SequenceOf({Bytes("02 01 00"), parts[1], parts[2], parts[3]}));
    });
    EXPECT_EQ(f.code, 0x21000005u);
    EXPECT_EQ(f.line, 526);
    EXPECT_EQ(f.causeCode, 0x22000013u);
}

} // namespace
