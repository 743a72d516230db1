// The X.509 certificate and CRL codecs over plain test implementations of their accessors:
// openssl-made certificates and a CRL read as asn1crypto reads them and write back byte for
// byte; versions, trailing fields, extensions and optional CRL fields.
#include "Asn1TestSupport.h"

#include <HxCrypt/AlgorithmID.h>
#include <HxCrypt/CertName.h>
#include <HxCrypt/X509/CRL.h>
#include <HxCrypt/X509/Certificate.h>
#include <HxUtil/Time.h>

#include <map>
#include <memory>
#include <sstream>
#include <vector>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::COID;

namespace {

std::string Compact(const std::string& spaced) {
    std::string out;
    for (char c : spaced)
        if (c != ' ') out += c;
    return out;
}

// GeneralizedTime digits of a time, without the Z.
std::string Digits(const HxUtil::CTime& t) {
    const HxUtil::CMemBlob text = t.ToBytes(24);
    return std::string(reinterpret_cast<const char*>(text.Data()), 14);
}

struct Extension : X509::ICertExtension {
    COID id;
    bool critical = false;
    HxUtil::CMemBlob value;

    COID getExtnID() const override { return id; }
    void setExtnID(const COID& i) override { id = i; }
    bool isCritical() const override { return critical; }
    void setCritical(bool c) override { critical = c; }
    BER::CEncoderRef getValue() const override { return BER::newEncodedEncoder(value); }
    void setValue(BER::CDecoder& d) override { value = d.readEncoded(); }
};

template <class I, class T> struct Collection : ASN1::ICollectionOf<I> {
    using Iter =
        HxUtil::CSTLIterator<const I, typename std::vector<std::unique_ptr<T>>::const_iterator,
                             HxUtil::double_dereference>;
    std::vector<std::unique_ptr<T>> items;
    HxUtil::IIterator<const I>* begin() const override { return new Iter(items.cbegin()); }
    HxUtil::IIterator<const I>* end() const override { return new Iter(items.cend()); }
    I* add() override { return items.emplace_back(std::make_unique<T>()).get(); }
};
using Extensions = Collection<X509::ICertExtension, Extension>;

struct Key : X509::IPubKeyInfo {
    mutable HxCrypt::CAlgorithmID algorithm;
    BER::CBitString key;
    HxCrypt::ICodec* getAlgorithm() const override { return &algorithm; }
    BER::CBitString getPublicKey() const override { return key; }
    void setPublicKey(const BER::CBitString& k) override { key = k; }
};

struct Cert : X509::ICertificate, X509::ITBSCertificate {
    long version = 0;
    HxUtil::CMemBlob serial;
    mutable HxCrypt::CCertNameImpl issuer, subject;
    HxUtil::CTime notBefore{1}, notAfter{1};
    mutable HxCrypt::CAlgorithmID signature, outerAlgorithm;
    mutable Key key;
    BER::CBitString issuerUID, subjectUID, signatureValue;
    mutable Extensions extensions;

    // ICertificate
    X509::ITBSCertificate* getTBSCertificate() const override { return const_cast<Cert*>(this); }
    HxCrypt::ICodec* getSignatureAlgorithm() const override { return &outerAlgorithm; }
    BER::CBitString getSignatureValue() const override { return signatureValue; }
    void setSignatureValue(const BER::CBitString& v) override { signatureValue = v; }
    // ITBSCertificate
    long getVersion() const override { return version; }
    void setVersion(long v) override { version = v; }
    HxUtil::CMemBlob getSerialNumber() const override { return serial; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = HxUtil::CMemBlob(s); }
    X509::IName* getIssuer() const override { return &issuer; }
    X509::IName* getSubject() const override { return &subject; }
    HxUtil::CTime getNotBefore() const override { return notBefore; }
    void setNotBefore(const HxUtil::CTime& t) override { notBefore = t; }
    HxUtil::CTime getNotAfter() const override { return notAfter; }
    void setNotAfter(const HxUtil::CTime& t) override { notAfter = t; }
    HxCrypt::ICodec* getSignature() const override { return &signature; }
    X509::IPubKeyInfo* getSubjectPublicKeyInfo() const override { return &key; }
    void setIssuerUniqueID(const BER::CBitString& id) override { issuerUID = id; }
    void setSubjectUniqueID(const BER::CBitString& id) override { subjectUID = id; }
    X509::IExtensionCollection* getExtensions() const override { return &extensions; }

