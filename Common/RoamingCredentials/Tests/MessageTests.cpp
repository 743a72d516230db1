// Credentials, download metadata and bundles, user certificates, decryption and the security
// header: written and judged by lxml, read from XML, and the edge cases of each.
#include "RCSoapTestSupport.h"

#include <RC/Credential.h>
#include <RC/Decrypt.h>
#include <RC/UserCert.h>

#include <HxUtil/Encoding.h>

#include <climits>

namespace {

using namespace rctest;

const std::string kNs = " xmlns:tqrv=\"urn:orvane:names:tarvix:tqrv\""
                        " xmlns:saml=\"urn:oasis:names:tc:SAML:1.0:assertion\""
                        " xmlns:dsig=\"http://www.w3.org/2000/09/xmldsig#\""
                        " xmlns:dss=\"urn:oasis:names:tc:dss:1.0:core:schema\"";

class MessageTest : public SoapTest {
protected:
    template <class T> T Parse(const std::string& name, const std::string& attributes,
                               const std::string& body) {
        T value;
        Read("<" + name + kNs + attributes + ">" + body + "</" + name + ">", name.c_str(), &value);
        return value;
    }
    RC::NameIdentifier User() { return RC::NameIdentifier(ctx, "alice", "", ""); }
    // A certificate made by openssl: its PEM text and DER bytes.
    std::pair<std::string, std::string> MakeCert(const std::string& name) {
        std::string pem = dir / (name + ".pem"), der = dir / (name + ".der");
        Sh("openssl req -x509 -nodes -days 2 -subj /CN=" + name + " -newkey rsa:1024 -keyout " +
           (dir / (name + ".key")) + " -out " + pem + " 2>/dev/null && openssl x509 -in " + pem +
           " -outform DER -out " + der);
        return {testtools::ReadFile(pem), testtools::ReadFile(der)};
    }
    static std::string B64(const std::string& bytes) {
        std::string text = Str(HxUtil::EncodeBase64(Blob(bytes)));
        return text.substr(0, text.find('\0'));
    }
    Scratch dir;
};

TEST_F(MessageTest, CredentialsAndTheirPKCS12) {
    auto empty = Parse<tqrv__CredentialTypePKCS12>("tqrv:CredentialTypePKCS12", "", "");
    EXPECT_SOAP_ERROR(RC::P12Credential(ctx, &empty), "CredentialTypePKCS12  ");
    RC::P12Credential none(ctx, static_cast<const tqrv__CredentialTypePKCS12*>(nullptr));
    EXPECT_SOAP_ERROR(none.ToSoap(), "CredentialTypePKCS12  ");

    RC::Credential bare(ctx, "key-1", "", nullptr);
    std::string xml = Write(bare.ToSoap(), "tqrv:Credential");
    EXPECT_EQ(JudgeXml(xml, {{"/tqrv:Credential/tqrv:KeyName", "key-1"},
                             {"/tqrv:Credential/tqrv:Value", "!absent"}}),
              "")
        << xml;
    tqrv__CredentialType read;
    Read(xml, "tqrv:Credential", &read);
    EXPECT_EQ(RC::Credential(ctx, &read).GetValue(), nullptr);

    auto source = std::make_unique<RC::Credential>(
        ctx, "key-2", "pkcs12", std::make_unique<RC::AnyType>(ctx, RC::P12Credential(ctx, Blob("P12"))).get());
    RC::Credential copy(*source);
    source.reset();
    std::string written = Write(copy.ToSoap(), "tqrv:Credential");
    EXPECT_EQ(JudgeXml(written, {{"/tqrv:Credential/tqrv:Type", "pkcs12"},
                                 {"/tqrv:Credential/tqrv:Value/tqrv:CredentialTypePKCS12", "b64:503132"}}),
              "")
        << written;
    RC::UploadRequestImpl upload(ctx);
    upload.userID = User();
    upload.newCredential = copy;
    RC::UploadRequestImpl uploadCopy(upload);
    EXPECT_EQ(uploadCopy.newCredential.GetKeyName(), RC::RCString("key-2"));
    EXPECT_SIMPLE(RC::UploadResponseImpl(nullptr), 0x10000007);

    auto noKey = Parse<tqrv__CredentialType>("tqrv:Credential", "", "<tqrv:KeyName></tqrv:KeyName>");
    EXPECT_SOAP_ERROR(RC::Credential(ctx, &noKey), "CredentialType:KeyName  ");
}

TEST_F(MessageTest, MetadataNumbersSaturateAndExtensionsTravelRaw) {
    struct Row {
        const char* ttl; // null: absent
        int32_t expected;
    };
    const Row rows[] = {{"3600", 3600}, {"abc", 0}, {nullptr, 0}, {"99999999999", INT32_MAX},
                        {"-99999999999", INT32_MIN}, {"  42x", 42}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ttl ? row.ttl : "absent");
        std::string body = "<tqrv:ReAuthInterval>5</tqrv:ReAuthInterval>";
        if (row.ttl) body += std::string("<tqrv:TTL>") + row.ttl + "</tqrv:TTL>";
        auto value = Parse<tqrv__CredentialMetadataType>("tqrv:Metadata", "", body);
        RC::CredMetadata metadata(ctx, &value);
        EXPECT_EQ(metadata.GetTTL(), row.expected);
        EXPECT_EQ(metadata.GetReAuthInterval(), 5);
        EXPECT_EQ(metadata.GetExtensions(), nullptr);
        std::string xml = Write(metadata.ToSoap(), "tqrv:Metadata");
        EXPECT_EQ(JudgeXml(xml, {{"/tqrv:Metadata/tqrv:TTL", std::to_string(row.expected)},
                                 {"count(/tqrv:Metadata/*)", "2"}}),
                  "")
            << xml;
    }
    auto extended = Parse<tqrv__CredentialMetadataType>(
        "tqrv:Metadata", "", "<tqrv:TTL>1</tqrv:TTL><tqrv:Policy level=\"2\">x</tqrv:Policy>");
    RC::CredMetadata metadata(ctx, &extended);
    ASSERT_NE(metadata.GetExtensions(), nullptr);
    std::string xml = Write(metadata.ToSoap(), "tqrv:Metadata");
    EXPECT_EQ(JudgeXml(xml, {{"/tqrv:Metadata/tqrv:Policy/@level", "2"},
                             {"name(/tqrv:Metadata/*[3])", "tqrv:Policy"}}),
              "")
        << xml;
}

