// The SASLAuthenticate exchange against the roaming test peer: every protocol rule of an
// answer, the server's faults, and the Kerberos loop's bound.
#include "AuthTestSupport.h"

#include <RC/SoapErrors.h>

namespace {

using namespace authtest;

// What one step did: kind names the handler that caught it, or "ok" when nothing was thrown. code
// keeps -1 for "ok" and "other", and text is filled for "soap" alone, so a row with no message
// expects "".
struct Outcome {
    std::string kind; // "ok", "client", "soap", "other"
    int32_t code = -1;
    std::string text;
};

// Turns a step's exception into values a table row can be compared with. Handlers are tried from
// the top, so the two specific types stand before ChainedException. An exception outside these
// three types leaves the function and fails the test.
Outcome StepOf(const std::function<void()>& step) {
    Outcome out;
    try {
        step();
        out.kind = "ok";
    } catch (const RC::RCClientException& e) {
        out.kind = "client";
        out.code = e.GetCode();
    } catch (const RC::SoapException& e) {
        out.kind = "soap";
        out.code = e.GetKind();
        out.text = MessageOf(e);
    } catch (const HxUtil::ChainedException&) {
        out.kind = "other";
    }
    return out;
}

class ExchangeTest : public LoginPeerTest {};

// Each row opens a conversation with a good challenge and then feeds one answer to the second
// step. Only the last row is accepted; the others must throw and leave the exchange as the failure
// branch below describes.
TEST_F(ExchangeTest, AnswersAreCheckedAgainstTheProtocol) {
    struct Row {
        const char* name;
        std::string replies; // the second step's answer; the first always continues with a challenge
        const char* kind;
        int32_t code;
        const char* text;
    };
    // The client codes tell the broken rules apart: 5 for a mechanism that was not offered, 0 for
    // none at all, 1 for a changed session, 3 for a challenge whose status is not Continue, 2 for
    // a token and status that disagree, 4 for OK with an error. A status in the wrong case is
    // refused earlier, as a soap error naming the field.
    const Row rows[] = {
        {"names a mechanism not offered", R"({"kind": "sasl", "mechanisms": "Tqrv-ArcotID"})", "client", 5, ""},
        {"no mechanism, no error", R"({"kind": "sasl", "mechanisms": ""})", "client", 0, ""},
        {"a changed SessionId", R"({"kind": "sasl", "session": "other"})", "client", 1, ""},
        {"a challenge with Abort", R"({"kind": "sasl", "status": "Abort", "base64": "0102"})", "client", 3, ""},
        {"a challenge with OK", R"({"kind": "sasl", "status": "OK", "base64": "0102"})", "client", 3, ""},
        {"a token with Continue", R"({"kind": "sasl", "token": true})", "client", 2, ""},
        {"a token with Abort", R"({"kind": "sasl", "token": true, "status": "Abort"})", "client", 2, ""},
        {"OK without a token", R"({"kind": "sasl", "status": "OK"})", "client", 2, ""},
        {"OK with an error", R"({"kind": "sasl", "status": "OK", "error": {"code": "Tqrv:TemporaryError"}})",
         "client", 4, ""},
        {"status in lower case", R"({"kind": "sasl", "status": "ok"})", "soap", 2, "Status  "},
        {"OK with a token", R"({"kind": "sasl", "status": "OK", "token": true})", "ok", -1, ""},
    };
    // Declared outside the loop so that it outlives every exchange that is given its address.
    HxAuth::PlainAuthMechanism plain;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row below asserts exactly two logged requests, so those of the previous row have to
        // go first.
        std::filesystem::remove(dir / "requests.jsonl");
        // The row's reply is spliced in as the second element of the JSON array; the first element
        // is the same good challenge for every row.
        Replies(std::string(R"([{"kind": "sasl", "base64": "c0ffee"}, )") + row.replies + "]");
        auto x = Exchange();
        x->SetMechanism(&plain);
        ASSERT_EQ(StepOf([&] { x->SendStep(Bytes("first")); }).kind, "ok");
        ASSERT_NE(x->CurrentStep(), nullptr);
        EXPECT_EQ(Hex(x->CurrentStep()->challenge), "c0ffee");
        // rfind with position 0 can match only at the start, so a result of 0 means the id begins
        // with "S".
        EXPECT_EQ(x->SessionId().ToStd().rfind("S", 0), 0u) << "the first answer sets the SessionId";
        // Kept as a pointer because the failure check compares identity: the refused answer must
        // not replace the result object.
        const HxAuth::SASLStepResult* before = x->CurrentStep();
        Outcome out = StepOf([&] { x->SendStep(Bytes("second")); });
        EXPECT_EQ(out.kind, row.kind);
        EXPECT_EQ(out.code, row.code);
        EXPECT_EQ(out.text, row.text);
        if (out.kind != "ok") {
            EXPECT_EQ(x->CurrentStep(), before) << "a failure keeps the previous result";
            EXPECT_TRUE(x->SessionId().IsEmpty()) << "a failure forgets the server's session";
        } else {
            EXPECT_TRUE(x->IsComplete());
            EXPECT_NE(Str(x->CurrentStep()->token).find("SecurityTokenOrvaneSAMLBearer"), std::string::npos);
        }
        // Both requests are logged even when the second answer is refused, because the rules are
        // applied to the answer after the request has gone out.
        std::vector<std::string> log = Requests();
        ASSERT_EQ(log.size(), 2u);
        // A request without a SessionId is logged as the text "null"; the first one cannot have an
        // id, since the server assigns it in its answer.
        EXPECT_EQ(Field(log[0], "session"), "null");
        EXPECT_NE(Field(log[1], "session"), "null") << "the second request names the conversation";
        // All rows share the fixture's soap context, so it is ended once the row has finished with
        // its results.
        RC::EndSoapContext(main);
    }
}