    void read(const HxUtil::IConstMem& der) {
        BER::CDecoder d(der);
        static_cast<X509::ICertificate&>(*this).decode(d);
    }
    std::string written() const {
        return Hex(BER::encodeToBlob(static_cast<const X509::ICertificate&>(*this).encode()));
    }
    void readTBS(const HxUtil::IConstMem& der) {
        BER::CDecoder d(der);
        static_cast<X509::ITBSCertificate&>(*this).decode(d);
    }
};

struct Entry : X509::ICRLEntry {
    HxUtil::CMemBlob serial;
    HxUtil::CTime date{1};
    mutable Extensions extensions;
    HxUtil::CMemBlob getSerialNumber() const override { return serial; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = HxUtil::CMemBlob(s); }
    HxUtil::CTime getRevocationDate() const override { return date; }
    void setRevocationDate(const HxUtil::CTime& t) override { date = t; }
    X509::IExtensionCollection* getExtensions() const override { return &extensions; }
};

struct CRL : X509::ICertList, X509::ITBSCertList {
    mutable HxCrypt::CAlgorithmID signature, outerAlgorithm;
    mutable HxCrypt::CCertNameImpl issuer;
    HxUtil::CTime thisUpdate{1};
    std::optional<HxUtil::CTime> nextUpdate;
    BER::CBitString signatureValue;
    mutable Extensions extensions;
    Collection<X509::ICRLEntry, Entry> entries;

    X509::ITBSCertList* getTBSCertList() const override { return const_cast<CRL*>(this); }
    HxCrypt::ICodec* getSignatureAlgorithm() const override { return &outerAlgorithm; }
    BER::CBitString getSignatureValue() const override { return signatureValue; }
    void setSignatureValue(const BER::CBitString& v) override { signatureValue = v; }
    HxUtil::IIterator<const X509::ICRLEntry>* begin() const override { return entries.begin(); }
    HxUtil::IIterator<const X509::ICRLEntry>* end() const override { return entries.end(); }
    X509::ICRLEntry* add() override { return entries.add(); }
    HxCrypt::ICodec* getSignature() const override { return &signature; }
    X509::IName* getIssuer() const override { return &issuer; }
    HxUtil::CTime getThisUpdate() const override { return thisUpdate; }
    void setThisUpdate(const HxUtil::CTime& t) override { thisUpdate = t; }
    std::optional<HxUtil::CTime> getNextUpdate() const override { return nextUpdate; }
    void setNextUpdate(const HxUtil::CTime& t) override { nextUpdate = t; }
    X509::IExtensionCollection* getExtensions() const override { return &extensions; }

    void read(const HxUtil::IConstMem& der) {
        BER::CDecoder d(der);
        static_cast<X509::ICertList&>(*this).decode(d);
    }
    void readTBS(const HxUtil::IConstMem& der) {
        BER::CDecoder d(der);
        static_cast<X509::ITBSCertList&>(*this).decode(d);
    }
    std::string writtenTBS() const {
        return Hex(BER::encodeToBlob(static_cast<const X509::ITBSCertList&>(*this).encode()));
    }
};

std::vector<std::string> Facts(const std::string& args) {
    return asn1test::Run("/usr/bin/python3 " + asn1test::TestData("describe_cert.py") + " " + args);
}

void AddExtensionFacts(std::vector<std::string>& out, const char* where, const Extensions& exts) {
    for (const auto& e : exts.items)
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
        EXPECT_EQ(cert.written(), Hex(der));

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
    EXPECT_EQ(Hex(BER::encodeToBlob(static_cast<const X509::ICertList&>(crl).encode())), Hex(der));

    std::vector<std::string> got;
    got.push_back("der issuer " +
                  Compact(Hex(BER::encodeToBlob(crl.issuer.encodeFromAttributes()))));
    got.push_back("time this_update " + Digits(crl.thisUpdate));
    ASSERT_TRUE(crl.nextUpdate);
    got.push_back("time next_update " + Digits(*crl.nextUpdate));
    for (const auto& e : crl.entries.items) {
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
    EXPECT_TRUE(v1.extensions.items.empty());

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
    EXPECT_EQ(Hex(both.issuerUID.bytes()), "AA");
    EXPECT_EQ(both.extensions.items.size(), good.extensions.items.size());
    EXPECT_FALSE(both.extensions.items.empty());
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
    EXPECT_TRUE(crl.entries.items.empty());
    // Written back it carries the version and still no nextUpdate.
    EXPECT_EQ(crl.writtenTBS(), Hex(SequenceOf({Bytes("02 01 01"), parts[1], parts[2], parts[3]})));
    // A version other than 2 is refused.
    const asn1test::Failure f = FailureOf([&] {
        CRL().readTBS(SequenceOf({Bytes("02 01 00"), parts[1], parts[2], parts[3]}));
    });
    EXPECT_EQ(f.code, 0x21000005u);
    EXPECT_EQ(f.line, 526);
    EXPECT_EQ(f.causeCode, 0x22000013u);
}

} // namespace
