// The capped lifetime answers for the one certificate that follows the maker's root.
#include "HandlerTestSupport.h"

#include <QvkHandler/RootPrefContext.h>

#include <HxUtil/Encoding.h>

#include <memory>
#include <optional>

using namespace handlertest;

namespace {

// Pushes the certificates of a small chain, in different orders, into a preference context that
// answers one integer setting only while the certificate pushed last is the one right after the
// maker's root. SetUp makes the chain and registers the root's key identifier outside the fixture,
// and TearDown empties it again so that later tests do not inherit it. The tests tell an answer
// from none by kDefault, which comes back when the context has no value to give.
struct RootContext : HandlerTest {
    void SetUp() override {
        HandlerTest::SetUp();
        root = MakeCert("root", "/CN=Maker Root",
                        {"basicConstraints=critical,CA:TRUE", "subjectKeyIdentifier=hash"});
        a = MakeCert("a", "/CN=A", {"basicConstraints=CA:TRUE", "subjectKeyIdentifier=hash"},
                     "root");
        b = MakeCert("b", "/CN=B", {"subjectKeyIdentifier=hash"}, "a");
        // openssl's subjectKeyIdentifier=hash is the SHA-1 of the subjectPublicKey bits.
        std::string ski = RunShell("openssl x509 -in " + ShellQuote(Path("root.pem")) +
                                   " -noout -ext subjectKeyIdentifier | tail -1 | tr -d ' :\\n'");
        // tail keeps the line with the value and tr drops blanks, colons and the line end, so
        // AB:CD reaches DecodeHex as ABCD. It needs root.pem, so it runs after the root is made.
        QvkHandler::SetMakerRootKeyIdentifier(HxUtil::DecodeHex(Blob(ski)));
    }
    void TearDown() override {
        QvkHandler::SetMakerRootKeyIdentifier(HxUtil::CMemBlob());
        HandlerTest::TearDown();
    }
    std::optional<HxCrypt::CCert> root, a, b;
};

// Negative, so it cannot be mistaken for the caps 5, 9 and 3600 used below.
constexpr int32_t kDefault = -7;

int32_t Lifetime(const HxPKI::IPrefContext& c) {
    return c.GetInt("HxPKI", "RevokeInfoCacheLifeTime", kDefault);
}

TEST_F(RootContext, WalkTable) {
    // One character is expected per push. In rrab the second root is itself the certificate after
    // a root: it gets the cap but starts no new turn, so a gets none. In rarb the turn is used up
    // by a, so the second r starts another and b gets the cap.
    struct Case {
        const char* walk; // r root, a, b
        const char* answers;
    } cases[] = {
        {"rab", "-5-"},   {"ab", "--"},     {"bra", "--5"}, {"rr", "-5"},
        {"rrab", "-5--"}, {"rarb", "-5-5"}, {"", ""},
    };
    for (const Case& c : cases) {
        QvkHandler::OrvaneRootRevInfoMaxCacheLifetimePrefContext context(5);
        std::string got;
        for (const char* p = c.walk; *p; ++p) {
            context.PushCertificate(*p == 'r' ? *root : *p == 'a' ? *a : *b);
            got += Lifetime(context) == 5 ? "5" : "-";
            EXPECT_EQ(context.HasPref("HxPKI", "RevokeInfoCacheLifeTime"), Lifetime(context) == 5);
        }
        EXPECT_EQ(got, c.answers) << c.walk;
    }
}

TEST_F(RootContext, OnlyTheExactSectionAndKeyAreAnswered) {
    QvkHandler::OrvaneRootRevInfoMaxCacheLifetimePrefContext context(3600);
    context.PushCertificate(*root);
    context.PushCertificate(*a);
    ASSERT_TRUE(context.IsActive());
    EXPECT_EQ(Lifetime(context), 3600);
    EXPECT_EQ(context.GetInt("hxpki", "RevokeInfoCacheLifeTime", kDefault), kDefault);
    EXPECT_EQ(context.GetInt("HxPKI", "revokeinfocachelifetime", kDefault), kDefault);
    EXPECT_EQ(context.GetInt("HxPKI", "OtherKey", kDefault), kDefault);
    EXPECT_FALSE(context.HasPref("HxPKI", "RevokeInfoCacheLifetime"));
    EXPECT_TRUE(context.GetBool("HxPKI", "RevokeInfoCacheLifeTime", true));
    EXPECT_TRUE(context.GetText("HxPKI", "RevokeInfoCacheLifeTime").empty());
    EXPECT_STREQ(QvkHandler::OrvaneRootRevInfoMaxCacheLifetimePrefContext::GetCustomValue(),
                 "no fcn available");
}

TEST_F(RootContext, ClonesCarryTheWalkAndResetStartsAgain) {
    QvkHandler::OrvaneRootRevInfoMaxCacheLifetimePrefContext context(9);
    context.PushCertificate(*root);
    // The clone is taken after the root was pushed, so pushing a completes the walk there while
    // the original still stands at the root.
    std::unique_ptr<HxPKI::IPrefContext> clone(context.Clone());
    clone->PushCertificate(*a);
    EXPECT_EQ(Lifetime(*clone), 9);
    EXPECT_EQ(Lifetime(context), kDefault);
    // Without this reset the next push would follow the root and answer 9.
    context.ResetCertificates();
    context.PushCertificate(*a);
    EXPECT_EQ(Lifetime(context), kDefault);
    clone->ResetCertificates();
    EXPECT_EQ(Lifetime(*clone), kDefault);
}

TEST_F(RootContext, WithoutAKeyIdentifierNoRootMatches) {
    QvkHandler::SetMakerRootKeyIdentifier(HxUtil::CMemBlob());
    QvkHandler::OrvaneRootRevInfoMaxCacheLifetimePrefContext context(9);
    context.PushCertificate(*root);
    context.PushCertificate(*a);
    EXPECT_EQ(Lifetime(context), kDefault);
}

} // namespace