// With no mechanism chosen, SendStep reports Continue and leaves a result with an empty mechanism
// list. The scripted reply is never fetched, which the request count of 0 proves.
TEST_F(ExchangeTest, DataWithoutAMechanismSendsNothing) {
    Replies(R"([{"kind": "sasl"}])");
    auto x = Exchange();
    EXPECT_EQ(x->SendStep(Bytes("data")), HxAuth::Continue);
    ASSERT_NE(x->CurrentStep(), nullptr);
    EXPECT_EQ(x->CurrentStep()->mechanisms.size(), 0u);
    EXPECT_EQ(Requests().size(), 0u);
}

TEST_F(ExchangeTest, NegotiationNamesTheMechanismsInOrder) {
    Replies(R"([{"kind": "sasl", "mechanisms": "PLAIN"}])");
    auto x = Exchange();
    HxAuth::SASLStepRequest offer;
    // The order is the client's preference and must survive: the two names travel as one
    // attribute, joined by a space.
    offer.mechanisms = {"Tqrv-QnA", "PLAIN"};
    EXPECT_EQ(x->Step(offer), HxAuth::Continue);
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Field(Requests()[0], "mechanisms"), "Tqrv-QnA PLAIN");
    ASSERT_EQ(x->CurrentStep()->mechanisms.size(), 1u);
    EXPECT_EQ(x->CurrentStep()->mechanisms[0], "PLAIN");
}

