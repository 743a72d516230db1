// Bare signature values (kind 0): OCTET STRINGs whose contents `openssl dgst -verify` accepts
// for RSA and DSA keys, raw signatures of `openssl dgst -sign` checked here, the room they
// take for every key size, and what a value without a container refuses.
#include "SigTestSupport.h"

#include <HxPKI/PKCS1Sig.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxUtil/DataSource.h>

using namespace pkitest;
using namespace sigtest;
using HxPKI::ISigCreator;
using HxPKI::ISigParser;
using HxPKI::SigFactory;

namespace {

constexpr const char* kText = "A CRL, an OCSP response or a document's byte ranges.\n";

using CreatorPtr = std::unique_ptr<ISigCreator>;
using ParserPtr = std::unique_ptr<ISigParser>;

CreatorPtr Make(const std::string& who, const HxCrypt::CAlgorithmID& digest) {
    return CreatorPtr(SigFactory::Create(HxPKI::kSigKindPKCS1, Cert(who), NewKey(who), digest));
}

HxUtil::CMemBlob SignHere(const std::string& who, const HxCrypt::CAlgorithmID& digest,
                          const HxUtil::CMemBlob& data) {
    CreatorPtr creator = Make(who, digest);
    HxUtil::CDataSource source(data);
    creator->Sign(source);
    return creator->GetSignatureValue();
}

int32_t Check(const HxUtil::CMemBlob& value, const HxUtil::CMemBlob& data, const std::string& who) {
    HxUtil::CDataSource source(data);
    ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindPKCS1, value, source));
    HxCrypt::CPublicKey key = Cert(who).getPublicKey();
    return parser->Verify(key);
}

HxUtil::CMemBlob Unwrap(const HxUtil::CMemBlob& value) {
    BER::CDecoder reader(value);
    return reader.readOctetString();
}

HxUtil::CMemBlob Wrap(const HxUtil::CMemBlob& raw) {
    return BER::encodeToBlob(BER::newOctetStringEncoder(raw));
}

std::string PublicKeyPem(const TempDir& dir, const std::string& who) {
    const std::string path = dir.File(who + ".pub.pem").string();
    Shell("openssl x509 -inform DER -in " + Quote(SigFile(who + ".der").string()) +
          " -pubkey -noout > " + Quote(path));
    return path;
}

class Pkcs1SigTest : public PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        RegisterSignatureFormats();
    }
};

TEST_F(Pkcs1SigTest, ValuesAreOctetStringsThatOpensslDgstVerifies) {
    const HxUtil::CMemBlob data = Blob(kText);
    const HxUtil::CMemBlob changed = Changed(data, 5);
    struct Case {
        const char* who;
        const char* digest;
    };
    for (const Case& c : {Case{"rsa2048", "sha256"}, Case{"rsa1024", "sha1"},
                          Case{"dsa160", "sha1"}, Case{"dsa256", "sha1"}}) {
        SCOPED_TRACE(std::string(c.who) + " " + c.digest);
        const bool sha1 = std::string(c.digest) == "sha1";
        const HxUtil::CMemBlob value = SignHere(c.who, sha1 ? Sha1() : Sha256(), data);
        ASSERT_EQ(value.Data()[0], 0x04) << "an OCTET STRING";
        TempDir dir;
        const std::string verify = std::string("openssl dgst -") + c.digest + " -verify " +
                                   Quote(PublicKeyPem(dir, c.who)) + " -signature " +
                                   Quote(Put(dir, "sig", Unwrap(value))) + " ";
        EXPECT_EQ(Status(verify + Quote(Put(dir, "data", data))), 0);
        EXPECT_NE(Status(verify + Quote(Put(dir, "changed", changed))), 0);
        EXPECT_EQ(Check(value, data, c.who), HxPKI::kStatusValid);
        EXPECT_EQ(Check(value, changed, c.who), HxPKI::kStatusInvalid);
    }
    EXPECT_EQ(Hex(HxUtil::CMemBlob(SignHere("rsa1024", Sha256(), data), 0, 3)), "048180")
        << "131 bytes: the tag, 0x81 0x80 and 128 signature bytes";
    EXPECT_EQ(SignHere("rsa1024", Sha256(), data).Size(), 131u);
}