TEST_F(MessageTest, BundleWithoutMetadataWritesNone) {
    std::string body = "<tqrv:CredentialIdentifier><dsig:KeyName>k</dsig:KeyName></tqrv:CredentialIdentifier>"
                       "<tqrv:Credential><tqrv:KeyName>k</tqrv:KeyName><tqrv:Type>t</tqrv:Type></tqrv:Credential>";
    auto value = Parse<tqrv__CredentialWithMetadataType>("tqrv:CredentialWithMetadata", "", body);
    RC::CredentialBundle bundle(ctx, &value);
    EXPECT_EQ(bundle.GetMetadata(), nullptr);
    std::string xml = Write(bundle.ToSoap(), "tqrv:CredentialWithMetadata");
    EXPECT_EQ(JudgeXml(xml, {{"/*/tqrv:Metadata", "!absent"},
                             {"/*/tqrv:CredentialIdentifier/dsig:KeyName", "k"},
                             {"/*/tqrv:Credential/tqrv:Type", "t"}}),
              "")
        << xml;
    tqrv__CredentialWithMetadataType back;
    Read(xml, "tqrv:CredentialWithMetadata", &back);
    EXPECT_EQ(RC::CredentialBundle(ctx, &back).GetMetadata(), nullptr);
    auto noCredential = Parse<tqrv__CredentialWithMetadataType>("tqrv:CredentialWithMetadata", "", "");
    EXPECT_THROW(RC::CredentialBundle(ctx, &noCredential), RC::SoapException);
}

