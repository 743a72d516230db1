// The server-side signature creator over a logged-in proxy and the test peer, with a stand-in
// credential: the finished values checked with openssl, the SHA-1 fallback, the options the
// property providers decide and the size estimate.
#include "Credentials/ServerTestSupport.h"

#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxPKI/CMSSig.h>
#include <HxPKI/PKCS1Sig.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/SPI.h>
#include <HxUtil/DataSource.h>
#include <RC/RCServerProxy.h>
#include <RC/RCSigCreator.h>

namespace {

using namespace servertest;
namespace Row = HxCrypt::OIDRow;

class Credential : public RC::ISigningCredential {
public:
    Credential(RC::RCServerProxy& proxy, const HxCrypt::CCert& cert, soap* utility)
        : proxy_(proxy), cert_(cert), utility_(utility) {}
    RC::RCServerProxy& GetProxy() override { return proxy_; }
    const HxCrypt::CCert& GetCertificate() const override { return cert_; }
    soap* GetUtilitySoapContext() override { return utility_; }
    void SigningCallEnded() override { ++ended; }
    int ended = 0;

private:
    RC::RCServerProxy& proxy_;
    HxCrypt::CCert cert_;
    soap* utility_;
};

template <class Base> class Provider : public HxUtil::CBase, public Base {
public:
    Provider(uint32_t row, bool enabled, uint32_t size) : types_{HxCrypt::COID(row)}, enabled_(enabled), size_(size) {}
    const char* GetID() const override { return "test"; }
    void Register() override {}
    HxCrypt::COID GetAttrType() const override { return types_[0]; }
    HxUtil::CIterator<const HxCrypt::COID> AttrOIDsBegin() const override {
        return RC::PositionIn<HxCrypt::COID>(types_.begin());
    }
    HxUtil::CIterator<const HxCrypt::COID> AttrOIDsEnd() const override {
        return RC::PositionIn<HxCrypt::COID>(types_.end());
    }
    bool IsEnabled(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*) override { return enabled_; }
    uint32_t GetMaxSize(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*) override { return size_; }
    HxUtil::CMemBlob CreateAttribute(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*) override {
        return HxUtil::CMemBlob();
    }
    void CheckAttribute(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertGraph*, HxPKI::ICertSource*,
                        const HxUtil::IConstMem&, HxPKI::IPropAttributes&) override {}

private:
    HxUtil::STLVector<HxCrypt::COID> types_;
    bool enabled_;
    uint32_t size_;
};
using Auth = Provider<HxPKI::IAuthPropProvider>;
using Unauth = Provider<HxPKI::IUnauthPropProvider>;

template <class T, class P> std::pair<HxUtil::CIterator<T>, HxUtil::CIterator<T>> Range(std::vector<P*>& list) {
    using It = typename std::vector<P*>::iterator;
    using Cast = HxUtil::CSTLIterator<T, It, HxUtil::dynamic_cast_dereference>;
    return {HxUtil::CIterator<T>(new Cast(list.begin())), HxUtil::CIterator<T>(new Cast(list.end()))};
}

class SigCreatorTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The server's values are checked as the engine's formats read them.
        HxPKI::RegisterPKCS1SigFactories();
        HxPKI::RegisterCMSSigFactories();
        proxy = std::make_unique<RC::RCServerProxy>(*pki, HxPKI::URL(Url().c_str()), 1.0f, 1.1f, HxUtil::CText("en"));
        proxy->SetSecurityToken(Login());
        HxCrypt::CCert cert(Blob(Sh("openssl x509 -in " + Path("alice.pem") + " -outform DER")));
        credential = std::make_unique<Credential>(*proxy, cert, ctx);
        ranges = std::make_unique<HxUtil::CMemBlob>(Blob(data));
        std::ofstream(Path("content.bin"), std::ios::binary) << data;
    }
    void TearDown() override {
        credential.reset();
        proxy.reset();
        ranges.reset();
        ServerTest::TearDown();
    }
    static HxCrypt::CAlgorithmID Sha(uint32_t row) { return HxCrypt::CAlgorithmID(HxCrypt::COID(row)); }
    RC::RCSigCreator Creator(int32_t kind, uint32_t row = Row::kSha256) {
        return RC::RCSigCreator(*credential, kind, Sha(row));
    }
    void Sign(RC::RCSigCreator& creator) {
        HxUtil::CDataSource source(*ranges);
        creator.Sign(source);
    }
    std::string DigestHex(uint32_t row) {
        HxUtil::CDataSource source(*ranges);
        return "\"" + Hex(HxCrypt::digest(Sha(row), source)) + "\"";
    }
    // The size estimate with the given providers.
    uint32_t Estimate(RC::RCSigCreator& creator, std::vector<Auth*> auth, std::vector<Unauth*> unauth) {
        auto [authBegin, authEnd] = Range<HxPKI::IAuthPropProvider>(auth);
        auto [unauthBegin, unauthEnd] = Range<HxPKI::IUnauthPropProvider>(unauth);
        return creator.GetMaxSignatureSize(*pki, prefs, nullptr, authBegin, authEnd, unauthBegin, unauthEnd);
    }
    std::string Write(const std::string& name, const HxUtil::IConstMem& bytes) {
        std::ofstream(Path(name), std::ios::binary) << Str(bytes);
        return Path(name);
    }

    const std::string data = "the signed byte ranges of a document";
    std::unique_ptr<RC::RCServerProxy> proxy;
    std::unique_ptr<Credential> credential;
    std::unique_ptr<HxUtil::CMemBlob> ranges;
    HxPKI::DefaultPrefContext prefs;
};