TEST_F(Pkcs1SigTest, SignaturesOfOpensslAreCheckedWithTheDigestTheyName) {
    const HxUtil::CMemBlob data = Blob(kText);
    TempDir dir;
    const std::string dataFile = Put(dir, "data", data);
    const std::string key = Quote(dir.File("key.pem").string());
    Shell("openssl pkey -inform DER -in " + Quote(SigFile("rsa2048.p8.der").string()) + " -out " +
          key);
    for (const char* digest : {"sha256", "sha384", "sha1"}) {
        SCOPED_TRACE(digest);
        Shell(std::string("openssl dgst -") + digest + " -sign " + key + " -out " +
              Quote(dir.File("sig").string()) + " " + Quote(dataFile));
        const HxUtil::CMemBlob raw = Get(dir, "sig");
        HxUtil::CMemBlob value = Wrap(raw);
        HxUtil::CDataSource source(data);
        ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindPKCS1, value, source));
        HxCrypt::CPublicKey publicKey = Cert("rsa2048").getPublicKey();
        const uint32_t row = std::string(digest) == "sha256"   ? HxCrypt::OIDRow::kSha256
                             : std::string(digest) == "sha384" ? HxCrypt::OIDRow::kSha384
                                                               : HxCrypt::OIDRow::kSha1;
        EXPECT_TRUE(parser->GetDigestAlgorithm(publicKey).is(row));
        EXPECT_EQ(parser->Verify(publicKey), HxPKI::kStatusValid);
        EXPECT_EQ(parser->Verify(publicKey), HxPKI::kStatusValid) << "read again from the start";
        // Altered signature bytes, another key, altered data.
        EXPECT_EQ(Check(Wrap(Changed(raw, 10)), data, "rsa2048"), HxPKI::kStatusInvalid);
        EXPECT_EQ(Check(value, data, "signer"), HxPKI::kStatusInvalid);
        EXPECT_EQ(Check(value, data, "rsa1024"), HxPKI::kStatusInvalid);
        EXPECT_EQ(Check(value, Changed(data, 0), "rsa2048"), HxPKI::kStatusInvalid);
    }
    // A DSA key names no digest in its signature: SHA-1.
    HxUtil::CMemBlob anything = Wrap(Blob("r and s"));
    HxUtil::CDataSource source(data);
    ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindPKCS1, anything, source));
    HxCrypt::CPublicKey dsa = Cert("dsa224").getPublicKey();
    EXPECT_TRUE(parser->GetDigestAlgorithm(dsa).is(HxCrypt::OIDRow::kSha1));
    EXPECT_EQ(parser->Verify(dsa), HxPKI::kStatusInvalid);
}

TEST_F(Pkcs1SigTest, ChecksThatCannotRun) {
    const HxUtil::CMemBlob data = Blob(kText);
    const HxUtil::CMemBlob good = SignHere("rsa2048", Sha256(), data);
    HxCrypt::CPublicKey rsa = Cert("rsa2048").getPublicKey();
    HxCrypt::CPublicKey ec = Cert("ec").getPublicKey();
    struct Case {
        HxUtil::CMemBlob value;
        HxCrypt::CPublicKey* key;
    };
    HxUtil::CMemBlob trailing(good);
    trailing.Append(static_cast<uint8_t>(0));
    for (const Case& c : {Case{SigLoad("rsa2048.der"), &rsa}, Case{Blob("\x05\x00"), &rsa},
                          Case{trailing, &rsa}, Case{good, &ec}}) {
        HxUtil::CDataSource source(data);
        HxUtil::CMemBlob value = c.value;
        ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindPKCS1, value, source));
        EXPECT_EQ(CodeOf([&] { parser->Verify(*c.key); }), HxPKI::kErrSigCheck);
        EXPECT_EQ(CodeOf([&] { parser->GetDigestAlgorithm(*c.key); }), HxPKI::kErrDigestAlgorithm);
    }
}

TEST_F(Pkcs1SigTest, ABareValueCarriesNothingElse) {
    CreatorPtr creator = Make("rsa2048", Sha256());
    EXPECT_EQ(CodeOf([&] { creator->GetSignatureValue(); }), HxPKI::kErrNoSignature);
    const HxCrypt::COID type = HxCrypt::COID::fromDotted("1.2.3.4");
    EXPECT_EQ(CodeOf([&] { creator->AddSignedAttribute(type, TextValueSet("x")); }),
              HxPKI::kErrNoAttributes);
    EXPECT_EQ(CodeOf([&] { creator->AddUnsignedAttribute(type, TextValueSet("x")); }),
              HxPKI::kErrNoAttributes);
    const HxUtil::CMemBlob data = Blob(kText);
    HxUtil::CDataSource source(data);
    creator->Sign(source);
    const HxUtil::CMemBlob before = creator->GetSignatureValue();
    creator->AddCertificate(Cert("root"));
    EXPECT_EQ(Hex(creator->GetSignatureValue()), Hex(before));
    EXPECT_TRUE(creator->GetCertificate().getEncoded().Size() == SigLoad("rsa2048.der").Size());
    EXPECT_TRUE(creator->GetDigestAlgorithm() == Sha256());

    std::vector<HxCrypt::COID> excludedSigned, excludedUnsigned;
    HxUtil::CVirtualInserter<HxCrypt::COID, std::vector<HxCrypt::COID>> s(excludedSigned),
        u(excludedUnsigned);
    creator->GetExcludedSignedAttributes(s);
    creator->GetExcludedUnsignedAttributes(u);
    EXPECT_TRUE(excludedSigned.empty());
    ASSERT_EQ(excludedUnsigned.size(), 1u);
    EXPECT_EQ(excludedUnsigned[0].toDotted(), "1.2.840.113549.1.9.16.2.14");

    HxUtil::CMemBlob value = before;
    ParserPtr parser(SigFactory::CreateParser(HxPKI::kSigKindPKCS1, value, source));
    EXPECT_TRUE(parser->GetSignedAttributes() == parser->GetSignedAttributesEnd());
    EXPECT_TRUE(parser->GetUnsignedAttributes() == parser->GetUnsignedAttributesEnd());
    EXPECT_TRUE(parser->GetCertificates() == parser->GetCertificatesEnd());
    EXPECT_TRUE(parser->GetAttributeCertificates() == parser->GetAttributeCertificatesEnd());
    EXPECT_TRUE(parser->GetCRLs() == parser->GetCRLsEnd());
    EXPECT_EQ(parser->GetSignerCertificate().Size(), 0u);
    EXPECT_EQ(parser->GetSignerID().getSerialNumber().Size(), 0u);
    EXPECT_EQ(dynamic_cast<HxPKI::RFC3279SigParser&>(*parser).Kind(), HxPKI::kSigKindPKCS1);
}

