// The login messages' rules, each row read from XML and written back, with lxml's view of
// what was written.
#include "AuthTestSupport.h"

#include <RC/ArcotID.h>
#include <RC/QnA.h>
#include <RC/SASL.h>

namespace {

using namespace authtest;

// Declared on the outermost element, so the tqrv prefix also resolves in the fragments nested
// inside it.
const std::string kNs = "xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\"";

// Maps a gSOAP type to its own allocation function, because each type's function has a different
// name. The primary template has no body, so using In with another type needs another
// specialisation here.
template <class G> G* NewIn(soap* c);
template <> tqrv__SASLCrednChalType* NewIn(soap* c) { return RC::SoapNew(c, soap_new_tqrv__SASLCrednChalType); }
template <> _tqrv__SASLResponse* NewIn(soap* c) { return RC::SoapNew(c, soap_new__tqrv__SASLResponse); }
template <> tqrv__QnAChallenge* NewIn(soap* c) { return RC::SoapNew(c, soap_new_tqrv__QnAChallenge); }
template <> tqrv__ArcotIDChallenge* NewIn(soap* c) { return RC::SoapNew(c, soap_new_tqrv__ArcotIDChallenge); }
template <> tqrv__SecurityTokenArcotID* NewIn(soap* c) { return RC::SoapNew(c, soap_new_tqrv__SecurityTokenArcotID); }

// Builds gSOAP objects from XML text, so that each rule is tested on input as the parser delivers
// it and not on hand-filled structs.
class Edges : public SoapTest {
protected:
    // attrs is pasted straight after the namespace declaration, so a non-empty value must begin
    // with a space. The object is allocated in ctx and belongs to it; callers do not delete it.
    template <class G> G* In(const std::string& element, const std::string& attrs, const std::string& inner) {
        G* g = NewIn<G>(ctx);
        Read("<" + element + " " + kNs + attrs + ">" + inner + "</" + element + ">", element.c_str(), g);
        return g;
    }
};

// Covers the four fillings of the data element: both base64 and xml is refused, while neither, an
// empty base64 and a filled base64 are accepted.
TEST_F(Edges, SASLData) {
    // The trailing spaces belong to the expected text: one name is followed by two spaces, a pair
    // of names by one after the second.
    EXPECT_SOAP_ERROR(RC::SASLCrednChal(ctx, In<tqrv__SASLCrednChalType>("tqrv:SASLChallenge", "",
                                                                         "<tqrv:base64>AQI=</tqrv:base64><tqrv:xml><tqrv:QnAChallenge/></tqrv:xml>")),
                      "SASLCrednChalType  ");
    RC::SASLCrednChal neither(ctx, In<tqrv__SASLCrednChalType>("tqrv:SASLChallenge", "", ""));
    EXPECT_EQ(JudgeXml(Write(neither.ToSoap(), "tqrv:SASLChallenge"), {{"count(/tqrv:SASLChallenge/*)", "0"}}), "");
    // An empty base64 element is not an error, but it does not survive the round trip: it reads as
    // 0 bytes and is left out on writing, just like the case with neither child.
    RC::SASLCrednChal empty(ctx, In<tqrv__SASLCrednChalType>("tqrv:SASLChallenge", "", "<tqrv:base64></tqrv:base64>"));
    EXPECT_EQ(empty.GetBase64().Size(), 0u);
    EXPECT_EQ(JudgeXml(Write(empty.ToSoap(), "tqrv:SASLChallenge"), {{"/tqrv:SASLChallenge/tqrv:base64", "!absent"}}), "");
    // AQI= decodes to the bytes 01 02, which must come out unchanged.
    RC::SASLCrednChal bytes(ctx, In<tqrv__SASLCrednChalType>("tqrv:SASLChallenge", "", "<tqrv:base64>AQI=</tqrv:base64>"));
    EXPECT_EQ(JudgeXml(Write(bytes.ToSoap(), "tqrv:SASLChallenge"), {{"/tqrv:SASLChallenge/tqrv:base64", "b64:0102"}}), "");
    // The cast picks the constructor that takes the parsed type. A null source gives an object
    // without content and does not throw.
    RC::SASLCrednChal none(ctx, static_cast<const tqrv__SASLCrednChalType*>(nullptr));
    EXPECT_EQ(none.GetXml(), nullptr);
}

// Each row joins fragments into one answer and says which pair of parts, or which lacking part, is
// refused. A token may be accompanied by neither a challenge nor an error.
TEST_F(Edges, SASLResponses) {
    struct Row {
        const char* name;
        const char* attrs;
        const char* inner;
        const char* refused; // null: accepted
    };
    // The fragments are complete elements in themselves, so a refusal comes from how they are
    // combined and not from a defect inside one of them.
    const std::string token = "<tqrv:SecurityToken><tqrv:Server>s</tqrv:Server><tqrv:Type>t</tqrv:Type>"
                              "<tqrv:Value><tqrv:SigMetadata/></tqrv:Value></tqrv:SecurityToken>";
    const std::string challenge = "<tqrv:SASLChallenge><tqrv:base64>AQ==</tqrv:base64></tqrv:SASLChallenge>";
    const std::string error = "<tqrv:Error><tqrv:Code>Tqrv:TemporaryError</tqrv:Code></tqrv:Error>";
    const std::string status = "<tqrv:Status>Continue</tqrv:Status>";
    // The last member is the expected error text, or null when the answer is accepted. Without a
    // mechanism an answer needs an error; with one it still needs a status that is not empty.
    const std::vector<std::tuple<std::string, std::string, std::string, const char*>> rows = {
        {"an error without a mechanism", " mechanisms=\"\"", status + error, nullptr},
        {"no mechanism, no error", " mechanisms=\"\"", status, "mechanism  "},
        {"an empty status", " mechanisms=\"PLAIN\"", "<tqrv:Status></tqrv:Status>" + error, "Status  "},
        {"a token and a challenge", " mechanisms=\"PLAIN\"", challenge + token + status, "SASLChallenge SecurityToken "},
        {"a token and an error", " mechanisms=\"PLAIN\"", token + status + error, "SecurityToken Error "},
        {"a challenge", " mechanisms=\"PLAIN\" SessionId=\"S1\"", challenge + status, nullptr},
    };
    for (const auto& [name, attrs, inner, refused] : rows) {
        SCOPED_TRACE(name);
        auto* g = In<_tqrv__SASLResponse>("tqrv:SASLResponse", attrs, inner);
        if (refused) {
            EXPECT_SOAP_ERROR(RC::SASLResponse(ctx, g), refused);
        } else {
            RC::SASLResponse r(ctx, g);
            // One check fits every accepted row, since they all use the Continue fragment.
            EXPECT_EQ(r.GetStatus().ToStd(), "Continue");
        }
    }
    RC::SASLResponse none(ctx, nullptr);
    EXPECT_EQ(none.GetSASLChallenge(), nullptr);
}

TEST_F(Edges, SASLRequests) {
    // An empty session string leaves the attribute out altogether instead of writing SessionId="",
    // and null credentials leave no child element.
    RC::SASLRequest noSession(ctx, nullptr, RC::RCString("PLAIN Tqrv-QnA"), RC::RCString());
    EXPECT_EQ(JudgeXml(Write(noSession.ToSoap(), "tqrv:SASLRequest"),
                       {{"/tqrv:SASLRequest/@SessionId", "!absent"},
                        {"/tqrv:SASLRequest/@mechanisms", "PLAIN Tqrv-QnA"},
                        {"count(/tqrv:SASLRequest/*)", "0"}}),
              "");
    // "abc" is 61 62 63 in hex, the value expected in the written base64 element below.
    HxUtil::CMemBlob data = Bytes("abc");
    RC::SASLCrednChal credentials(ctx, &data, nullptr);
    RC::SASLRequest withSession(ctx, &credentials, RC::RCString("PLAIN"), RC::RCString("S9"));
    EXPECT_EQ(JudgeXml(Write(withSession.ToSoap(), "tqrv:SASLRequest"),
                       {{"/tqrv:SASLRequest/@SessionId", "S9"},
                        {"/tqrv:SASLRequest/tqrv:SASLCredentials/tqrv:base64", "b64:616263"}}),
              "");
    // The mechanism list is required, and naming a session does not make up for it.
    EXPECT_SOAP_ERROR(RC::SASLRequest(ctx, nullptr, RC::RCString(), RC::RCString("S9")), "mechanism  ");
}

// Checks which questions are refused, that optional parts stay absent, that order is kept, and
// that copies do not share their questions.
TEST_F(Edges, QuestionsAndAnswers) {
    // The first lacks the QID and the second lacks the text; both give the same error, so it does
    // not tell which part was wanting.
    for (const char* bad : {"<tqrv:Question>no id</tqrv:Question>", "<tqrv:Question QID=\"q\"></tqrv:Question>"}) {
        SCOPED_TRACE(bad);
        EXPECT_SOAP_ERROR(RC::QnAChallenge(ctx, In<tqrv__QnAChallenge>("tqrv:QnAChallenge", "", bad)),
                          "QnAChallenge:Question  ");
    }
    RC::QnAChallenge empty(ctx, In<tqrv__QnAChallenge>("tqrv:QnAChallenge", "", ""));
    EXPECT_EQ(JudgeXml(Write(empty.ToSoap(), "tqrv:QnAChallenge"), {{"count(/tqrv:QnAChallenge/*)", "0"}}), "");
    RC::QnAChallenge headed(ctx, In<tqrv__QnAChallenge>("tqrv:QnAChallenge", "", "<tqrv:Header>H</tqrv:Header>"));
    EXPECT_EQ(JudgeXml(Write(headed.ToSoap(), "tqrv:QnAChallenge"),
                       {{"/tqrv:QnAChallenge/tqrv:Header", "H"}, {"/tqrv:QnAChallenge/tqrv:Footer", "!absent"}}),
              "");
    // The QIDs are deliberately out of sequence: keeping the document's order reads "312", while
    // sorting would give "123".
    RC::QnAChallenge ordered(ctx, In<tqrv__QnAChallenge>("tqrv:QnAChallenge", "",
                                                        "<tqrv:Question QID=\"3\">c</tqrv:Question>"
                                                        "<tqrv:Question QID=\"1\">a</tqrv:Question>"
                                                        "<tqrv:Question QID=\"2\">b</tqrv:Question>"));
    std::string order;
    for (auto it = ordered.BeginQuestions(); it != ordered.EndQuestions(); ++it) order += it->GetQID().ToStd();
    EXPECT_EQ(order, "312");
    EXPECT_EQ(JudgeXml(Write(ordered.ToSoap(), "tqrv:QnAChallenge"),
                       {{"/tqrv:QnAChallenge/tqrv:Question[1]/@QID", "3"},
                        {"/tqrv:QnAChallenge/tqrv:Question[3]", "b"}}),
              "");
    RC::QnAChallenge copy(ordered);
    // Shrinking the copy must leave the original at 3 questions, which fails if the two share one
    // list.
    copy.Questions().pop_back();
    EXPECT_EQ(ordered.Questions().size(), 3u);
    EXPECT_EQ(copy.Questions().size(), 2u);
    RC::QnAChallenge unassigned;
    // A default-constructed object cannot be written and throws until something is assigned to it;
    // the assignment from ordered then makes the same call succeed.
    EXPECT_SIMPLE(unassigned.ToSoap(), 0x10000006);
    unassigned = ordered;
    EXPECT_NO_THROW(unassigned.ToSoap());

    RC::QorAList none;
    // Begin and end come from the same empty list, so the range holds nothing and the credential
    // is written as an element with no answers.
    RC::QnACredential nothing(ctx, RC::PositionIn<RC::QorA>(none.cbegin()), RC::PositionIn<RC::QorA>(none.cend()));
    EXPECT_EQ(JudgeXml(Write(nothing.ToSoap(), "tqrv:QnACredential"), {{"count(/tqrv:QnACredential/*)", "0"}}), "");
}

TEST_F(Edges, ArcotIDMessages) {
    // Either field being empty is enough for a refusal, and the error names both fields whichever
    // one it was.
    for (const char* inner : {"<tqrv:RoamingURL>https://r/</tqrv:RoamingURL><tqrv:ChallengeToSign></tqrv:ChallengeToSign>",
                              "<tqrv:RoamingURL></tqrv:RoamingURL><tqrv:ChallengeToSign>AQ==</tqrv:ChallengeToSign>"}) {
        SCOPED_TRACE(inner);
        EXPECT_SOAP_ERROR(RC::ArcotIDChallenge(ctx, In<tqrv__ArcotIDChallenge>("tqrv:ArcotIDChallenge", "", inner)),
                          "ArcotIDChallenge:RoamingURL ArcotIDChallenge:ChallengeToSign ");
    }
    RC::ArcotIDChallenge unassigned;
    EXPECT_SIMPLE(unassigned.ToSoap(), 0x10000006);
    // The right-hand side is a temporary, so the assigned object must hold everything ToSoap needs
    // after the temporary is gone.
    unassigned = RC::ArcotIDChallenge(ctx, In<tqrv__ArcotIDChallenge>(
                                               "tqrv:ArcotIDChallenge", "",
                                               "<tqrv:RoamingURL>https://r/</tqrv:RoamingURL><tqrv:ChallengeToSign>AQI=</tqrv:ChallengeToSign>"));
    EXPECT_EQ(JudgeXml(Write(unassigned.ToSoap(), "tqrv:ArcotIDChallenge"),
                       {{"/tqrv:ArcotIDChallenge/tqrv:RoamingURL", "https://r/"},
                        {"/tqrv:ArcotIDChallenge/tqrv:ChallengeToSign", "b64:0102"}}),
              "");
    // The option has no default and must match exactly: lower case, empty and absent are refused
    // alike. The content is valid in each case, so only the attribute can be the cause.
    for (const char* attrs : {" StorageOption=\"yes\"", " StorageOption=\"\"", ""}) {
        SCOPED_TRACE(attrs);
        EXPECT_SOAP_ERROR(RC::ArcotIDToken(ctx, In<tqrv__SecurityTokenArcotID>("tqrv:SecurityTokenArcotID", attrs, "AQI=")),
                          "SecurityTokenArcotID:StorageOption  ");
    }
    // The reverse case, a good option with no content; the error then names the element itself and
    // not the attribute.
    EXPECT_SOAP_ERROR(RC::ArcotIDToken(ctx, In<tqrv__SecurityTokenArcotID>("tqrv:SecurityTokenArcotID", " StorageOption=\"NO\"", "")),
                      "SecurityTokenArcotID  ");
    // Each word is checked in both directions: read into its number, then written back as the same
    // word.
    const std::pair<const char*, int32_t> options[] = {{"NO", 0}, {"YES", 1}, {"ASK", 2}};
    for (auto [text, value] : options) {
        SCOPED_TRACE(text);
        RC::ArcotIDToken token(ctx, In<tqrv__SecurityTokenArcotID>("tqrv:SecurityTokenArcotID",
                                                                   std::string(" StorageOption=\"") + text + "\"", "AQI="));
        EXPECT_EQ(token.GetStorageOption(), value);
        EXPECT_EQ(JudgeXml(Write(token.ToSoap(), "tqrv:SecurityTokenArcotID"),
                           {{"/tqrv:SecurityTokenArcotID/@StorageOption", text},
                            {"/tqrv:SecurityTokenArcotID", "b64:0102"}}),
                  "");
    }
}

} // namespace