// The first step opens a session, the second is answered by an error with no mechanism, and the
// third shows what remains. The Abort is returned, not thrown, and the result carries the error's
// code, reason and url.
TEST_F(ExchangeTest, AnErrorWithoutAMechanismAbortsAndEndsTheSession) {
    Replies(R"([{"kind": "sasl"}, {"kind": "sasl", "mechanisms": "", "error": {"code": "Tqrv:ReissuedCredential", "reason": "again", "url": "https://more/"}}, {"kind": "sasl"}])");
    HxAuth::PlainAuthMechanism plain;
    auto x = Exchange();
    x->SetMechanism(&plain);
    x->SendStep(Bytes("one"));
    EXPECT_EQ(x->SendStep(Bytes("two")), HxAuth::Abort);
    EXPECT_EQ(x->CurrentStep()->error.code, 4u);
    EXPECT_EQ(HxUtil::ToString(x->CurrentStep()->error.reason), "again");
    EXPECT_EQ(x->CurrentStep()->error.url, "https://more/");
    // The id must be dropped here, or the third request would name a conversation the server has
    // ended.
    EXPECT_TRUE(x->SessionId().IsEmpty());
    x->SendStep(Bytes("three"));
    std::vector<std::string> log = Requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(Field(log[1], "session"), "null");
    EXPECT_EQ(Field(log[2], "session"), "null") << "a new conversation after Abort";
}

// The last three rows share code 7: a fault name without a code of its own, known or not, is
// reported like Tqrv:InternalError.
TEST_F(ExchangeTest, ServerFaultsMapToTheirCodes) {
    const std::pair<const char*, uint32_t> rows[] = {
        {"Tqrv:InvalidSessionId", 1},   {"Tqrv:AuthMechNotAccepted", 2}, {"Tqrv:InvalidCredentials", 3},
        {"Tqrv:ReissuedCredential", 4}, {"Tqrv:AuthMechSpecificError", 5}, {"Tqrv:TemporaryError", 6},
        {"Tqrv:InternalError", 7},      {"Tqrv:NotEnrolled", 7},          {"no such fault", 7},
    };
    HxAuth::PlainAuthMechanism plain;
    for (const auto& [fault, code] : rows) {
        SCOPED_TRACE(fault);
        // The raw string stops just after the opening quote of the code value, and the suffix
        // closes the quote, both objects and the array. For the first row it ends in {"code":
        // "Tqrv:InvalidSessionId"}}].
        Replies(std::string(R"([{"kind": "sasl", "mechanisms": "", "error": {"code": ")") + fault + "\"}}]");
        auto x = Exchange();
        x->SetMechanism(&plain);
        EXPECT_EQ(x->SendStep(Bytes("x")), HxAuth::Abort);
        EXPECT_EQ(x->CurrentStep()->error.code, code);
        RC::EndSoapContext(main);
    }
}

TEST_F(ExchangeTest, AQuestionChallengeComesBackAsItsXml) {
    Replies(R"([{"kind": "sasl", "qna": {"header": "H", "questions": [["Identity", "Who?"], ["q2", "Pet?"]], "footer": "F"}}])");
    HxAuth::QnAAuthMechanism qna;
    auto x = Exchange();
    x->SetMechanism(&qna);
    // Asked before and after Restart: the answer is true while the exchange holds no challenge and
    // false once the server's questions are there.
    EXPECT_TRUE(qna.NeedsChallenge(*x));
    x->Restart();
    ASSERT_NE(x->CurrentStep(), nullptr);
    EXPECT_FALSE(qna.NeedsChallenge(*x));
    std::string xml = Str(x->CurrentStep()->challenge);
    // JudgeXml takes pairs of XPath and expected value and gives an empty string when all of them
    // hold, so a failure prints what differed followed by the xml.
    EXPECT_EQ(JudgeXml(xml, {{"name(/*)", "tqrv:QnAChallenge"},
                             {"/tqrv:QnAChallenge/tqrv:Header", "H"},
                             {"count(/tqrv:QnAChallenge/tqrv:Question)", "2"},
                             {"/tqrv:QnAChallenge/tqrv:Question[1]/@QID", "Identity"},
                             {"/tqrv:QnAChallenge/tqrv:Question[2]", "Pet?"},
                             {"/tqrv:QnAChallenge/tqrv:Footer", "F"}}),
              "")
        << xml;
}

// The challenge arrives as a structured element but is kept as bytes, so the blob must parse as a
// document of its own with the tqrv prefix declared.
TEST_F(ExchangeTest, AnArcotIDChallengeComesBackAsItsXml) {
    Replies(R"([{"kind": "sasl", "arcot": {"url": "https://roaming/", "challenge": "0a0b0c"}}])");
    ScriptedMechanism arcot("Tqrv-ArcotID");
    auto x = Exchange();
    x->SetMechanism(&arcot);
    x->Restart();
    ASSERT_NE(x->CurrentStep(), nullptr);
    std::string xml = Str(x->CurrentStep()->challenge);
    // A value starting with "b64:" is compared as decoded bytes in hex, so the element's Base64
    // text has to decode to 0a 0b 0c.
    EXPECT_EQ(JudgeXml(xml, {{"name(/*)", "tqrv:ArcotIDChallenge"},
                             {"/tqrv:ArcotIDChallenge/tqrv:RoamingURL", "https://roaming/"},
                             {"/tqrv:ArcotIDChallenge/tqrv:ChallengeToSign", "b64:0a0b0c"}}),
              "")
        << xml;
}

// A Kerberos mechanism whose server never finishes: the loop gives up after its bound, the
// engine resets the exchange and leaves the interactive mechanism chosen.
TEST_F(ExchangeTest, KerberosStopsAfterSixteenRounds) {
    // One scripted answer serves the whole loop: the peer repeats its last reply, and that reply
    // always continues with another challenge.
    Replies(R"([{"kind": "sasl", "mechanisms": "Tqrv-Kerberos", "base64": "aa"}])");
    HxAuth::SASLEngine engine;
    engine.AddMechanism(new HxAuth::TqrvKerberosAuthMechanism("HTTP/server@EXAMPLE.ORG"));
    engine.AddMechanism(new HxAuth::PlainAuthMechanism());
    auto x = Exchange();
    engine.Step(*x, false);
    // One request on top of the loop's rounds; with the sixteen of the test's name that makes 17.
    EXPECT_EQ(Requests().size(), 1u + HxAuth::TqrvKerberosAuthMechanism::kMaxRounds);
    EXPECT_FALSE(x->IsComplete());
    ASSERT_NE(x->GetMechanism(), nullptr);
    EXPECT_STREQ(x->GetMechanism()->GetID(), "PLAIN");
    EXPECT_EQ(x->CurrentStep(), nullptr);
}

// With an empty principal the first request only fetches it: the challenge bytes 48 54 54 50 2f 73
// 40 7a are the text "HTTP/s@z". The second request then brings the token, hence two in all.
TEST_F(ExchangeTest, KerberosWithoutAPrincipalAsksTheServerFirst) {
    Replies(R"([{"kind": "sasl", "mechanisms": "Tqrv-Kerberos", "base64": "485454502f73407a"}, {"kind": "sasl", "mechanisms": "Tqrv-Kerberos", "status": "OK", "token": true}])");
    HxAuth::SASLEngine engine;
    // The pointer is kept so that the principal learnt during Step can be read back from the
    // mechanism afterwards.
    auto* kerberos = new HxAuth::TqrvKerberosAuthMechanism("");
    engine.AddMechanism(kerberos);
    auto x = Exchange();
    engine.Step(*x, false);
    EXPECT_TRUE(x->IsComplete());
    EXPECT_EQ(kerberos->ServicePrincipal(), "HTTP/s@z");
    EXPECT_EQ(Requests().size(), 2u);
}

} // namespace