TEST_F(SigCreatorTest, APKCS1ValueIsAnOctetStringOfTheServersSignature) {
    RC::RCSigCreator creator = Creator(0);
    EXPECT_EQ(Estimate(creator, {}, {}), 260u);
    Sign(creator);
    creator.AddUnsignedAttribute(HxCrypt::COID(Row::kIdAaTimeStampToken), Blob(std::string("\x04\x01x", 3)));
    HxUtil::CMemBlob value = creator.GetSignatureValue();
    ASSERT_EQ(value.Size(), 260u);
    EXPECT_EQ(Hex(HxUtil::CConstMem(value.Data(), 4)), "04820100");
    Write("sig.bin", HxUtil::CConstMem(value.Data() + 4, 256));
    Sh("openssl x509 -in " + Path("alice.pem") + " -pubkey -noout > " + Path("alice.pub"));
    EXPECT_NO_THROW(Sh("openssl dgst -sha256 -verify " + Path("alice.pub") + " -signature " + Path("sig.bin") + " " +
                       Path("content.bin")));
    EXPECT_EQ(Json(Requests("SignRequest").back(), "digest"), DigestHex(Row::kSha256));
    EXPECT_EQ(credential->ended, 1);
}

TEST_F(SigCreatorTest, ACMSValueGainsTheUnsignedAttributesInItsFirstSignerOnly) {
    for (int32_t kind : {2, 3}) {
        SCOPED_TRACE(kind);
        RC::RCSigCreator creator = Creator(kind, kind == 3 ? Row::kSha1 : Row::kSha256);
        Sign(creator);
        HxUtil::CMemBlob bare = creator.GetSignatureValue();
        // The attribute's values as a property provider makes them: a SET around the token.
        const std::string token = std::string("\x31\x05\x30\x03\x02\x01\x07", 7);
        creator.AddUnsignedAttribute(HxCrypt::COID(Row::kIdAaTimeStampToken), Blob(token));
        std::string cms = Write("sig.der", creator.GetSignatureValue());
        EXPECT_NO_THROW(Sh("openssl cms -verify -binary -inform DER -in " + cms + " -content " + Path("content.bin") +
                           " -CAfile " + Path("ca.pem") + " -out /dev/null 2>&1"));
        std::string printed = Sh("openssl cms -cmsout -print -inform DER -in " + cms);
        EXPECT_NE(printed.find("id-smime-aa-timeStampToken"), std::string::npos) << printed;
        std::string before = Write("bare.der", bare);
        EXPECT_EQ(Sh("openssl cms -cmsout -print -inform DER -in " + before).find("timeStampToken"), std::string::npos);
    }
}

TEST_F(SigCreatorTest, ASignatureOverOtherBytesIsRefusedAndNotKept) {
    // A replayed answer: a valid signature of alice's key, over another signing's digest.
    for (int32_t kind : {0, 2, 3}) {
        SCOPED_TRACE(kind);
        RC::RCSigCreator creator = Creator(kind, kind == 3 ? Row::kSha1 : Row::kSha256);
        Demand("{}");
        Sign(creator);
        const HxUtil::CMemBlob kept = creator.GetSignatureValue();
        Demand(R"({"replay": true})");
        auto failure = Failure([&] { Sign(creator); });
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{0x22000017}));
        const HxUtil::CMemBlob after = creator.GetSignatureValue();
        EXPECT_EQ(Hex(after), Hex(kept));
    }
    Demand("{}");
}

TEST_F(SigCreatorTest, AKindWithoutASignatureTypeFailsInTheProxy) {
    RC::RCSigCreator creator = Creator(4);
    size_t before = Requests("SignRequest").size();
    auto failure = Failure([&] { Sign(creator); });
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{0x21000037, 0x30000181}));
    EXPECT_EQ(creator.GetSignatureValue().Size(), 0u);
    EXPECT_EQ(Requests("SignRequest").size(), before);
}

