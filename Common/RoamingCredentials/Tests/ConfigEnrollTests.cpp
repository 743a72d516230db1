// Server configuration, the security token and the enrollment messages.
#include "RCSoapTestSupport.h"

#include <RC/Enroll.h>
#include <RC/ServerConfig.h>

namespace {

using namespace rctest;

// Starts with a space because Parse puts it directly after the element name.
const std::string kNs = " xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\"";

class ConfigEnrollTest : public SoapTest {
protected:
    // Wraps the body in a root element that declares the prefix and reads it into T. The name must
    // be the qualified element name that belongs to T, and attributes must bring their own leading
    // space, as kNs does.
    template <class T> T Parse(const std::string& name, const std::string& attributes, const std::string& body) {
        T value;
        Read("<" + name + kNs + attributes + ">" + body + "</" + name + ">", name.c_str(), &value);
        return value;
    }
    static std::string Auth(const std::string& type, const std::string& extra = "") {
        return "<tqrv:AuthServer><tqrv:Type>" + type + "</tqrv:Type><tqrv:URL>https://" + type +
               "/</tqrv:URL>" + extra + "</tqrv:AuthServer>";
    }
    static std::string Enroll(const std::string& type) {
        return "<tqrv:EnrollmentServer><tqrv:Type>" + type + "</tqrv:Type><tqrv:URL>https://e/</tqrv:URL>"
               "</tqrv:EnrollmentServer>";
    }
    // The elements the accepted and the refused responses share. DecryptSupported is left out on
    // purpose of the rows, which add it or not; the versions 1 and 2.5 are checked again after
    // reading.
    static constexpr const char* kHead =
        "<tqrv:MinVersion>1</tqrv:MinVersion><tqrv:MaxVersion>2.5</tqrv:MaxVersion>"
        "<tqrv:CredExchangeSupported>true</tqrv:CredExchangeSupported>"
        "<tqrv:ServerSigningSupported>true</tqrv:ServerSigningSupported>"
        "<tqrv:AutoEnrollmentSupported>false</tqrv:AutoEnrollmentSupported>";
};

TEST_F(ConfigEnrollTest, RequestWritesVersionsAndLanguage) {
    RC::ServerConfigRequest request(ctx, 1.0f, 2.5f, "ENU");
    std::string xml = Write(request.ToSoap(), "tqrv:ServerConfigRequest");
    // Besides the values this pins the order, with Language as the third child, and makes sure
    // that RestOfConfig is not written at all, not even as an empty element.
    EXPECT_EQ(JudgeXml(xml, {{"/*/tqrv:MinVersion", "1"}, {"/*/tqrv:MaxVersion", "2.5"},
                             {"/*/tqrv:Language", "ENU"}, {"/*/tqrv:RestOfConfig", "!absent"},
                             {"name(/*/*[3])", "tqrv:Language"}}),
              "")
        << xml;
    // An empty language is refused when the request is constructed, before anything is written.
    EXPECT_SOAP_ERROR(RC::ServerConfigRequest(ctx, 1, 2, ""), "Language  ");
}

TEST_F(ConfigEnrollTest, ResponsesAndTheirEntries) {
    // Each row is one response. The decrypt value is compared only in rows that are accepted.
    struct Row {
        const char* name;
        std::string body;
        const char* refused; // null: accepted
        bool decrypt;
    };
    const std::string head = kHead;
    // At least one authentication server is needed, so enrollment servers alone are refused. An
    // entry that lacks either its type or its URL is refused with both names. An absent
    // DecryptSupported reads as false.
    const Row rows[] = {
        {"enrollment only", head + Enroll("html"), "AuthServerType  ", false},
        {"auth only, DecryptSupported absent", head + Auth("PLAIN"), nullptr, false},
        {"DecryptSupported false", head + "<tqrv:DecryptSupported>false</tqrv:DecryptSupported>" + Auth("PLAIN"),
         nullptr, false},
        {"DecryptSupported true", head + "<tqrv:DecryptSupported>true</tqrv:DecryptSupported>" + Auth("PLAIN"),
         nullptr, true},
        {"auth entry without URL", head + "<tqrv:AuthServer><tqrv:Type>X</tqrv:Type></tqrv:AuthServer>",
         "AuthServerType:Type AuthServerType:URL ", false},
        {"enrollment entry without type", head + "<tqrv:EnrollmentServer><tqrv:URL>u</tqrv:URL></tqrv:EnrollmentServer>" +
                                              Auth("PLAIN"),
         "EnrollServerType:Type EnrollServerType:URL ", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto value = Parse<_tqrv__ServerConfigResponse>("tqrv:ServerConfigResponse", "", row.body);
        if (row.refused) {
            EXPECT_SOAP_ERROR(RC::ServerConfigResponse(ctx, &value), row.refused);
            // A refused response leaves no object to ask, so the checks on its values are skipped.
            continue;
        }
        RC::ServerConfigResponse response(ctx, &value);
        EXPECT_EQ(response.IsDecryptSupported(), row.decrypt);
        // Comparing floats for equality works here because 1.0 and 2.5 have exact binary forms.
        EXPECT_EQ(response.GetVersions(), std::make_pair(1.0f, 2.5f));
        EXPECT_TRUE(response.IsCredExchangeSupported());
        EXPECT_FALSE(response.IsAutoEnrollmentSupported());
    }
}

TEST_F(ConfigEnrollTest, EntriesKeepTheirOrderAndCustomImage) {
    // The head is turned into a std::string first, since the pieces are joined with its operator
    // +.
    std::string body = std::string(kHead) + Enroll("e1") + Enroll("e2") +
                       Auth("PLAIN", "<tqrv:MgmtURL>https://m/</tqrv:MgmtURL><tqrv:CutomImageNText>"
                                     "<tqrv:ImageType>image/png</tqrv:ImageType><tqrv:Image>AQI=</tqrv:Image>"
                                     "</tqrv:CutomImageNText>") +
                       Auth("Tqrv-QnA", "<tqrv:CutomImageNText><tqrv:ImageType>t</tqrv:ImageType>"
                                        "<tqrv:Image></tqrv:Image><tqrv:Text xml:lang=\"\">hello</tqrv:Text>"
                                        "</tqrv:CutomImageNText>") +
                       Auth("Tqrv-ArcotID");
    auto value = Parse<_tqrv__ServerConfigResponse>("tqrv:ServerConfigResponse", "", body);
    RC::ServerConfigResponse source(ctx, &value);
    // Covers assignment to a default-constructed response as well as copy construction. Both must
    // carry the two server lists in full and in order, which the loop checks for all three objects
    // alike.
    RC::ServerConfigResponse assigned;
    assigned = source;
    RC::ServerConfigResponse copy(source);
    for (const RC::ServerConfigResponse* r : {&source, &assigned, &copy}) {
        ASSERT_EQ(r->GetAuthServers().size(), 3u);
        EXPECT_EQ(r->GetAuthServers()[0].GetType(), RC::RCString("PLAIN"));
        EXPECT_EQ(r->GetAuthServers()[1].GetType(), RC::RCString("Tqrv-QnA"));
        EXPECT_EQ(r->GetAuthServers()[2].GetType(), RC::RCString("Tqrv-ArcotID"));
        ASSERT_EQ(r->GetEnrollServers().size(), 2u);
        EXPECT_EQ(r->GetEnrollServers()[1].GetType(), RC::RCString("e2"));
    }
    std::vector<std::string> types;
    // Walks the list using nothing but ==, * and prefix ++ on the iterators, and must see the same
    // order as the indexed access above.
    for (auto it = copy.AuthServersBegin(), end = copy.AuthServersEnd(); !(it == end); ++it)
        types.push_back((*it).GetType().c_str());
    EXPECT_EQ(types, (std::vector<std::string>{"PLAIN", "Tqrv-QnA", "Tqrv-ArcotID"}));
    EXPECT_EQ(HxUtil::Distance(copy.EnrollServersBegin(), copy.EnrollServersEnd()), 2u);
    const RC::AuthServerConfig& plain = source.GetAuthServers()[0];
    EXPECT_EQ(plain.GetMgmtURL(), RC::RCString("https://m/"));
    EXPECT_EQ(plain.GetImageType(), RC::RCString("image/png"));
    // The Base64 text AQI= stands for the two bytes 01 and 02.
    EXPECT_EQ(Hex(plain.GetImage()), "0102");
    // This entry has an image but no text: text and language then read as empty and no exception
    // is thrown.
    EXPECT_TRUE(HxUtil::IsEmpty(plain.GetText()));
    EXPECT_TRUE(plain.GetTextLanguage().IsEmpty());
    const RC::AuthServerConfig& qna = source.GetAuthServers()[1];
    // The reverse case, an empty image with a text. An empty xml:lang reads as an empty language
    // and does not affect the text.
    EXPECT_TRUE(HxUtil::EqualCString(qna.GetText(), "hello"));
    EXPECT_TRUE(qna.GetTextLanguage().IsEmpty());
}

TEST_F(ConfigEnrollTest, SecurityTokenChecksAndWrites) {
    RC::AnyType value(ctx, RC::P12Credential(ctx, Blob("p12")));
    RC::SecurityToken token(ctx, "https://server/", "urn:token", value);
    std::string xml = Write(token.ToSoap(), "tqrv:SecurityToken");
    // Fixes the order Server, Type, Value. The expected hex 703132 is the three characters of
    // "p12": 70, 31 and 32.
    EXPECT_EQ(JudgeXml(xml, {{"name(/*/*[1])", "tqrv:Server"}, {"name(/*/*[2])", "tqrv:Type"},
                             {"name(/*/*[3])", "tqrv:Value"},
                             {"/*/tqrv:Value/tqrv:CredentialTypePKCS12", "b64:703132"}}),
              "")
        << xml;
    // The error lists all three fields whichever one is at fault, so the same text serves each
    // refusal below.
    const char* all = "SecurityTokenType:Server SecurityTokenType:Type SecurityTokenType:Value";
    // Server and type are filled in, but an AnyType without an option does not count as a value.
    EXPECT_SOAP_ERROR(RC::SecurityToken(ctx, "s", "t", RC::AnyType(ctx)), all);
    // The same rule on the reading side: a Value element that is present but has no content is
    // refused.
    auto emptyValue = Parse<tqrv__SecurityTokenType>(
        "tqrv:SecurityToken", "", "<tqrv:Server>s</tqrv:Server><tqrv:Type>t</tqrv:Type><tqrv:Value/>");
    EXPECT_SOAP_ERROR(RC::SecurityToken(ctx, &emptyValue), all);
    // A null element is accepted by the constructor, and the refusal comes only when the token is
    // written. The cast gives the null its pointer type, so the constructor taking an element is
    // chosen.
    RC::SecurityToken none(ctx, static_cast<const tqrv__SecurityTokenType*>(nullptr));
    EXPECT_SOAP_ERROR(none.ToSoap(), all);
    // Two options in one bag.
    auto two = Parse<dss__AnyType>("dss:AnyType", " xmlns:dss=\"urn:oasis:names:tc:dss:1.0:core:schema\"",
                                   "<tqrv:CredentialTypePKCS12>AQ==</tqrv:CredentialTypePKCS12><tqrv:Other/>");
    EXPECT_SOAP_ERROR(RC::AnyType(ctx, &two).Validate(), "AnyType  ");
}

TEST_F(ConfigEnrollTest, EnrollmentMessages) {
    // The opening message of an enrollment has neither credentials nor a session. The empty
    // session id must leave the attribute out and not write it empty, and the null pointer must
    // leave no child element.
    RC::EnrollRequest first(ctx, nullptr, "");
    std::string xml = Write(first.ToSoap(), "tqrv:EnrollRequest");
    EXPECT_EQ(JudgeXml(xml, {{"/*/@SessionId", "!absent"}, {"count(/*/*)", "0"}}), "") << xml;
    RC::AnyType credentials(ctx, RC::P12Credential(ctx, Blob("x")));
    RC::EnrollRequest next(ctx, &credentials, "s-1");
    xml = Write(next.ToSoap(), "tqrv:EnrollRequest");
    // Later messages carry both the session id and the credentials; 78 is the hex form of the
    // one-byte content "x".
    EXPECT_EQ(JudgeXml(xml, {{"/*/@SessionId", "s-1"}, {"/*/tqrv:EnrollCredentials/tqrv:CredentialTypePKCS12", "b64:78"}}),
              "")
        << xml;

    const std::string token = "<tqrv:EnrollToken><tqrv:Server>s</tqrv:Server><tqrv:Type>t</tqrv:Type>"
                              "<tqrv:Value><tqrv:CredentialTypePKCS12>AQ==</tqrv:CredentialTypePKCS12></tqrv:Value>"
                              "</tqrv:EnrollToken>";
    const std::string challenge = "<tqrv:EnrollChallenge><tqrv:Form/></tqrv:EnrollChallenge>";
    const std::string status = "<tqrv:Status>Continue</tqrv:Status>";
    const std::string error = "<tqrv:Error><tqrv:Code>Tqrv:InternalError</tqrv:Code></tqrv:Error>";
    struct Row {
        const char* name;
        std::string attributes, body;
        const char* refused;
    };
    // A challenge may come with an error, but a token excludes both a challenge and an error, and
    // the refusal names the clashing pair. With status Continue a session id is required, and an
    // empty one is treated like an absent one.
    const Row rows[] = {
        {"challenge with an error", " SessionId=\"s\"", challenge + status + error, nullptr},
        {"token", " SessionId=\"s\"", token + "<tqrv:Status>OK</tqrv:Status>", nullptr},
        {"no session id", "", challenge + status, "Status SessionId "},
        {"empty session id", " SessionId=\"\"", challenge + status, "Status SessionId "},
        {"challenge and token", " SessionId=\"s\"", challenge + token + status, "EnrollChallenge EnrollToken "},
        {"token and error", " SessionId=\"s\"", token + status + error, "EnrollToken Error "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto value = Parse<_tqrv__EnrollResponse>("tqrv:EnrollResponse", row.attributes, row.body);
        if (row.refused) {
            // The refusal happens in the constructor, so no half-checked response can be used.
            EXPECT_SOAP_ERROR(RC::EnrollResponse(ctx, &value), row.refused);
        } else {
            RC::EnrollResponse response(ctx, &value);
            // The accepted rows all use the session id "s", so one expected value is enough.
            EXPECT_EQ(response.GetSessionId(), "s");
        }
    }
}

} // namespace
