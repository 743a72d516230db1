// CMS SignedData: signatures made here checked by openssl cms, openssl-made signatures
// checked here, tampered data, refused signer identifiers, re-signing rules and the signed
// attributes (computed ones win, received bytes are verified as received).
#include "CryptoTestSupport.h"

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Keys/PublicKey.h>

#include <algorithm>
#include <string>

using namespace cryptotest;
using HxCrypt::CAlgorithmID;
using HxCrypt::CCert;
using HxCrypt::CMSContentInfo;
using HxCrypt::CMSData;
using HxCrypt::CMSSignedData;
using HxCrypt::COID;
using HxUtil::CMemBlob;
namespace Row = HxCrypt::OIDRow;

namespace {

// The fixtures of these tests sit in a directory beside the general one, so the path climbs one
// level out of it.
std::filesystem::path Signed(const std::string& name) {
    return Fixture("../cmssigned/" + name);
}

// Names are relative to the cmssigned directory, so a name may climb out again: the list test
// loads ../cmsenveloped/recip1.pem this way.
CMemBlob Load(const std::string& name) {
    return Blob(ReadFile(Signed(name)));
}

// The DER of a ContentInfo of type id-signedData around the value.
Bytes Wrap(const CMSSignedData& signedData) {
    // Openssl reads and writes this outer form. The CMSSignedData constructor that takes a blob
    // reads the bare SignedData instead, so round trips inside the tests go through EncodeToBlob
    // without this wrapper.
    return ToBytes(HxCrypt::EncodeToBlob(CMSContentInfo(Row::kSignedData, signedData)));
}

// The counterpart of Wrap for a fixture. A refusal by the reader passes straight through, which
// the test of key identifiers relies on.
CMSSignedData Unwrap(const std::string& name) {
    return CMSSignedData::fromContentInfo(Load(name));
}

// An issuer and serial number.
struct CertId : HxCrypt::ICertID {
    // Lets a test search for an identifier that belongs to no certificate, such as the signer's
    // issuer with serial 1235 in place of 1234.
    CertId(const HxCrypt::CCertName& i, const CMemBlob& s) : issuer(i), serial(s) {}
    HxCrypt::CCertName getIssuer() const override { return issuer; }
    CMemBlob getSerialNumber() const override { return serial; }
    HxCrypt::CCertName issuer;
    CMemBlob serial;
};

// The signer's certificate and key, the signed text and the digest; made once the host is up.
struct Material {
    // The tests unpack this struct with auto& [cert, key, data, sha256], which binds by position.
    // Adding, removing or reordering a member means changing each of those bindings.
    CCert cert{Load("signer.der")};
    HxCrypt::CPrivateKey key{Load("signer.p8.der")};
    CMemBlob data = Load("data.txt");
    // With NULL parameters: the RSA DigestInfo then has the form every verifier accepts.
    CAlgorithmID sha256{Blob(FromHex("300d060960864801650304020105 00"))};
};

// The value set of a signed attribute, as DER; empty when the attribute is absent.
std::string AttributeValue(const HxCrypt::CMSSignerInfo& signer, uint32_t row) {
    // The result includes the SET header, so expected values begin with 31 and a length, as in
    // 310b0609... for a content type.
    const auto& attrs = signer.getSignedAttributes();
    const auto pair = attrs.find(COID(row));
    // An absent attribute gives a string that matches no expected encoding, so the comparison
    // fails cleanly and end() is not dereferenced.
    return pair == attrs.end() ? "" : Hex(HxCrypt::EncodeToBlob(*pair->getValue()));
}

// Gives the attributes with the SET tag 0x31, the form the signature is computed over. Inside a
// SignerInfo the same body stands under a [0] tag, so a search in a whole message must leave the
// first byte out.
Bytes SignedAttributesDer(const HxCrypt::CMSSignerInfo& signer) {
    return ToBytes(BER::encodeToBlob(signer.getSignedAttributes().encode()));
}

// The elements of a SET written with short-form lengths, as their complete encodings.
std::vector<Bytes> SetElements(const Bytes& set) {
    std::vector<Bytes> elements;
    // EXPECT is used because ASSERT needs a function that returns void. The second byte must count
    // all that follows the two header bytes, so a set of 105 body bytes is 107 bytes long.
    EXPECT_TRUE(set.size() >= 2 && set[0] == 0x31 && set[1] == set.size() - 2);
    // An element needs at least a tag and a length byte, so the loop goes on only while two bytes
    // remain.
    for (size_t at = 2; at + 2 <= set.size();) {
        EXPECT_LT(set[at + 1], 0x80);
        // The two header bytes belong to the element: one that starts 30 18 takes 2 + 24 = 26
        // bytes.
        const size_t size = 2u + set[at + 1];
        elements.emplace_back(set.begin() + at, set.begin() + at + size);
        at += size;
    }
    return elements;
}

// Overwrites the one occurrence of what with by (same size) in bytes.
void Replace(Bytes& bytes, const Bytes& what, const Bytes& by) {
    // Equal sizes keep every enclosing DER length right. A failed ASSERT leaves only this
    // function, with bytes unchanged, and the calling test runs on.
    ASSERT_EQ(what.size(), by.size());
    auto at = std::search(bytes.begin(), bytes.end(), what.begin(), what.end());
    ASSERT_NE(at, bytes.end());
    // Searching again from one byte further on rules out a second match, so the bytes overwritten
    // are surely the intended ones.
    ASSERT_EQ(std::search(at + 1, bytes.end(), what.begin(), what.end()), bytes.end());
    std::copy(by.begin(), by.end(), at);
}

class CmsSignedTest : public CryptoTest {
protected:
    // The base set-up has to run first, because building Material already parses a certificate and
    // a key. For the same reason the fixture holds a pointer: a plain member would be built before
    // SetUp is called.
    void SetUp() override {
        CryptoTest::SetUp();
        material = std::make_unique<Material>();
    }
    void TearDown() override { material.reset(); }