TEST_F(SigCreatorTest, AnUnsupportedDigestGetsOneRetryOverSHA1) {
    struct Case {
        uint32_t row;
        const char* faults;
        size_t requests;
        bool signs;
    } cases[] = {
        {Row::kSha256, R"([{"kind": "tqrv", "code": 19}])", 2, true},
        {Row::kSha256, R"([{"kind": "tqrv", "code": 19}, {"kind": "tqrv", "code": 19}])", 2, false},
        {Row::kSha1, R"([{"kind": "tqrv", "code": 19}])", 1, false},
        {Row::kSha256, R"([{"kind": "tqrv", "code": 16}])", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        Demand(std::string(R"({"faults": {"SignRequest": )") + c.faults + "}}");
        RC::RCSigCreator creator = Creator(2, c.row);
        size_t before = Requests("SignRequest").size();
        auto failure = Failure([&] { Sign(creator); });
        std::vector<std::string> sent = Requests("SignRequest");
        ASSERT_EQ(sent.size() - before, c.requests);
        EXPECT_EQ(Json(sent[before], "digest"), DigestHex(c.row));
        if (c.requests == 2) {
            EXPECT_EQ(Json(sent.back(), "digest"), DigestHex(Row::kSha1));
            EXPECT_TRUE(creator.GetDigestAlgorithm().is(Row::kSha1));
        }
        EXPECT_EQ(failure == nullptr, c.signs);
        if (failure) {
            auto* server = Find<RC::RCServerException>(*failure);
            ASSERT_NE(server, nullptr);
            EXPECT_EQ(Codes(*failure).front(), 0x21000037u);
        } else {
            std::string cms = Write("sig.der", creator.GetSignatureValue());
            EXPECT_NO_THROW(Sh("openssl cms -verify -binary -inform DER -in " + cms + " -content " +
                               Path("content.bin") + " -CAfile " + Path("ca.pem") + " -out /dev/null 2>&1"));
        }
    }
}

TEST_F(SigCreatorTest, TheProvidersDecideTheOptionsAndTheRoom) {
    const std::string timestampNone = R"(["Timestamp", {"Add": "false", "Type": "urn:ietf:rfc:3161"}])";
    const std::string revocation =
        R"(["AddRevocationInfo", {"Type": "urn:orvane:names:tarvix:security:signature:properties:revocationInfo"}])";
    // Signing before the estimate sends neither option.
    {
        RC::RCSigCreator creator = Creator(2);
        Sign(creator);
        EXPECT_EQ(Json(Requests("SignRequest").back(), "options"), "[]");
    }
    Auth other(Row::kSha1, true, 100), archival(Row::kRevocationInfoArchival, true, 100);
    Unauth before(Row::kSha1, true, 1000), timestamp(Row::kIdAaTimeStampToken, true, 5000),
        after(Row::kSha1, true, 300), disabled(Row::kSha1, false, 7000);
    struct Case {
        std::vector<Auth*> auth;
        std::vector<Unauth*> unauth;
        uint32_t added;
        std::string options;
    } cases[] = {
        {{}, {}, 0, "[]"},
        {{&other, &archival}, {&before, &timestamp, &after, &disabled}, 5300,
         "[" + timestampNone + ", " + revocation + "]"},
        {{&archival}, {&before, &after}, 0, "[" + revocation + "]"},
        {{}, {&timestamp}, 5000, "[" + timestampNone + "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        RC::RCSigCreator creator = Creator(2);
        uint32_t size = Estimate(creator, c.auth, c.unauth);
        std::string predicted = Requests("SignRequest").back();
        EXPECT_EQ(Json(predicted, "predict"), "true");
        EXPECT_EQ(Json(predicted, "options"), c.options);
        Sign(creator);
        HxUtil::CMemBlob value = creator.GetSignatureValue();
        EXPECT_EQ(size, value.Size() + c.added);
        EXPECT_EQ(Json(Requests("SignRequest").back(), "options"), c.options);
    }
    // The size prediction leaves the login alone; every signing call reports its end.
    EXPECT_EQ(credential->ended, 5);
    HxUtil::STLVector<HxCrypt::COID> excluded;
    HxUtil::CVirtualInserter<HxCrypt::COID, HxUtil::STLVector<HxCrypt::COID>> sink(excluded);
    Creator(2).GetExcludedSignedAttributes(sink);
    ASSERT_EQ(excluded.size(), 1u);
    EXPECT_TRUE(excluded[0].is(Row::kRevocationInfoArchival));
}

} // namespace