// A key whose signing the user cancels, or that fails.
class StoppingKey : public HxUtil::CBase, public HxCrypt::IPrivateKey {
public:
    explicit StoppingKey(uint32_t code) : code_(code) {}
    HxUtil::CMemBlob decrypt(const HxUtil::IConstMem&) override { return {}; }
    HxUtil::CMemBlob sign(HxUtil::IDataSource&, const HxCrypt::CAlgorithmID&) const override {
        throw HxUtil::SimpleException(code_, "StoppingKey", __LINE__);
    }
    HxCrypt::CAlgorithmID getAlgorithmID() const override { return {}; }

private:
    uint32_t code_;
};

TEST_F(Pkcs1SigTest, ACancelLeavesNoValueAndOtherFailuresAreSignFailures) {
    const HxUtil::CMemBlob data = Blob(kText);
    CreatorPtr cancelled(SigFactory::Create(HxPKI::kSigKindPKCS1, Cert("rsa2048"),
                                            new StoppingKey(HxPKI::kUserCancelCode), Sha256()));
    HxUtil::CDataSource source(data);
    EXPECT_NO_THROW(cancelled->Sign(source));
    EXPECT_EQ(CodeOf([&] { cancelled->GetSignatureValue(); }), HxPKI::kErrNoSignature);

    CreatorPtr failing(SigFactory::Create(HxPKI::kSigKindPKCS1, Cert("rsa2048"),
                                          new StoppingKey(0x30000180u), Sha256()));
    const Failure failure = FailureOf([&] { failing->Sign(source); });
    EXPECT_EQ(failure.code, HxPKI::kErrSignFailed);
    EXPECT_EQ(failure.cause, 0x30000180u);
}

TEST_F(Pkcs1SigTest, TheEstimateHoldsTheLargestSignatureOfTheKey) {
    const HxUtil::CMemBlob data = Blob(kText);
    HxPKI::Context context;
    HxPKI::CabPrefContext prefs{HxUtil::CCab()};
    struct Case {
        const char* who;
        uint32_t room;
    };
    // RSA: the modulus' bytes in an OCTET STRING; DSA: SEQUENCE { r, s } of q's length and a
    // sign octet each.
    for (const Case& c :
         {Case{"rsa1024", 131}, Case{"rsa2047", 260}, Case{"rsa2048", 260}, Case{"rsa3072", 388},
          Case{"dsa160", 50}, Case{"dsa224", 66}, Case{"dsa256", 74}}) {
        SCOPED_TRACE(c.who);
        const bool dsa = c.who[0] == 'd';
        CreatorPtr creator = Make(c.who, dsa ? Sha1() : Sha256());
        auto ab = context.AuthPropProvidersBegin(), ae = context.AuthPropProvidersEnd();
        auto ub = context.UnauthPropProvidersBegin(), ue = context.UnauthPropProvidersEnd();
        const uint32_t room = creator->GetMaxSignatureSize(context, prefs, nullptr, ab, ae, ub, ue);
        EXPECT_EQ(room, c.room);
        uint32_t largest = 0;
        for (int i = 0; i < (dsa ? 24 : 1); ++i) {
            HxUtil::CMemBlob source = Blob(kText + std::to_string(i));
            HxUtil::CDataSource input(source);
            creator->Sign(input);
            largest = std::max(largest, creator->GetSignatureValue().Size());
        }
        EXPECT_LE(largest, room);
    }
    CreatorPtr ec(
        SigFactory::Create(HxPKI::kSigKindPKCS1, Cert("ec"), NewKey("rsa2048"), Sha256()));
    const Failure failure = FailureOf([&] {
        auto ab = context.AuthPropProvidersBegin(), ae = context.AuthPropProvidersEnd();
        auto ub = context.UnauthPropProvidersBegin(), ue = context.UnauthPropProvidersEnd();
        ec->GetMaxSignatureSize(context, prefs, nullptr, ab, ae, ub, ue);
    });
    EXPECT_EQ(failure.code, HxPKI::kErrSigSize);
    EXPECT_EQ(failure.cause, HxPKI::kErrKeyAlgorithm);
}

} // namespace
