// CMS SignedData: signatures made here checked by openssl cms, openssl-made signatures
// checked here, tampered data, refused signer identifiers and re-signing rules.
#include "CryptoTestSupport.h"

#include <HxCrypt/CMSSignedData.h>
#include <HxCrypt/OIDRows.h>
#include <HxCrypt/PrivateKey.h>
#include <HxCrypt/PublicKey.h>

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

// The signature samples lie in a directory next to the one Fixture points at, hence the step up.
std::filesystem::path Signed(const std::string& name) {
    return Fixture("../cmssigned/" + name);
}

CMemBlob Load(const std::string& name) {
    return Blob(ReadFile(Signed(name)));
}

// The DER of a ContentInfo of type id-signedData around the value.
Bytes Wrap(const CMSSignedData& signedData) {
    // openssl expects the ContentInfo around the value. EncodeToBlob on the SignedData alone gives
    // the bare structure, which is what the round trips in these tests decode.
    return ToBytes(HxCrypt::EncodeToBlob(CMSContentInfo(Row::kSignedData, signedData)));
}

// The counterpart of Wrap for the openssl-made samples. A sample that is refused fails here,
// during decoding, and not in a later getter.
CMSSignedData Unwrap(const std::string& name) {
    return CMSSignedData::fromContentInfo(Load(name));
}

// The signer's certificate and key, the signed text and the digest; made once the host is up.
struct Material {
    // The initializers read the sample files when a Material is constructed. The key must belong
    // to this certificate, since tests sign with one and verify with the public key of the other.
    CCert cert{Load("signer.der")};
    HxCrypt::CPrivateKey key{Load("signer.p8.der")};
    CMemBlob data = Load("data.txt");
    // With NULL parameters: the RSA DigestInfo then has the form every verifier accepts.
    CAlgorithmID sha256{Blob(FromHex("300d060960864801650304020105 00"))};
};

class CmsSignedTest : public CryptoTest {
protected:
    // The base setup has to run first because building the material already decodes a certificate
    // and a key.
    void SetUp() override {
        CryptoTest::SetUp();
        material = std::make_unique<Material>();
    }
    // Drops the certificate and key when the test ends, before the fixture object itself is
    // destroyed.
    void TearDown() override { material.reset(); }

    // Held by pointer so that construction can wait for SetUp; a plain member would be built
    // together with the fixture, too early for the host.
    std::unique_ptr<Material> material;
};

// Whether `openssl cms -verify` accepts the signature (detached when content is given).
bool OpensslVerifies(const TempDir& dir, const Bytes& der, const Bytes* content) {
    // The signature must carry the signer's certificate, because the command supplies none besides
    // the CA; callers therefore use addCertificate first. The -binary option keeps openssl from
    // converting line endings, which would change the digest, and -purpose any lifts the check on
    // what the certificate may be used for.
    WriteFile(dir.File("sig.der"), der);
    std::string command = "openssl cms -verify -binary -inform DER -purpose any -in " +
                          Quote(dir.File("sig.der").string()) + " -CAfile " +
                          Quote(Signed("ca.pem").string()) + " -out /dev/null";
    // A detached signature holds no content, so the bytes are handed over in a file. The file is
    // rewritten on each call, so one directory serves for both the good and the changed data.
    if (content) {
        WriteFile(dir.File("content"), *content);
        command += " -content " + Quote(dir.File("content").string());
    }
    // Only the exit status counts, so a signature that cannot be parsed and one that does not
    // match both come out as false.
    return ShellStatus(command + " >/dev/null 2>&1") == 0;
}

