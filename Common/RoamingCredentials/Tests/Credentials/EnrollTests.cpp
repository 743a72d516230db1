// Enrollment against the test peer: the registry, the enrollment-page lookup over a server's
// configuration, and the HTML-form conversation with its answers that do not fit.
#include "Credentials/ServerTestSupport.h"

#include <RC/RCEnroll.h>
#include <RC/RCServerProxy.h>

namespace {

using namespace servertest;

int gCreated = 0;
void CountingCreate(std::unique_ptr<RC::IEnroll>& result, HxPKI::Context& context, const HxUtil::STLBasicString& name,
                    const HxPKI::URL& server) {
    ++gCreated;
    RC::HTMLEnrollHandler::Create(result, context, name, server);
}
void OtherCreate(std::unique_ptr<RC::IEnroll>&, HxPKI::Context&, const HxUtil::STLBasicString&, const HxPKI::URL&) {
    ADD_FAILURE() << "a second registration replaced the first";
}

class EnrollTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        RC::EnrollFactory::Init();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::unique_ptr<RC::HTMLEnrollHandler> Handler() {
        return std::make_unique<RC::HTMLEnrollHandler>(*pki, RC::kHTMLFormsEnrollment,
                                                       HxPKI::URL((Base() + "/enroll").c_str()));
    }
    std::string LookUp() {
        RC::RCServerProxy proxy(*pki, HxPKI::URL(Url().c_str()), 1.0f, 1.1f, HxUtil::CText("en"));
        return std::string(RC::LookUpEnrollURL(*pki, proxy).c_str());
    }
};