    std::unique_ptr<Material> material;
};

// Whether `openssl cms -verify` accepts the signature (detached when content is given).
bool OpensslVerifies(const TempDir& dir, const Bytes& der, const Bytes* content) {
    // Judges by the exit status alone, so false may have any cause. The tests therefore show that
    // the unchanged message is accepted before they expect a changed one to be refused.
    WriteFile(dir.File("sig.der"), der);
    // No certificate file is passed for the signer, so openssl must find the certificate in the
    // message; callers add it with addCertificate first. -binary keeps openssl from converting
    // line ends, and -purpose any lifts the demand for an e-mail certificate.
    std::string command = "openssl cms -verify -binary -inform DER -purpose any -in " +
                          Quote(dir.File("sig.der").string()) + " -CAfile " +
                          Quote(Signed("ca.pem").string()) + " -out /dev/null";
    // A detached message carries no content, so openssl has to be given the bytes separately.
    if (content) {
        WriteFile(dir.File("content"), *content);
        command += " -content " + Quote(dir.File("content").string());
    }
    return ShellStatus(command + " >/dev/null 2>&1") == 0;
}

// Runs the four combinations of detached or encapsulated content, with or without signed
// attributes, through both verifiers. Each message is first accepted unchanged and then refused
// after a change of one bit.
TEST_F(CmsSignedTest, SignaturesMadeHereVerifyWithOpensslAndFailWhenDataChanges) {
    auto& [cert, key, data, sha256] = *material;
    for (const bool detached : {false, true}) {
        for (const bool attributes : {false, true}) {
            SCOPED_TRACE(std::string(detached ? "detached" : "encapsulated") +
                         (attributes ? " with attributes" : " without attributes"));
            HxCrypt::CTVPairSet attrs;
            if (attributes)
                attrs.set(COID(Row::kSigningTime), new HxCrypt::CSigningTimeAttr(HxUtil::CTime()));
            // A detached message starts from an empty SignedData and its data reaches addSigner
            // through the source. Otherwise the data is put in as content and addSigner takes it
            // from there.
            CMSSignedData sd =
                detached ? CMSSignedData() : CMSSignedData(CMSContentInfo(CMSData(data, false)));
            HxUtil::CDataSource source(data);
            // The range forms when there are attributes, the set forms otherwise.
            const HxCrypt::CTVPairSet& range = attrs;
            // The four branches reach different overloads. Without attributes, the detached branch
            // passes a pointer to an empty set and the other a null pointer; both must give a
            // signer with no signed attributes at all.
            HxCrypt::CMSSignerInfo& signer =
                attributes
                    ? (detached
                           ? *sd.addSigner(cert, key, source, sha256, range.begin(), range.end())
                           : *sd.addSigner(cert, key, sha256, range.begin(), range.end()))
                    : (detached ? *sd.addSigner(cert, key, source, sha256, &attrs)
                                : *sd.addSigner(cert, key, sha256, nullptr));
            // Without attributes from the caller none may be computed either: the signature then
            // covers the content directly and there is no message digest attribute.
            EXPECT_EQ(signer.getSignedAttributes().empty(), !attributes);
            EXPECT_EQ(signer.hasSigningTime(), attributes);
            sd.addCertificate(cert);

            TempDir dir;
            Bytes content = ToBytes(data);
            Bytes der = Wrap(sd);
            EXPECT_TRUE(OpensslVerifies(dir, der, detached ? &content : nullptr));

            // Verified here after a round trip, and refused with one content byte changed.
            CMSSignedData back(HxCrypt::EncodeToBlob(sd));
            const HxCrypt::CMSSignerInfo& read = *back.getSignerInfosBegin();
            HxCrypt::CPublicKey publicKey = cert.getPublicKey();
            // The openssl check above needed the true bytes, so the change comes only now.
            // Flipping one bit keeps the length, and only the digest can tell the difference.
            content[3] ^= 1;
            if (detached) {
                HxUtil::CDataSource good(data);
                EXPECT_TRUE(read.verify(publicKey, good));
                const CMemBlob changed = Blob(content);
                HxUtil::CDataSource bad(changed);
                EXPECT_FALSE(read.verify(publicKey, bad));
                // Here the signature file is unchanged and only the separate content differs.
                EXPECT_FALSE(OpensslVerifies(dir, der, &content));
            } else {
                EXPECT_TRUE(read.verify(publicKey, back.getContentInfo()));
                const CMSContentInfo changed{CMSData(Blob(content), false)};
                EXPECT_FALSE(read.verify(publicKey, changed));
                // The content is written as one run of bytes, so it can be found in the DER. Byte
                // 3 of the match is the same byte that was changed in content, and no length is
                // touched.
                auto at =
                    std::search(der.begin(), der.end(), data.Data(), data.Data() + data.Size());
                ASSERT_NE(at, der.end());
                at[3] ^= 1;
                EXPECT_FALSE(OpensslVerifies(dir, der, nullptr));
            }
        }
    }
}

TEST_F(CmsSignedTest, OpensslSignaturesVerifyHere) {
    auto& [cert, key, data, sha256] = *material;
    struct Case {
        const char* file;
        bool detached;
        bool attributes;
    };
    // The flags say what each fixture must contain; they choose the way to verify and the expected
    // state of the signed attributes.
    const Case cases[] = {{"attached.der", false, true},
                          {"detached.der", true, true},
                          {"detached-noattr.der", true, false}};
    HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    Bytes changedBytes = ToBytes(data);
    changedBytes[0] ^= 0x20;
    const CMemBlob changed = Blob(changedBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CMSSignedData sd = Unwrap(c.file);
        // Exactly one signer and one certificate are required before the iterators are
        // dereferenced below.
        ASSERT_EQ(HxUtil::Distance(sd.getSignerInfosBegin(), sd.getSignerInfosEnd()), 1u);
        ASSERT_EQ(HxUtil::Distance(sd.getCertificatesBegin(), sd.getCertificatesEnd()), 1u);
        const HxCrypt::CMSSignerInfo& signer = *sd.getSignerInfosBegin();
        // The signer's certificate is found by the signer info's identifier.
        const auto found = sd.findCertificate(signer);
        ASSERT_FALSE(found == sd.getCertificatesEnd());
        EXPECT_TRUE(EqualMem(*found, cert.getEncoded()));
        // The serial number comes back as its bare content bytes, without the INTEGER tag and
        // length.
        EXPECT_EQ(Hex(signer.getSerialNumber()), "1234");
        EXPECT_TRUE(signer.getIssuer() == cert.getIssuer());
        EXPECT_EQ(signer.getSignedAttributes().empty(), !c.attributes);
        if (c.detached) {
            HxUtil::CDataSource good(data);
            EXPECT_TRUE(signer.verify(publicKey, good));
            HxUtil::CDataSource bad(changed);
            EXPECT_FALSE(signer.verify(publicKey, bad));
        } else {
            // The content octets exclude the OCTET STRING header, so they compare directly with
            // the text that was signed.
            EXPECT_TRUE(EqualMem(sd.getContentInfo().impl().getContentOctets(), data));
            EXPECT_TRUE(signer.verify(publicKey, sd.getContentInfo()));
            EXPECT_FALSE(signer.verify(publicKey, CMSContentInfo(CMSData(changed, false))));
        }
    }
}

// `openssl cms -sign -binary -nodetach -stream` writes the content as a constructed OCTET
// STRING of indefinite length, in segments of 4096 bytes: the signature covers the joined
// segments, not their headers.  One flipped content byte is refused here and by openssl.
TEST_F(CmsSignedTest, StreamedOpensslSignaturesVerifyOverTheJoinedSegments) {
    auto& [cert, key, data, sha256] = *material;
    HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    TempDir dir;
    // The large content needs three segments, 4096 + 4096 + 1808 bytes, so a digest that took in
    // the segment headers would not match.
    const Bytes small = ToBytes(data), large = Pattern(10000, 9);
    for (const Bytes* content : {&small, &large}) {
        // The three rounds cover signed attributes, a signature directly over the content, and
        // SHA-1 as the digest.
        for (const char* options : {"", " -noattr", " -md sha1"}) {
            SCOPED_TRACE(std::to_string(content->size()) + options);
            WriteFile(dir.File("in"), *content);
            Shell("openssl cms -sign -binary -nodetach -stream -outform DER -in " +
                  Quote(dir.File("in").string()) + " -signer " +
                  Quote(Signed("signer.pem").string()) + " -inkey " +
                  Quote(Signed("signer.p8.der").string()) + " -keyform DER" + options + " -out " +
                  Quote(dir.File("streamed.ber").string()));
            Bytes ber = ReadFile(dir.File("streamed.ber"));
            // [0] and the OCTET STRING of indefinite length, then the first segment.
            const Bytes opening = FromHex("a080 2480 04");
            ASSERT_NE(std::search(ber.begin(), ber.end(), opening.begin(), opening.end()),
                      ber.end());
            const CMSSignedData sd = CMSSignedData::fromContentInfo(Blob(ber));
            EXPECT_TRUE(EqualMem(sd.getContentInfo().impl().getContentOctets(), Blob(*content)));
            EXPECT_TRUE(sd.getSignerInfosBegin()->verify(publicKey, sd.getContentInfo()));
            EXPECT_TRUE(OpensslVerifies(dir, ber, nullptr));

            // The window ends at byte 36, well inside the first 4096-byte segment, so no segment
            // header can split it. The content must be at least 36 bytes long for this.
            const Bytes window(content->begin() + 20, content->begin() + 36);
            auto at = std::search(ber.begin(), ber.end(), window.begin(), window.end());
            ASSERT_NE(at, ber.end());
            // This is byte 20 + 5 = 25 of the content. No header changes, so the message still
            // parses and the refusal comes from verifying, not from decoding.
            at[5] ^= 1;
            const CMSSignedData changed = CMSSignedData::fromContentInfo(Blob(ber));
            EXPECT_FALSE(
                changed.getSignerInfosBegin()->verify(publicKey, changed.getContentInfo()));
            EXPECT_FALSE(OpensslVerifies(dir, ber, nullptr));
        }
    }
}

// DSA signatures from openssl cms: over SHA-1 they verify; over SHA-256, which the kit does not
// offer for DSA, the check fails as unsupported instead of calling the signature forged.
TEST_F(CmsSignedTest, DsaSignaturesVerifyOverSha1AndAreUnsupportedOverSha256) {
    TempDir dir;
    const std::string key = Quote(Fixture("dsa1024.p8.der").string());
    const std::string cert = Quote(dir.File("dsa.pem").string());
    // The fixture holds only a key, so a self-signed certificate is made for it on each run;
    // openssl cms needs one to name the signer.
    Shell("openssl req -new -x509 -key " + key + " -keyform DER -subj /CN=DSA -days 1 -out " +
          cert + " 2>/dev/null");
    // This certificate is PEM while signer.der is DER; the same CCert constructor takes both.
    const HxCrypt::CPublicKey publicKey = CCert(Blob(ReadFile(dir.File("dsa.pem")))).getPublicKey();
    for (const char* md : {"sha1", "sha256"}) {
        SCOPED_TRACE(md);
        Shell(std::string("openssl cms -sign -binary -nodetach -outform DER -md ") + md + " -in " +
              Quote(Signed("data.txt").string()) + " -signer " + cert + " -inkey " + key +
              " -keyform DER -out " + Quote(dir.File("dsa.der").string()));
        const CMSSignedData sd =
            CMSSignedData::fromContentInfo(Blob(ReadFile(dir.File("dsa.der"))));
        const HxCrypt::CMSSignerInfo& signer = *sd.getSignerInfosBegin();
        // Each round verifies with its own copy, so nothing one check leaves in the key object can
        // reach the next.
        HxCrypt::CPublicKey verifier = publicKey;
        if (std::string(md) == "sha1") {
            EXPECT_TRUE(signer.verify(verifier, sd.getContentInfo()));
            continue;
        }
        // The check must throw here. A plain false would mean that the signature is wrong, which
        // is not known when the digest cannot be used with the key.
        const Failure f = Catch([&] { signer.verify(verifier, sd.getContentInfo()); });
        // The outer code says only that verifying failed; the reason is carried by the innermost
        // one, so both are compared.
        EXPECT_EQ(f.code, HxCrypt::kVerifyFailure);
        EXPECT_EQ(f.innermost, 0x22000005u);
    }
}

// CMS lets a signer be named by issuer and serial or by subject key identifier. Signer infos here
// are looked up by the first form, and the second is refused while the message is read, before any
// verifying.
TEST_F(CmsSignedTest, SubjectKeyIdentifierSignersAreRefused) {
    const Failure f = Catch([&] { Unwrap("keyid.der"); });
    // The code may be the outer one or lie at the bottom of a chain, so either place is accepted.
    EXPECT_TRUE(f.code == 0x22000013u || f.innermost == 0x22000013u)
        << std::hex << f.code << " " << f.innermost;
}

TEST_F(CmsSignedTest, SignersComeNewestFirstAndDigestAlgorithmsInOrderOfFirstUse) {
    auto& [cert, key, data, sha256] = *material;
    const CAlgorithmID sha1{COID(Row::kSha1)};
    CMSSignedData sd{CMSContentInfo(CMSData(data, false))};
    // Two signers share SHA-1 and a third uses SHA-256. That yields three signer infos but only
    // two digest algorithms, since a repeated algorithm is listed once.
    sd.addSigner(cert, key, sha1);
    sd.addSigner(cert, key, sha1);
    const auto newest = sd.addSigner(cert, key, sha256);
    EXPECT_TRUE(newest == sd.getSignerInfosBegin());
    std::vector<std::string> signers, algorithms;
    for (auto it = sd.getSignerInfosBegin(); !(it == sd.getSignerInfosEnd()); ++it)
        signers.push_back(it->getDigestAlgorithm().getType().toDotted());
    for (auto it = sd.getDigestAlgorithmsBegin(); !(it == sd.getDigestAlgorithmsEnd()); ++it)
        algorithms.push_back(it->getType().toDotted());
    const std::string s1 = "1.3.14.3.2.26", s256 = "2.16.840.1.101.3.4.2.1";
    // The signers read backwards from the order of the calls, the algorithms forwards: the two
    // lists are deliberately not parallel, so an index into one says nothing about the other.
    EXPECT_EQ(signers, (std::vector<std::string>{s256, s1, s1}));
    EXPECT_EQ(algorithms, (std::vector<std::string>{s1, s256}));
    // Without signers only SEQUENCE { id-data } stands for the content.
    const CMSSignedData empty{CMSContentInfo(CMSData(data, false))};
    const CMemBlob der = HxCrypt::EncodeToBlob(empty);
    // A search that returns the end pointer shows that the text occurs nowhere in the encoding.
    EXPECT_EQ(
        std::search(der.Data(), der.Data() + der.Size(), data.Data(), data.Data() + data.Size()),
        der.Data() + der.Size());
}

TEST_F(CmsSignedTest, ListsMeetTheNewestFirstAndFindByIssuerAndSerial) {
    auto& [cert, key, data, sha256] = *material;
    const CCert ca(Load("ca.pem"));
    const HxCrypt::CAttrCert attr(Load("acv1.der"));
    // Each is just a SEQUENCE with one small INTEGER. The CRL list keeps the bytes it is given, so
    // two distinguishable blobs are enough.
    const CMemBlob crlA = Blob(FromHex("3003020101")), crlB = Blob(FromHex("3003020102"));
    CMSSignedData sd;
    // On a fresh object the lists are empty but usable, and a search simply gives the end.
    EXPECT_TRUE(sd.findCertificate(cert) == sd.getCertificatesEnd());
    sd.addCertificate(cert);
    // The returned iterator points at the new element, which is now the first, ahead of the
    // signer's certificate.
    const auto added = sd.addCertificate(ca);
    EXPECT_TRUE(EqualMem(*added, ca.getEncoded()));
    EXPECT_TRUE(added == sd.getCertificatesBegin());
    sd.addCRL(crlA);
    sd.addCRL(crlB);
    sd.addAttributeCertificate(attr);
    sd.addAttributeCertificate(cert); // any certificate's DER is kept as given

    auto certs = sd.getCertificatesBegin();
    EXPECT_TRUE(EqualMem(*certs, ca.getEncoded()));
    EXPECT_TRUE(EqualMem(*++certs, cert.getEncoded()));
    EXPECT_TRUE(++certs == sd.getCertificatesEnd());
    auto crls = sd.getCRLsBegin();
    EXPECT_TRUE(EqualMem(*crls, crlB));
    EXPECT_TRUE(EqualMem(*++crls, crlA));
    auto attrs = sd.getAttributeCertificatesBegin();
    EXPECT_TRUE(EqualMem(*attrs, cert.getEncoded()));
    EXPECT_TRUE(EqualMem(*++attrs, attr.getEncoded()));

    // The static type picks the overload: through this reference the search compares issuer and
    // serial, while passing cert itself compares the whole DER.
    const HxCrypt::ICertID& certID = cert;
    // ca was added after cert and stands in front of it, so cert is the second element.
    EXPECT_TRUE(sd.findCertificate(certID) == ++sd.getCertificatesBegin());
    EXPECT_TRUE(
        EqualMem(*sd.findCertificate(static_cast<const HxCrypt::ICertID&>(ca)), ca.getEncoded()));
    // By value: the same DER.
    EXPECT_TRUE(sd.findCertificate(cert) == ++sd.getCertificatesBegin());
    EXPECT_TRUE(sd.findCertificate(CCert(Load("../cmsenveloped/recip1.pem"))) ==
                sd.getCertificatesEnd());
    // A certificate that is not there, and one whose serial differs only: the end.
    EXPECT_TRUE(sd.findCertificate(attr) == sd.getCertificatesEnd());
    // The issuer is right and the serial is 1235 in place of 1234, so a match on the issuer alone
    // would show up here.
    EXPECT_TRUE(sd.findCertificate(CertId(cert.getIssuer(), Blob(FromHex("1235")))) ==
                sd.getCertificatesEnd());
    // An element that is no certificate matches nothing and does not stop the search.
    *sd.addCertificate(ca) = Blob(FromHex("3003020101"));
    // The const reference selects the const form of the search. The unreadable element now comes
    // first, so the search has to step over it and over ca to reach cert.
    const CMSSignedData& view = sd;
    EXPECT_TRUE(EqualMem(*view.findCertificate(certID), cert.getEncoded()));

    // Written and read back, each list holds its elements (in DER order).
    CMSSignedData back(HxCrypt::EncodeToBlob(sd));
    // The three are the overwritten element, ca and cert. A SET OF is sorted in DER, so after
    // reading back the newest is no longer sure to be first and only the counts are compared.
    EXPECT_EQ(HxUtil::Distance(back.getCertificatesBegin(), back.getCertificatesEnd()), 3u);
    EXPECT_EQ(HxUtil::Distance(back.getCRLsBegin(), back.getCRLsEnd()), 2u);
    EXPECT_EQ(
        HxUtil::Distance(back.getAttributeCertificatesBegin(), back.getAttributeCertificatesEnd()),
        2u);
}

TEST_F(CmsSignedTest, SigningTimeAddedLaterResignsWithRecoveredDigest) {
    auto& [cert, key, data, sha256] = *material;
    CMSSignedData sd;
    HxUtil::CDataSource source(data);
    // Signed from a data source and without attributes, so the signature covers the data itself
    // and sd holds no content to compute a digest from later.
    HxCrypt::CMSSignerInfo& signer = *sd.addSigner(cert, key, source, sha256);
    ASSERT_TRUE(signer.getSignedAttributes().empty());
    const CMemBlob before = signer.getSignature();

    // Without the public key the digest cannot be recovered; nothing changes.
    EXPECT_EQ(Catch([&] { signer.addSigningTime(HxUtil::CTime(), nullptr, key); }).code,
              0x10000001u);
    // The failed call must leave no half-made change: an attribute added without a new signature
    // would make the signer unverifiable.
    EXPECT_TRUE(signer.getSignedAttributes().empty());
    EXPECT_TRUE(EqualMem(signer.getSignature(), before));

    HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    // The old signature is opened with the public key to get the digest back, which then goes into
    // the signed attributes. The private key signs those attributes, and the data itself is not
    // needed again.
    signer.addSigningTime(HxUtil::CTime(), &publicKey, key);
    EXPECT_TRUE(signer.hasSigningTime());
    EXPECT_FALSE(EqualMem(signer.getSignature(), before));
    HxUtil::CDataSource again(data);
    // Verifying against the real data proves that the recovered digest is the right one.
    EXPECT_TRUE(signer.verify(publicKey, again));
    sd.addCertificate(cert);
    TempDir dir;
    const Bytes content = ToBytes(data);
    EXPECT_TRUE(OpensslVerifies(dir, Wrap(sd), &content));
}

TEST_F(CmsSignedTest, CountersignaturesVerifyAndBlockResigning) {
    auto& [cert, key, data, sha256] = *material;
    CMSSignedData sd{CMSContentInfo(CMSData(data, false))};
    HxCrypt::CTVPairSet attrs;
    attrs.set(COID(Row::kSigningTime), new HxCrypt::CSigningTimeAttr(HxUtil::CTime()));
    HxCrypt::CMSSignerInfo& signer = *sd.addSigner(cert, key, sha256, &attrs);
    // Kept to show later that neither adding countersignatures nor a refused re-signing touches
    // this value.
    const CMemBlob before = signer.getSignature();
    HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    EXPECT_TRUE(signer.getCountersignaturesBegin() == signer.getCountersignaturesEnd());
    EXPECT_TRUE(signer.findCountersignature(cert) == signer.getCountersignaturesEnd());

    // The last argument decides on a signing time. With false the countersignature has no signed
    // attributes at all, so both ways of signing are covered.
    HxCrypt::CMSSignerInfo& counter = signer.addCountersignature(cert, key, sha256, true);
    HxCrypt::CMSSignerInfo& bare = signer.addCountersignature(cert, key, sha256, false);
    EXPECT_TRUE(counter.hasSigningTime());
    EXPECT_TRUE(bare.getSignedAttributes().empty());
    // Both countersignatures have the same issuer and serial, and the search gives the one made
    // first. Comparing addresses also shows that the returned reference still points into the list
    // after the second was added.
    EXPECT_EQ(&*signer.findCountersignature(cert), &counter);
    // CMS forbids a content type attribute in a countersignature, because what it signs is a
    // signature value and not typed content.
    EXPECT_TRUE(counter.getSignedAttributes().find(COID(Row::kContentType)) ==
                counter.getSignedAttributes().end());
    EXPECT_TRUE(counter.verify(publicKey, signer));
    // Countersignatures are stored among the unsigned attributes, which the signature does not
    // cover.
    EXPECT_TRUE(EqualMem(signer.getSignature(), before));
    sd.addCertificate(cert);

    // After a round trip both countersignatures still match the signature they countersign.
    CMSSignedData back(HxCrypt::EncodeToBlob(sd));
    const HxCrypt::CMSSignerInfo& read = *back.getSignerInfosBegin();
    ASSERT_EQ(HxUtil::Distance(read.getCountersignaturesBegin(), read.getCountersignaturesEnd()),
              2u);
    for (auto it = read.getCountersignaturesBegin(); !(it == read.getCountersignaturesEnd());
         ++it) {
        EXPECT_TRUE(it->verify(publicKey, read));
        // counter is a signer info with another signature value, so a countersignature of read
        // must not match it.
        EXPECT_FALSE(it->verify(publicKey, counter));
    }
    const CertId absent(cert.getIssuer(), Blob(FromHex("1235")));
    EXPECT_TRUE(read.findCountersignature(absent) == read.getCountersignaturesEnd());
    EXPECT_FALSE(read.findCountersignature(cert) == read.getCountersignaturesEnd());
    TempDir dir;
    EXPECT_TRUE(OpensslVerifies(dir, Wrap(back), nullptr));

    // A new signature value would orphan them: re-signing is refused and changes nothing.
    const uint8_t emptySet[] = {0x31, 0x00};
    // The public key is supplied, so the digest could be recovered; the countersignatures alone
    // are the reason for the refusal.
    EXPECT_EQ(Catch([&] { signer.addSigningTime(HxUtil::CTime(), &publicKey, key); }).code,
              HxCrypt::kCountersignedResign);
    // The same rule holds for the general way of adding an attribute. The value passed is a SET
    // without elements, and the refusal is expected whatever the value.
    EXPECT_EQ(Catch([&] {
                  signer.addSignedAttribute(COID(Row::kContentType), CMemBlob(emptySet, 2),
                                            &publicKey, key);
              }).code,
              HxCrypt::kCountersignedResign);
    EXPECT_TRUE(EqualMem(signer.getSignature(), before));
    EXPECT_TRUE(signer.verify(publicKey, sd.getContentInfo()));
}

TEST_F(CmsSignedTest, UnreadableValueIsNotValid) {
    // Well-formed DER, a SEQUENCE holding the INTEGER 7, but not the fields of a SignedData. The
    // failure therefore concerns the structure and not a broken length.
    const uint8_t garbage[] = {0x30, 0x03, 0x02, 0x01, 0x07};
    CMSSignedData sd;
    // A failed decode leaves the object marked as not valid. Reading, searching, adding and
    // encoding then all throw the same code, so a caller cannot mistake it for an empty message.
    EXPECT_NE(Catch([&] { sd.decode(CMemBlob(garbage, sizeof garbage)); }).code, 0u);
    EXPECT_EQ(Catch([&] { sd.getCertificatesBegin(); }).code, 0x1000000bu);
    EXPECT_EQ(Catch([&] { sd.getSignerInfosEnd(); }).code, 0x1000000bu);
    EXPECT_EQ(Catch([&] { sd.findCertificate(material->cert); }).code, 0x1000000bu);
    EXPECT_EQ(Catch([&] { sd.addCRL(CMemBlob(garbage, sizeof garbage)); }).code, 0x1000000bu);
    EXPECT_EQ(Catch([&] { HxCrypt::EncodeToBlob(sd); }).code, 0x1000000bu);
}

// certset.der (make_certset.py): the openssl-made detached signature with a version 1
// attribute certificate as [1] and a version 2 one as [2] in its certificate set.
TEST_F(CmsSignedTest, AttributeCertificatesAreKeptUnderOneAndOtherKindsDropped) {
    auto& [cert, key, data, sha256] = *material;
    const CMemBlob acv1 = Load("acv1.der");
    const CMSSignedData sd = Unwrap("certset.der");
    // The attribute certificates share the certificate set in the encoding but are kept in a list
    // of their own, so only the signer's certificate counts here.
    EXPECT_EQ(HxUtil::Distance(sd.getCertificatesBegin(), sd.getCertificatesEnd()), 1u);
    ASSERT_EQ(
        HxUtil::Distance(sd.getAttributeCertificatesBegin(), sd.getAttributeCertificatesEnd()), 1u);
    // In the set the element begins with the [1] tag 0xA1. The list gives it back with its own
    // leading tag, byte for byte like the file.
    EXPECT_EQ(Hex(*sd.getAttributeCertificatesBegin()), Hex(acv1));
    EXPECT_EQ(Hex(HxCrypt::CAttrCert(*sd.getAttributeCertificatesBegin()).getSerialNumber()), "5b");

    // Written back: the certificate and the [1] element; openssl still verifies it.
    TempDir dir;
    const Bytes der = Wrap(sd);
    WriteFile(dir.File("out.der"), der);
    EXPECT_EQ(Shell("/usr/bin/python3 " + Quote(Signed("certset_tags.py").string()) + " " +
                    Quote(dir.File("out.der").string())),
              "0 16 2 1\n");
    const Bytes content = ToBytes(data);
    // The certificate set lies outside what is signed, so dropping an element from it does not
    // harm the signature.
    EXPECT_TRUE(OpensslVerifies(dir, der, &content));

    // A [1] element of the application class is refused by the reader.
    Bytes wrong = ToBytes(Load("certset.der"));
    // The first byte is left out because the set replaces that tag with 0xA1; the length and body
    // are the same in both places.
    const Bytes body(acv1.Data() + 1, acv1.Data() + acv1.Size());
    auto at = std::search(wrong.begin(), wrong.end(), body.begin(), body.end());
    ASSERT_NE(at, wrong.end());
    ASSERT_EQ(at[-1], 0xA1);
    // 0xA1 and 0x61 differ only in the two class bits: both are constructed and have the number 1.
    // All lengths stay right, so only the class can cause the refusal.
    at[-1] = 0x61;
    const Failure f = Catch([&] { CMSSignedData::fromContentInfo(Blob(wrong)); });
    EXPECT_EQ(f.code, BER::kDecodeError);
}

TEST_F(CmsSignedTest, CountersignatureValueIsASetOfSignerInfos) {
    auto& [cert, key, data, sha256] = *material;
    CMSSignedData sd{CMSContentInfo(CMSData(data, false))};
    HxCrypt::CMSSignerInfo& signer = *sd.addSigner(cert, key, sha256);
    signer.addCountersignature(cert, key, sha256, true);
    signer.addCountersignature(cert, key, sha256, false);
    // Both calls share one unsigned attribute, whose value is a set of two signer infos.
    auto pair = signer.getUnsignedAttributes().find(COID(Row::kCountersignature));
    ASSERT_FALSE(pair == signer.getUnsignedAttributes().end());
    const CMemBlob der = HxCrypt::EncodeToBlob(*pair->getValue());
    ASSERT_GT(der.Size(), 2u);
    EXPECT_EQ(der.Data()[0], 0x31);

    // Read through the value-set face; an equal signer info is written once.
    HxCrypt::CCountersignatureAttr attr(der);
    EXPECT_EQ(attr.signers().size(), 2u);
    // The list now has three entries, two of them equal. Encoding merges the equal ones, so the
    // result is the same DER as before, while the list in memory stays at three.
    attr.signers().push_back(HxUtil::CloneObject(*attr.signers().front()));
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(attr)), Hex(der));
    HxCrypt::CCountersignatureAttr empty;
    BER::CDecoder d(der);
    // The second way to read the value: a decoder is handed to the value-set interface instead of
    // a blob to the constructor.
    empty.asValueSet().decodeSet(d);
    EXPECT_EQ(empty.signers().size(), 2u);
    // A broken value leaves the list as it was.
    EXPECT_NE(Catch([&] { attr.decode(Blob(FromHex("3103020101"))); }).code, 0u);
    // Three are the two that were read and the clone. The bad input is a SET holding an INTEGER,
    // and it must fail before the old list is given up.
    EXPECT_EQ(attr.signers().size(), 3u);
}