TEST_F(CmsSignedTest, SignaturesMadeHereVerifyWithOpensslAndFailWhenDataChanges) {
    auto& [cert, key, data, sha256] = *material;
    // All four combinations are run, because the signature covers the content digest directly
    // without signed attributes but covers the encoded attributes when there are some.
    for (const bool detached : {false, true}) {
        for (const bool attributes : {false, true}) {
            SCOPED_TRACE(std::string(detached ? "detached" : "encapsulated") +
                         (attributes ? " with attributes" : " without attributes"));
            // The set is passed to addSigner even when it stays empty, and an empty set must act
            // like none: the signer then has no signed attributes at all.
            HxCrypt::CTVPairSet attrs;
            if (attributes)
                attrs.set(COID(Row::kSigningTime), new HxCrypt::CSigningTimeAttr(HxUtil::CTime()));
            // The detached form is created without content, so its signer has to take the digest
            // from the data source instead.
            CMSSignedData sd =
                detached ? CMSSignedData() : CMSSignedData(CMSContentInfo(CMSData(data, false)));
            HxUtil::CDataSource source(data);
            HxCrypt::CMSSignerInfo& signer = detached
                                                 ? sd.addSigner(cert, key, source, sha256, &attrs)
                                                 : sd.addSigner(cert, key, sha256, &attrs);
            EXPECT_EQ(signer.getSignedAttributes().empty(), !attributes);
            EXPECT_EQ(signer.hasSigningTime(), attributes);
            sd.addCertificate(cert);

            TempDir dir;
            Bytes content = ToBytes(data);
            Bytes der = Wrap(sd);
            EXPECT_TRUE(OpensslVerifies(dir, der, detached ? &content : nullptr));

            // Verified here after a round trip, and refused with one content byte changed.
            CMSSignedData back(HxCrypt::EncodeToBlob(sd));
            HxCrypt::CPublicKey publicKey = cert.getPublicKey();
            // Flips one bit of the fourth byte, which changes the content but not its length. It
            // must come after the first openssl check, which still needs the true bytes.
            content[3] ^= 1;
            if (detached) {
                // Each verification gets a source of its own, so none depends on how far an
                // earlier one has read.
                HxUtil::CDataSource good(data);
                EXPECT_TRUE(back.getSignerInfo(0).verify(publicKey, good));
                const CMemBlob changed = Blob(content);
                HxUtil::CDataSource bad(changed);
                EXPECT_FALSE(back.getSignerInfo(0).verify(publicKey, bad));
                EXPECT_FALSE(OpensslVerifies(dir, der, &content));
            } else {
                EXPECT_TRUE(back.getSignerInfo(0).verify(publicKey, back.getContentInfo()));
                const CMSContentInfo changed{CMSData(Blob(content), false)};
                EXPECT_FALSE(back.getSignerInfo(0).verify(publicKey, changed));
                // Looks up the content inside the encoding and changes it in place. All DER
                // lengths stay right, so openssl refuses the data because of the digest and not
                // because of a broken structure.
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
    // The file names match the flags: detached samples need the text supplied from outside, and
    // the last has no signed attributes, so its signature covers the content digest itself.
    const Case cases[] = {{"attached.der", false, true},
                          {"detached.der", true, true},
                          {"detached-noattr.der", true, false}};
    HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    Bytes changedBytes = ToBytes(data);
    // XOR with a nonzero value is sure to change the byte, whatever it was.
    changedBytes[0] ^= 0x20;
    const CMemBlob changed = Blob(changedBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CMSSignedData sd = Unwrap(c.file);
        // Ends the test here if the count is off, since index 0 is read just below.
        ASSERT_EQ(sd.getSignerCount(), 1u);
        ASSERT_EQ(sd.getCertificateCount(), 1u);
        const HxCrypt::CMSSignerInfo& signer = sd.getSignerInfo(0);
        // The serial number comes back as its raw bytes, 12 34. Together with the issuer it is how
        // the signature points to its certificate.
        EXPECT_EQ(Hex(signer.getSerialNumber()), "1234");
        EXPECT_TRUE(signer.getIssuer() == cert.getIssuer());
        EXPECT_EQ(signer.getSignedAttributes().empty(), !c.attributes);
        if (c.detached) {
            HxUtil::CDataSource good(data);
            EXPECT_TRUE(signer.verify(publicKey, good));
            HxUtil::CDataSource bad(changed);
            EXPECT_FALSE(signer.verify(publicKey, bad));
        } else {
            // The encapsulated content must equal the signed text without the tag and length
            // around it.
            EXPECT_TRUE(EqualMem(sd.getContentInfo().impl().getContentOctets(), data));
            EXPECT_TRUE(signer.verify(publicKey, sd.getContentInfo()));
            EXPECT_FALSE(signer.verify(publicKey, CMSContentInfo(CMSData(changed, false))));
        }
    }
}

TEST_F(CmsSignedTest, SubjectKeyIdentifierSignersAreRefused) {
    const Failure f = Catch([&] { Unwrap("keyid.der"); });
    // Either place is accepted, as the refusal may reach the caller directly or as the cause
    // inside another failure.
    EXPECT_TRUE(f.code == 0x22000013u || f.innermost == 0x22000013u)
        << std::hex << f.code << " " << f.innermost;
}

TEST_F(CmsSignedTest, TwoSignersShareOneDigestAlgorithm) {
    auto& [cert, key, data, sha256] = *material;
    CMSSignedData sd{CMSContentInfo(CMSData(data, false))};
    sd.addSigner(cert, key, sha256);
    sd.addSigner(cert, key, sha256);
    sd.addSigner(cert, key, CAlgorithmID(COID(Row::kSha1)));
    EXPECT_EQ(sd.getSignerCount(), 3u);
    // SHA-256 is used by two signers but listed once, so three signers give two algorithms.
    EXPECT_EQ(sd.getDigestAlgorithmCount(), 2u);
    // Without signers only SEQUENCE { id-data } stands for the content.
    const CMSSignedData empty{CMSContentInfo(CMSData(data, false))};
    const CMemBlob der = HxCrypt::EncodeToBlob(empty);
    // search returns the end of the range when it finds nothing, so equality here means that the
    // content is absent from the encoding.
    EXPECT_EQ(
        std::search(der.Data(), der.Data() + der.Size(), data.Data(), data.Data() + data.Size()),
        der.Data() + der.Size());
}

TEST_F(CmsSignedTest, SigningTimeAddedLaterResignsWithRecoveredDigest) {
    auto& [cert, key, data, sha256] = *material;
    CMSSignedData sd;
    HxUtil::CDataSource source(data);
    // No attributes are given, so the signature covers the content digest directly. That is what
    // makes the digest recoverable from the signature later.
    HxCrypt::CMSSignerInfo& signer = sd.addSigner(cert, key, source, sha256);
    ASSERT_TRUE(signer.getSignedAttributes().empty());
    const CMemBlob before = signer.getSignature();

    // Without the public key the digest cannot be recovered; nothing changes.
    EXPECT_EQ(Catch([&] { signer.addSigningTime(HxUtil::CTime(), nullptr, key); }).code,
              0x10000001u);
    EXPECT_TRUE(signer.getSignedAttributes().empty());
    EXPECT_TRUE(EqualMem(signer.getSignature(), before));

    HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    // The content is not passed in. The digest is recovered from the old signature with the public
    // key, put under the new signed attributes, and signed again with the private key.
    signer.addSigningTime(HxUtil::CTime(), &publicKey, key);
    EXPECT_TRUE(signer.hasSigningTime());
    EXPECT_FALSE(EqualMem(signer.getSignature(), before));
    HxUtil::CDataSource again(data);
    // Checking against the original text shows that the recovered digest was the right one; a
    // wrong one would still have given a new signature, but not one that verifies.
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
    HxCrypt::CMSSignerInfo& signer = sd.addSigner(cert, key, sha256, &attrs);
    const CMemBlob before = signer.getSignature();
    HxCrypt::CPublicKey publicKey = cert.getPublicKey();

    // The first countersignature has signed attributes and the second has none, so both forms pass
    // through the checks and the round trip below.
    HxCrypt::CMSSignerInfo& counter = signer.addCountersignature(cert, key, sha256, &attrs);
    signer.addCountersignature(cert, key, sha256, nullptr);
    // CMS forbids the content-type attribute in a countersignature, as what it signs is a
    // signature value and not typed content.
    EXPECT_TRUE(counter.getSignedAttributes().find(COID(Row::kContentType)) ==
                counter.getSignedAttributes().end());
    // The signer itself is passed as the thing to verify against, its signature value being the
    // content of the countersignature.
    EXPECT_TRUE(counter.verify(publicKey, signer));
    EXPECT_TRUE(EqualMem(signer.getSignature(), before));
    sd.addCertificate(cert);

    // After a round trip both countersignatures still match the signature they countersign.
    CMSSignedData back(HxCrypt::EncodeToBlob(sd));
    const HxCrypt::CMSSignerInfo& read = back.getSignerInfo(0);
    ASSERT_EQ(read.getCountersignatureCount(), 2u);
    EXPECT_TRUE(read.getCountersignature(0).verify(publicKey, read));
    EXPECT_TRUE(read.getCountersignature(1).verify(publicKey, read));
    // The signature value of another signer must not match: this countersignature covers the one
    // in read, not the one in counter.
    EXPECT_FALSE(read.getCountersignature(0).verify(publicKey, counter));
    TempDir dir;
    EXPECT_TRUE(OpensslVerifies(dir, Wrap(back), nullptr));

    // A new signature value would orphan them: re-signing is refused and changes nothing.
    const uint8_t emptySet[] = {0x31, 0x00};
    // The public key is given here, so the refusal can only come from the countersignatures and
    // not from a digest that could not be recovered.
    EXPECT_EQ(Catch([&] { signer.addSigningTime(HxUtil::CTime(), &publicKey, key); }).code,
              HxCrypt::kCountersignedResign);
    EXPECT_EQ(Catch([&] {
                  signer.addSignedAttribute(COID(Row::kContentType), CMemBlob(emptySet, 2),
                                            &publicKey, key);
              }).code,
              HxCrypt::kCountersignedResign);
    EXPECT_TRUE(EqualMem(signer.getSignature(), before));
    // Not just the signature bytes but the signed attributes too must be as before, or the
    // signature would no longer match them.
    EXPECT_TRUE(signer.verify(publicKey, sd.getContentInfo()));
}

TEST_F(CmsSignedTest, UnreadableValueIsNotValid) {
    // A SEQUENCE holding just the INTEGER 7. It is well-formed DER, but everything a SignedData
    // needs after its version is absent.
    const uint8_t garbage[] = {0x30, 0x03, 0x02, 0x01, 0x07};
    CMSSignedData sd;
    EXPECT_NE(Catch([&] { sd.decode(CMemBlob(garbage, sizeof garbage)); }).code, 0u);
    // After the failed decode the object does not pass for an empty SignedData: reading a count
    // and encoding it both fail with the same code.
    EXPECT_EQ(Catch([&] { sd.getSignerCount(); }).code, 0x1000000bu);
    EXPECT_EQ(Catch([&] { HxCrypt::EncodeToBlob(sd); }).code, 0x1000000bu);
}

} // namespace