TEST_F(MessageTest, DownloadResponseBundlesRoundTripInOrder) {
    auto bundle = [](const std::string& key) {
        return "<tqrv:CredentialWithMetadata><tqrv:CredentialIdentifier><dsig:KeyName>" + key +
               "</dsig:KeyName></tqrv:CredentialIdentifier><tqrv:Credential><tqrv:KeyName>" + key +
               "</tqrv:KeyName><tqrv:Type>t</tqrv:Type></tqrv:Credential></tqrv:CredentialWithMetadata>";
    };
    auto value = Parse<_tqrv__CredDownloadResponse>(
        "tqrv:CredDownloadResponse", "",
        "<tqrv:UserID>alice</tqrv:UserID>" + bundle("first") + bundle("second"));
    auto source = std::make_unique<RC::DownloadResponseImpl>(ctx);
    RC::DownloadResponse::read(*source, &value);
    ASSERT_EQ(source->bundles.size(), 2u);
    EXPECT_EQ(RC::DownloadResponse::firstInvalidBundle(*source), nullptr);

    // A copy owns clones of the bundles: it outlives its source.
    RC::DownloadResponseImpl response(*source);
    source.reset();
    std::string xml = Write(RC::DownloadResponse::write(response), "tqrv:CredDownloadResponse");
    EXPECT_EQ(JudgeXml(xml, {{"/*/tqrv:UserID", "alice"},
                             {"count(/*/tqrv:CredentialWithMetadata)", "2"},
                             {"/*/tqrv:CredentialWithMetadata[1]/tqrv:Credential/tqrv:KeyName", "first"},
                             {"/*/tqrv:CredentialWithMetadata[2]/tqrv:CredentialIdentifier/dsig:KeyName",
                              "second"}}),
              "")
        << xml;
    _tqrv__CredDownloadResponse back;
    Read(xml, "tqrv:CredDownloadResponse", &back);
    RC::DownloadResponseImpl reread(ctx);
    RC::DownloadResponse::read(reread, &back);
    ASSERT_EQ(reread.bundles.size(), 2u);
    EXPECT_EQ((*std::next(reread.bundles.begin()))->GetCredential().GetKeyName(), RC::RCString("second"));

    // An empty bundle (never read) fails its checks; a generated one without a credential
    // is refused as it is read.
    RC::CredentialBundle* empty = HxUtil::HostNew<RC::CredentialBundle>(
        ctx, static_cast<const tqrv__CredentialWithMetadataType*>(nullptr));
    reread.bundles.push_back(empty);
    EXPECT_TRUE(RC::DownloadResponse::isInvalidBundle(*empty));
    EXPECT_EQ(RC::DownloadResponse::firstInvalidBundle(reread), empty);
    tqrv__CredentialWithMetadataType noCredential;
    noCredential.soap_default(ctx);
    EXPECT_THROW(delete RC::DownloadResponse::readBundle(reread, &noCredential), RC::SoapException);

    EXPECT_SIMPLE(RC::DownloadRequestImpl(nullptr), 0x10000007);
    EXPECT_SIMPLE(RC::DownloadResponseImpl(nullptr), 0x10000007);
    RC::DownloadRequestImpl request(ctx);
    request.userID = User();
    request.credentialIdentifier.reset(new RC::KeyInfo(response.bundles.front()->GetCredentialIdentifier()));
    RC::DownloadRequestImpl requestCopy(request);
    request.credentialIdentifier.reset();
    EXPECT_NE(requestCopy.credentialIdentifier.get(), nullptr);
}