TEST_F(CmsSignedTest, ComputedContentTypeAndDigestReplaceTheCallersAndDataSourceWantsIdData) {
    auto& [cert, key, data, sha256] = *material;
    HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    const Bytes content = ToBytes(data);
    HxUtil::CDataSource source(data);
    // A SET of 11 bytes around the identifier of id-data, 2 + 9 bytes.
    const std::string idData = Hex(FromHex("310b 0609 2a864886f70d010701"));
    // The expected value is a SET of 34 bytes (0x22) around an OCTET STRING of 32 bytes (0x20),
    // followed by the SHA-256 digest of the data.
    const std::string digest =
        Hex(FromHex("3122 0420") + ToBytes(HxCrypt::digestRanges(sha256, source)));
    const uint8_t signedDataType[] = {0x31, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48,
                                      0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
    const CMemBlob otherType(signedDataType, sizeof signedDataType);
    for (const bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "encapsulated");
        HxCrypt::CTVPairSet attrs;
        // Both values are wrong on purpose. The digest has the proper 32 bytes, so it cannot be
        // turned away for its length and must actually be replaced.
        attrs.set(COID(Row::kContentType), new HxCrypt::CContentTypeAttr(COID(Row::kSignedData)));
        attrs.set(COID(Row::kMessageDigest),
                  new HxCrypt::CMessageDigestAttr(Blob(Bytes(32, 0xAA)), false));
        const HxCrypt::CTVPairSet& range = attrs;
        CMSSignedData sd =
            detached ? CMSSignedData() : CMSSignedData(CMSContentInfo(CMSData(data, false)));
        HxCrypt::CMSSignerInfo& signer =
            detached ? *sd.addSigner(cert, key, source, sha256, range.begin(), range.end())
                     : *sd.addSigner(cert, key, sha256, range.begin(), range.end());
        const auto& signedAttrs = signer.getSignedAttributes();
        // Two and not four: the computed attributes take the place of the caller's and are not
        // added beside them.
        EXPECT_EQ(HxUtil::Distance(signedAttrs.begin(), signedAttrs.end()), 2u);
        EXPECT_EQ(AttributeValue(signer, Row::kContentType), idData);
        EXPECT_EQ(AttributeValue(signer, Row::kMessageDigest), digest);
        sd.addCertificate(cert);
        TempDir dir;
        EXPECT_TRUE(OpensslVerifies(dir, Wrap(sd), detached ? &content : nullptr));
        // The rest concerns verifying against a data source, which is the detached case.
        if (!detached) continue;

        // Re-signed over a contentType that is not id-data: the data source no longer matches,
        // although digest and signature do.
        EXPECT_TRUE(signer.verify(publicKey, source));
        // Unlike addSigner, this call keeps the caller's content type and signs again over it,
        // which gives a correctly signed message of the wrong type.
        signer.addSignedAttribute(COID(Row::kContentType), otherType, &publicKey, key);
        EXPECT_EQ(AttributeValue(signer, Row::kContentType), Hex(otherType));
        const CMSSignedData back(HxCrypt::EncodeToBlob(sd));
        const HxCrypt::CMSSignerInfo& read = *back.getSignerInfosBegin();
        EXPECT_FALSE(read.verify(publicKey, source));
        // The signature is checked directly over the attribute bytes. It holds, so the refusal
        // above comes from the content type and not from a bad signature.
        const CMemBlob signedBytes = Blob(SignedAttributesDer(read));
        HxUtil::CDataSource signedSource(signedBytes);
        EXPECT_TRUE(HxCrypt::verifySignature(read.getSignature(), signedSource, sha256, publicKey));
    }
}