TEST_F(EnrollTest, TheRegistryKeepsTheFirstFunctionAndComparesNamesExactly) {
    RC::EnrollFactory::Register("urn:test:counting", CountingCreate);
    RC::EnrollFactory::Register("urn:test:counting", OtherCreate);
    RC::EnrollFactory::Register(RC::kHTMLFormsEnrollment, OtherCreate);
    EXPECT_TRUE(RC::EnrollFactory::IsRegistered("urn:test:counting"));
    EXPECT_TRUE(RC::EnrollFactory::IsRegistered(RC::kHTMLFormsEnrollment));
    EXPECT_FALSE(RC::EnrollFactory::IsRegistered("URN:orvane:names:tarvix:security:enrollment:htmlForms:1.0"));
    auto made = RC::EnrollFactory::Create(*pki, "urn:test:counting", HxPKI::URL("http://127.0.0.1/"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(made->GetMechanism(), "urn:test:counting");
    EXPECT_TRUE(made->GetEnrollURL().empty());
    EXPECT_EQ(made->GetEnrollToken(), nullptr);
    EXPECT_SIMPLE(RC::EnrollFactory::Create(*pki, "urn:test:none", HxPKI::URL("http://127.0.0.1/")), 0x22000035);
}

TEST_F(EnrollTest, TheLookUpTakesTheFirstRegisteredServerThatStarts) {
    const std::string page = Base() + "/enroll/page";
    const std::string dead = "http://127.0.0.1:" + std::to_string(tarv::testing::FreePort()) + "/enroll";
    const std::string forms = RC::kHTMLFormsEnrollment;
    struct Case {
        std::string servers;
        std::string url;
        size_t enrollRequests;
    } cases[] = {
        {"[]", "", 0},
        {R"([["urn:unknown", null], ["URN:ORVANE:NAMES:TARVIX:SECURITY:ENROLLMENT:HTMLFORMS:1.0", null]])", "", 0},
        {R"([["urn:unknown", null], [")" + forms + R"(", null]])", page, 1},
        {R"([[")" + forms + R"(", null], [")" + forms + R"(", ")" + dead + R"("]])", page, 1},
        {R"([[")" + forms + R"(", ")" + dead + R"("], [")" + forms + R"(", null]])", page, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.servers);
        Demand(R"({"enroll": )" + c.servers + "}");
        size_t before = Requests("EnrollRequest").size();
        EXPECT_EQ(LookUp(), c.url);
        EXPECT_EQ(Requests("EnrollRequest").size() - before, c.enrollRequests);
    }
    // The first answer not fitting the conversation leaves the page unknown.
    Demand(R"({"enroll_replies": [{"status": "OK"}]})");
    EXPECT_EQ(LookUp(), "");
}

TEST_F(EnrollTest, TheFirstAnswerNamesThePage) {
    struct Case {
        const char* reply;
        RC::EnrollState state;
    } cases[] = {
        {R"({"status": "Continue"})", RC::ContinueOutOfBand},
        {R"({"status": "Continue", "inband": true})", RC::ContinueInBand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Demand(std::string(R"({"enroll_replies": [)") + c.reply + "]}");
        auto handler = Handler();
        EXPECT_EQ(handler->Start(), c.state);
        EXPECT_EQ(std::string(handler->GetEnrollURL().c_str()), Base() + "/enroll/page");
        EXPECT_EQ(Json(Requests("EnrollRequest").back(), "session"), "null");
        // The session goes on while the server says so.
        EXPECT_EQ(handler->Poll(), c.state);
        EXPECT_EQ(Json(Requests("EnrollRequest").back(), "session"), "\"E1\"");
    }
}

TEST_F(EnrollTest, LaterAnswersEndTheConversation) {
    struct Case {
        const char* reply;
        RC::EnrollState state;
        bool token;
    } cases[] = {
        {R"({"status": "OK", "challenge": false})", RC::Done, false},
        {R"({"status": "OK", "challenge": false, "token": true})", RC::Done, true},
        {R"({"status": "Abort", "challenge": false})", RC::Aborted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Demand(std::string(R"({"enroll_replies": [{"status": "Continue"}, )") + c.reply + "]}");
        auto handler = Handler();
        ASSERT_EQ(handler->Start(), RC::ContinueOutOfBand);
        EXPECT_EQ(handler->Poll(), c.state);
        EXPECT_EQ(handler->GetEnrollToken() != nullptr, c.token);
        if (c.token) {
            EXPECT_EQ(handler->GetEnrollToken()->GetType(), "urn:peer:enrolled");
        }
        std::unique_ptr<RC::HTMLEnrollHandler> clone(handler->Clone());
        EXPECT_EQ(clone->GetEnrollURL(), handler->GetEnrollURL());
        EXPECT_EQ(clone->GetEnrollToken() != nullptr, c.token);
    }
}

TEST_F(EnrollTest, AnswersThatDoNotFitAreWrappedWithTheirReason) {
    using Check = std::function<void(const HxUtil::ChainedException&)>;
    auto reason = [](int32_t expected) -> Check {
        return [expected](const HxUtil::ChainedException& e) {
            auto* enroll = Find<RC::HTMLFormEnrollException>(e);
            ASSERT_NE(enroll, nullptr);
            EXPECT_EQ(enroll->GetReason(), expected);
        };
    };
    auto soapText = [](const std::string& expected) -> Check {
        return [expected](const HxUtil::ChainedException& e) {
            auto* soapError = Find<RC::SoapException>(e);
            ASSERT_NE(soapError, nullptr);
            EXPECT_EQ(MessageOf(*soapError), expected);
        };
    };
    struct Case {
        const char* replies;
        bool atStart;
        Check check;
    } cases[] = {
        {R"([{"status": "OK"}])", true, reason(1)},
        {R"([{"status": "Continue", "challenge": false}])", true, reason(0)},
        {R"([{"status": "Continue", "token": true}])", true, soapText("EnrollChallenge EnrollToken ")},
        {R"([{"status": "Continue", "url": ""}])", true, soapText("HTMLFormEnrollChallenge:URL  ")},
        {R"([{"status": "Continue", "error": {"code": "Tqrv:NotEnrolled", "reason": "no"}}])", true,
         [](const HxUtil::ChainedException& e) {
             auto* server = Find<RC::RCServerException>(e);
             ASSERT_NE(server, nullptr);
             EXPECT_EQ(server->GetCode(), 15);
         }},
        {R"([{"status": "Continue"}, {"status": "Maybe", "challenge": false}])", false, soapText("Status  ")},
        {R"([{"status": "Continue"}, {"status": "OK", "challenge": false, "session": "other"}])", false, reason(3)},
        {R"([{"status": "Continue"}, {"status": "Continue", "challenge": true}])", false, reason(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replies);
        Demand(std::string(R"({"enroll_replies": )") + c.replies + "}");
        auto handler = Handler();
        std::unique_ptr<HxUtil::ChainedException> failure;
        if (c.atStart) {
            failure = Failure([&] { handler->Start(); });
            EXPECT_TRUE(handler->GetEnrollURL().empty());
        } else {
            ASSERT_EQ(handler->Start(), RC::ContinueOutOfBand);
            failure = Failure([&] { handler->Poll(); });
        }
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(Codes(*failure).front(), 0x21000038u);
        c.check(*failure);
    }
    // Polling before a Start is refused in the same way.
    auto fresh = Handler();
    auto failure = Failure([&] { fresh->Poll(); });
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(Codes(*failure), (std::vector<uint32_t>{0x21000038, 0x10000001}));
}

TEST_F(EnrollTest, AFailedExchangeIsWrappedWithTheServersCause) {
    Demand(R"({"faults": {"EnrollRequest": [{"kind": "status", "status": 500}, {"kind": "tqrv", "code": 15}]}})");
    for (int i = 0; i < 2; ++i) {
        auto failure = Failure([&] { Handler()->Start(); });
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(Codes(*failure).front(), 0x21000038u);
        EXPECT_NE(failure->Cause(), nullptr);
    }
}

} // namespace

namespace {

using namespace servertest;

// A handler whose exchange the user cancels.
class Cancelled : public RC::HTMLEnrollHandler {
public:
    using HTMLEnrollHandler::HTMLEnrollHandler;
    static int made;
    static void Create(std::unique_ptr<RC::IEnroll>& result, HxPKI::Context& context,
                       const HxUtil::STLBasicString& name, const HxPKI::URL& server) {
        ++made;
        result.reset(new Cancelled(context, name, server));
    }

protected:
    RC::EnrollResponse Exchange(const HxUtil::STLBasicString&) override {
        throw HxUtil::SimpleException(0x10000014, "test", 1);
    }
};
int Cancelled::made = 0;

class CancelTest : public EnrollTest {};

TEST_F(CancelTest, ACancelIsAbortedWithoutAnExceptionAndEndsTheLookUp) {
    Cancelled handler(*pki, "urn:test:cancelled", HxPKI::URL((Base() + "/enroll").c_str()));
    EXPECT_EQ(handler.Start(), RC::Aborted);
    EXPECT_TRUE(handler.GetEnrollURL().empty());
    RC::EnrollFactory::Register("urn:test:cancelled", Cancelled::Create);
    Demand(R"({"enroll": [["urn:test:cancelled", null], [")" + std::string(RC::kHTMLFormsEnrollment) +
           R"(", null]]})");
    EXPECT_EQ(LookUp(), "");
    EXPECT_EQ(Cancelled::made, 1);
    EXPECT_TRUE(Requests("EnrollRequest").empty());
}

using ChallengeTest = rctest::SoapTest;

// The challenge as an option of a bag: read, written back in order, and checked.
TEST_F(ChallengeTest, TheBagCarriesTheChallenge) {
    dss__AnyType* generated = RC::SoapNew(ctx, soap_new_dss__AnyType);
    Read("<tqrv:EnrollChallenge xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\"><tqrv:HTMLFormEnrollChallenge>"
         "<tqrv:InBandEnroll>true</tqrv:InBandEnroll><tqrv:URL>https://enrol/page</tqrv:URL>"
         "</tqrv:HTMLFormEnrollChallenge></tqrv:EnrollChallenge>",
         "tqrv:EnrollChallenge", generated);
    RC::AnyType bag(ctx, generated);
    const RC::HTMLEnroll* challenge = bag.GetHTMLFormEnrollChallenge();
    ASSERT_NE(challenge, nullptr);
    EXPECT_TRUE(challenge->GetInBandEnroll());
    EXPECT_EQ(std::string(challenge->GetURL().c_str()), "https://enrol/page");
    EXPECT_NO_THROW(bag.Validate());
    std::string xml = Write(RC::AnyType(ctx, RC::HTMLEnroll(*challenge)).ToSoap(), "tqrv:EnrollChallenge");
    EXPECT_EQ(JudgeXml(xml, {{"name(//tqrv:HTMLFormEnrollChallenge/*[1])", "tqrv:InBandEnroll"},
                             {"string(//tqrv:HTMLFormEnrollChallenge/tqrv:URL)", "https://enrol/page"}}),
              "");
    RC::AnyType two(bag);
    two.SetTimestamp(RC::Timestamp(ctx, false, RC::RCString("urn:ietf:rfc:3161")));
    EXPECT_SOAP_ERROR(two.Validate(), "AnyType  ");
    EXPECT_SIMPLE(RC::HTMLEnroll(nullptr, nullptr), 0x10000007);
    EXPECT_SOAP_ERROR(RC::HTMLEnroll(ctx, false, HxUtil::STLBasicString()), "HTMLFormEnrollChallenge:URL  ");
}

} // namespace