TEST_F(MessageTest, UserCertificateChainsInEveryForm) {
    auto [pem, der] = MakeCert("ee");
    auto [caPem, caDer] = MakeCert("ca");
    const std::string crl = "-----BEGIN X509 CRL-----\nAAEC\n-----END X509 CRL-----\n";
    struct Row {
        const char* name;
        std::string ee;
        bool accepted;
    };
    const Row rows[] = {
        {"DER", der, true},
        {"PEM", pem, true},
        {"CRL section first", crl + pem, true},
        {"other labels only", "-----BEGIN PRIVATE KEY-----\nAAEC\n-----END PRIVATE KEY-----\n", false},
        {"bytes that do not decode", "not a certificate", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto value = Parse<_tqrv__UserCertResponse>(
            "tqrv:UserCertResponse", "",
            "<tqrv:UserID>alice</tqrv:UserID><tqrv:UserCertChain><tqrv:Type>sign</tqrv:Type>"
            "<tqrv:EECertificate>" + B64(row.ee) + "</tqrv:EECertificate>"
            "<tqrv:CACertificates>" + B64(caDer) + "</tqrv:CACertificates></tqrv:UserCertChain>");
        if (!row.accepted) {
            EXPECT_SOAP_ERROR(RC::UserCertResponse(ctx, &value), "UserCertChain  ");
            continue;
        }
        RC::UserCertResponse response(ctx, &value);
        ASSERT_EQ(response.GetChains().size(), 1u);
        const RC::UserCertChain& chain = response.GetChains()[0];
        EXPECT_EQ(Str(chain.GetEECertificate().getEncoded()), der);
        ASSERT_EQ(chain.GetCACertificates().size(), 1u);
        EXPECT_EQ(Str(chain.GetCACertificates()[0].getEncoded()), caDer);
    }
    RC::UserCertChain alone(ctx);
    EXPECT_SOAP_ERROR(alone.Validate(), "UserCertChainType:EECertificate  ");
}

TEST_F(MessageTest, UserCertificateResponsesRefusedOrKeptInOrder) {
    auto [pem, der] = MakeCert("first");
    auto [pem2, der2] = MakeCert("second");
    auto chain = [](const std::string& ee, const std::string& ca) {
        return "<tqrv:UserCertChain><tqrv:Type>t</tqrv:Type><tqrv:EECertificate>" + ee +
               "</tqrv:EECertificate>" + ca + "</tqrv:UserCertChain>";
    };
    auto two = Parse<_tqrv__UserCertResponse>(
        "tqrv:UserCertResponse", "",
        "<tqrv:UserID>alice</tqrv:UserID>" + chain(B64(der), "<tqrv:CACertificates>" + B64(der2) +
                                                                 "</tqrv:CACertificates>") +
            chain(B64(der2), ""));
    RC::UserCertResponse response(ctx, &two);
    ASSERT_EQ(response.GetChains().size(), 2u);
    EXPECT_EQ(Str(response.GetChains()[0].GetEECertificate().getEncoded()), der);
    EXPECT_EQ(Str(response.GetChains()[1].GetEECertificate().getEncoded()), der2);
    EXPECT_EQ(response.GetChains()[0].GetCACertificates().size(), 1u);
    EXPECT_TRUE(response.GetChains()[1].GetCACertificates().empty());

    struct Row {
        std::string body;
        const char* message;
    };
    const Row rows[] = {
        {"<tqrv:UserID>alice</tqrv:UserID>", "UserCertChain  "},
        {"<tqrv:UserID>alice</tqrv:UserID>" + chain(B64(der), "") + chain("", ""), "UserCertChain  "},
        {chain(B64(der), ""), "NameIdentifierType  "},
    };
    for (const Row& row : rows) {
        auto value = Parse<_tqrv__UserCertResponse>("tqrv:UserCertResponse", "", row.body);
        EXPECT_SOAP_ERROR(RC::UserCertResponse(ctx, &value), row.message);
    }

    RC::UserCertRequest request(ctx, User(), nullptr);
    std::string xml = Write(request.ToSoap(), "tqrv:UserCertRequest");
    EXPECT_EQ(JudgeXml(xml, {{"count(/tqrv:UserCertRequest/*)", "1"},
                             {"/tqrv:UserCertRequest/tqrv:UserID", "alice"}}),
              "")
        << xml;
}

TEST_F(MessageTest, DecryptionRequestAndAnswer) {
    RC::KeyInfo key(ctx, HxCrypt::CCert(Blob(MakeCert("dec").first)));
    for (const char* algorithm : {"", "http://www.w3.org/2001/04/xmlenc#rsa-1_5"}) {
        RC::DecryptRequest request(ctx, User(), key, RC::SignatureType(algorithm), Blob("\x01\x02"));
        std::string xml = Write(request.ToSoap(), "tqrv:DecryptRequest");
        EXPECT_EQ(JudgeXml(xml, {{"/tqrv:DecryptRequest/@Algorithm", *algorithm ? algorithm : "!absent"},
                                 {"name(/tqrv:DecryptRequest/*[1])", "tqrv:UserID"},
                                 {"name(/tqrv:DecryptRequest/*[2])", "tqrv:CredentialIdentifier"},
                                 {"/tqrv:DecryptRequest/tqrv:CipherText", "b64:0102"},
                                 {"//dsig:RSAKeyValue/dsig:Exponent", "b64:010001"}}),
                  "")
            << xml;
    }
    auto none = Parse<_tqrv__DecryptResponse>("tqrv:DecryptResponse", "", "");
    RC::DecryptResponse empty(ctx, &none);
    EXPECT_TRUE(empty.GetPlainText().empty());
    EXPECT_TRUE(empty.GetUserID().GetValue().IsEmpty());

    auto full = Parse<_tqrv__DecryptResponse>("tqrv:DecryptResponse", "",
                                              "<tqrv:UserID>alice</tqrv:UserID><tqrv:PlainText>c2VjcmV0</tqrv:PlainText>");
    unsigned char* generated = full.PlainText->__ptr;
    RC::DecryptResponse answer(ctx, &full);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer.GetPlainText().data()), answer.GetPlainText().size()),
              "secret");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(generated), 6), std::string(6, '\0'));
    EXPECT_EQ(answer.GetUserID().GetValue(), RC::RCString("alice"));
}

TEST_F(MessageTest, SecurityHeaderCarriesTheAssertionBytes) {
    const std::string assertion =
        "<saml:Assertion xmlns:saml=\"urn:oasis:names:tc:SAML:1.0:assertion\" AssertionID=\"a1\">"
        "<saml:AuthenticationStatement><saml:Subject><saml:NameIdentifier Format=\"f\">alice"
        "</saml:NameIdentifier></saml:Subject></saml:AuthenticationStatement></saml:Assertion>";
    RC::SamlAssertion double_(ctx, Blob("<?xml version=\"1.0\"?>\n" + assertion));
    RC::SecurityHeader header(ctx, &double_);
    _wsse__Security* first = header.ToSoap();
    const char* firstBytes = first->__any;
    std::string xml = Write(first, "wsse:Security");
    EXPECT_NE(xml.find(assertion), std::string::npos) << xml;
    EXPECT_EQ(JudgeXml(xml, {{"count(/wsse:Security/saml:Assertion)", "1"},
                             {"/wsse:Security/saml:Assertion/@AssertionID", "a1"}}),
              "")
        << xml;
    _wsse__Security* second = header.ToSoap();
    EXPECT_NE(second->__any, firstBytes);
    EXPECT_EQ(std::string(second->__any), assertion);
    RC::SecurityHeader empty(ctx, nullptr);
    EXPECT_EQ(empty.ToSoap()->__any, nullptr);
}

} // namespace