// The signed attributes written in reverse DER order, signed over those bytes: the reader
// keeps and verifies them as received, and a signature over the sorted set no longer fits.
TEST_F(CmsSignedTest, SignedAttributesOutOfDerOrderVerifyAsReceived) {
    auto& [cert, key, data, sha256] = *material;
    HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    HxCrypt::CTVPairSet attrs;
    attrs.set(COID(Row::kSigningTime), new HxCrypt::CSigningTimeAttr(HxUtil::CTime()));
    CMSSignedData sd;
    HxUtil::CDataSource source(data);
    HxCrypt::CMSSignerInfo& signer = *sd.addSigner(cert, key, source, sha256, &attrs);
    sd.addCertificate(cert);

    const Bytes sorted = SignedAttributesDer(signer);
    std::vector<Bytes> elements = SetElements(sorted);
    // The signing time and the computed content type and message digest: 30 + 26 + 49 = 105 bytes,
    // so the short-form length that SetElements expects is enough.
    ASSERT_EQ(elements.size(), 3u);
    std::reverse(elements.begin(), elements.end());
    // The header is copied as it is, because reordering the elements does not change the total
    // length.
    Bytes reversed(sorted.begin(), sorted.begin() + 2);
    for (const Bytes& e : elements)
        reversed.insert(reversed.end(), e.begin(), e.end());
    // If the order did not change, the rest of the test would prove nothing.
    ASSERT_NE(Hex(reversed), Hex(sorted));
    const Bytes oldSignature = ToBytes(signer.getSignature());
    const Bytes newSignature = ToBytes(HxCrypt::signMemory(key, Blob(reversed), sha256));

    Bytes der = ToBytes(HxCrypt::EncodeToBlob(sd));
    // The headers are left out because the message writes the set under a different tag; only the
    // bodies can be found in it.
    const Bytes sortedBody(sorted.begin() + 2, sorted.end());
    const Bytes reversedBody(reversed.begin() + 2, reversed.end());
    Replace(der, sortedBody, reversedBody);
    // The copy must be taken between the two replacements: it has the new order with the old
    // signature, while der goes on to get the matching one.
    Bytes stale = der;
    Replace(der, oldSignature, newSignature);

    const CMSSignedData back(Blob(der));
    const HxCrypt::CMSSignerInfo& read = *back.getSignerInfosBegin();
    EXPECT_TRUE(read.hasSigningTime());
    EXPECT_TRUE(read.verify(publicKey, source));
    EXPECT_EQ(Hex(SignedAttributesDer(read)), Hex(reversed));
    // Writing the message again must repeat the received order. Sorting the attributes here would
    // break the signature for the next reader.
    EXPECT_EQ(Hex(ToBytes(HxCrypt::EncodeToBlob(back))), Hex(der));
    const Bytes content = ToBytes(data);
    TempDir dir;
    EXPECT_TRUE(OpensslVerifies(dir, Wrap(back), &content));

    const CMSSignedData staleBack(Blob(stale));
    // The old signature covers the sorted bytes. A reader that sorted the attributes before
    // verifying would wrongly accept this message.
    EXPECT_FALSE(staleBack.getSignerInfosBegin()->verify(publicKey, source));
}

