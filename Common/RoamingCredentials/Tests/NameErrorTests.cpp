// The name identifier and the server error through the generated serialisers.
#include "RCSoapTestSupport.h"

#include <RC/Error.h>
#include <RC/NameIdentifier.h>

namespace {

using rctest::SoapTest;

class NameIdentifierTest : public SoapTest {};

TEST_F(NameIdentifierTest, RoundTripsWithAndWithoutAttributes) {
    RC::NameIdentifier full(ctx, "alice", "urn:fmt", "example.org");
    std::string xml = Write(full.ToSoap(), "saml:NameIdentifier");
    EXPECT_NE(xml.find("NameQualifier=\"example.org\" Format=\"urn:fmt\""), std::string::npos) << xml;
    saml__NameIdentifierType parsed;
    Read(xml, "saml:NameIdentifier", &parsed);
    RC::NameIdentifier back(ctx, &parsed);
    EXPECT_EQ(back.GetValue(), RC::RCString("alice"));
    EXPECT_EQ(back.GetFormat(), RC::RCString("urn:fmt"));
    EXPECT_EQ(back.GetNameQualifier(), RC::RCString("example.org"));

    saml__NameIdentifierType bare;
    Read("<saml:NameIdentifier xmlns:saml=\"urn:oasis:names:tc:SAML:1.0:assertion\">bob"
         "</saml:NameIdentifier>", "saml:NameIdentifier", &bare);
    RC::NameIdentifier plain(ctx, &bare);
    EXPECT_TRUE(plain.GetFormat().IsEmpty());
    std::string out = Write(plain.ToSoap(), "saml:NameIdentifier");
    EXPECT_EQ(out.find("Format"), std::string::npos);
    EXPECT_EQ(out.find("NameQualifier"), std::string::npos);
}

TEST_F(NameIdentifierTest, EmptyValueRefusedNullAccepted) {
    saml__NameIdentifierType empty;
    EXPECT_SOAP_ERROR(RC::NameIdentifier(ctx, &empty), "NameIdentifierType  ");
    RC::NameIdentifier none(ctx, nullptr);
    EXPECT_TRUE(none.GetValue().IsEmpty());
    EXPECT_SIMPLE(RC::NameIdentifier(nullptr, nullptr), 0x10000007);
    RC::NameIdentifier byDefault;
    EXPECT_SIMPLE(byDefault.ToSoap(), 0x10000006);
}

TEST_F(NameIdentifierTest, CopyOutlivesSource) {
    auto source = std::make_unique<RC::NameIdentifier>(ctx, "carol", "f", "q");
    RC::NameIdentifier copy(*source);
    RC::NameIdentifier assigned;
    assigned = *source;
    source.reset();
    for (auto* id : {&copy, &assigned}) {
        EXPECT_EQ(id->GetValue(), RC::RCString("carol"));
        EXPECT_EQ(id->GetFormat(), RC::RCString("f"));
        EXPECT_EQ(id->GetNameQualifier(), RC::RCString("q"));
    }
}

TEST_F(NameIdentifierTest, ContextsAreKeptByName) {
    EXPECT_EQ(RC::GetSoapContext(*pki, "utility_SOAP", 0), ctx);
    soap* main = RC::GetSoapContext(*pki, "main_SOAP", 1);
    EXPECT_NE(main, ctx);
    EXPECT_EQ(RC::GetSoapContext(*pki, "main_SOAP", 1), main);
    EXPECT_SIMPLE(RC::GetSoapContext(*pki, "", 0), 0x10000007);
    RC::EndSoapContext(nullptr);
    RC::EndSoapContext(main);
}

class ErrorTest : public SoapTest {};

TEST_F(ErrorTest, ReadsCodeReasonUrlAndRefusesEmptyCode) {
    const char* ns = "xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\"";
    _tqrv__Error full;
    Read(std::string("<tqrv:Error ") + ns + "><tqrv:Code>Tqrv:NotEnrolled</tqrv:Code>"
         "<tqrv:Reason>not yet</tqrv:Reason><tqrv:URL>https://x/</tqrv:URL></tqrv:Error>",
         "tqrv:Error", &full);
    RC::Error error(ctx, &full);
    EXPECT_EQ(error.GetCode(), RC::RCString("Tqrv:NotEnrolled"));
    EXPECT_EQ(error.GetReason(), RC::RCString("not yet"));
    EXPECT_EQ(error.GetURL(), RC::RCString("https://x/"));

    _tqrv__Error codeOnly;
    Read(std::string("<tqrv:Error ") + ns + "><tqrv:Code>C</tqrv:Code></tqrv:Error>",
         "tqrv:Error", &codeOnly);
    RC::Error bare(ctx, &codeOnly);
    EXPECT_TRUE(bare.GetReason().IsEmpty());
    EXPECT_TRUE(bare.GetURL().IsEmpty());

    _tqrv__Error noCode;
    Read(std::string("<tqrv:Error ") + ns + "><tqrv:Code></tqrv:Code></tqrv:Error>",
         "tqrv:Error", &noCode);
    EXPECT_SOAP_ERROR(RC::Error(ctx, &noCode), "Error:Code  ");
}

} // namespace