TEST_F(CmsSignedTest, SigningTimeIsTheAttributesOrNow) {
    auto& [cert, key, data, sha256] = *material;
    // 2021-03-04 04:06:07 UTC, from the host's 1904 reference date; written as UTCTime.
    const HxUtil::CTime when(3697675567);
    HxCrypt::CTVPairSet attrs;
    attrs.set(COID(Row::kSigningTime), new HxCrypt::CSigningTimeAttr(when));
    CMSSignedData sd{CMSContentInfo(CMSData(data, false))};
    // The SET holds 15 bytes: the UTCTime tag 0x17, the length 13 and the 13 characters
    // 210304040607Z.
    EXPECT_EQ(AttributeValue(*sd.addSigner(cert, key, sha256, &attrs), Row::kSigningTime),
              Hex(FromHex("310f 170d") + ToBytes(Blob(std::string("210304040607Z")))));
    // The second signer has no attributes, so getSigningTime has to fall back on the current time
    // for it.
    sd.addSigner(cert, key, sha256);
    const CMSSignedData back(HxCrypt::EncodeToBlob(sd));
    int timed = 0;
    for (auto it = back.getSignerInfosBegin(); !(it == back.getSignerInfosEnd()); ++it) {
        // A default CTime is the present moment. The two around the call bracket the fallback
        // value, so the test needs no fixed clock.
        const HxUtil::CTime before;
        const HxUtil::CTime time = it->getSigningTime();
        const HxUtil::CTime after;
        if (it->hasSigningTime()) {
            ++timed;
            EXPECT_EQ(Hex(time.ToBytes(24)), Hex(when.ToBytes(24)));
        } else {
            // Written as not less than, so that equal times pass when the clock does not advance
            // between the calls.
            EXPECT_FALSE(time < before);
            EXPECT_FALSE(after < time);
        }
    }
    EXPECT_EQ(HxUtil::Distance(back.getSignerInfosBegin(), back.getSignerInfosEnd()), 2u);
    // Makes sure the loop met both cases, one signer with the attribute and one without; the order
    // of the signers after reading back does not matter.
    EXPECT_EQ(timed, 1);
}

} // namespace
