// SOAP calls through the real HTTP transport of the kind "SOAP" (the host's network service)
// against the roaming test peer (tests/support/roaming/peer.py) on 127.0.0.1.
#include "RCSoapTestSupport.h"
#include "SecretForms.h"

#include <RC/Decrypt.h>
#include <RC/SamlAssertion.h>
#include <RC/UserCert.h>

#include <HxPKI/EFSErrorException.h>
#include <QvkHandler/Transports.h>

#include <Peers.h>

#include <fstream>

#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// Declared by hand for builds with the address sanitizer. The condition has to match the one in
// HeldBytes, its only user here.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace rctest;

// Passed as the SOAP action of each generated call below.
constexpr const char* kAction = "urn:orvane:names:tarvix:tqrv";

// The result of a call as plain values. Which fields count depends on kind: "server" fills code,
// text and url, "soap" fills code and text, and "simple" fills code and the cause fields. The rest
// keep their defaults.
struct Outcome {
    std::string kind; // "ok", "simple", "server", "soap"
    uint32_t code = 0;
    std::string text; // reason or message
    std::string url;
    int32_t causeStatus = -1; // the HTTP status of an EFSErrorException cause
    bool hasCause = false;
};

class TransportTest : public PeerTest {
protected:
    // One GetUserCert call to url, its failure turned into the roaming exception.
    Outcome Call(const std::string& url, RC::UserCertRequest& request) {
        // All strings are copied into out, because the contexts are ended before it is returned.
        Outcome out;
        _tqrv__UserCertResponse response;
        try {
            int rc = soap_call___tqrv__GetUserCert(main, url.c_str(), kAction, request.ToSoap(), &response);
            // The generated call reports failure by return code. ThrowSoapError turns that code
            // into the exception that the handlers below sort, so "ok" is set only when nothing
            // was thrown.
            if (rc != SOAP_OK) RC::ThrowSoapError(main, rc, "test", __LINE__);
            out.kind = "ok";
        } catch (const RC::RCServerException& e) {
            // Handlers are tried from top to bottom. One for a base class placed above this would
            // take the exception first and lose the server's code, reason and URL.
            out.kind = "server";
            out.code = static_cast<uint32_t>(e.GetCode());
            out.text = HxUtil::ToString(e.GetReason()).c_str();
            out.url = e.GetURL().c_str();
        } catch (const RC::SoapException& e) {
            out.kind = "soap";
            out.code = static_cast<uint32_t>(e.GetKind());
            out.text = MessageOf(e);
        } catch (const HxUtil::SimpleException& e) {
            out.kind = "simple";
            out.code = e.Code();
            out.hasCause = e.Cause() != nullptr;
            // The cast gives null when there is no cause or when it is of another type, and
            // causeStatus then stays at -1.
            if (auto* status = dynamic_cast<const Qvkline::EFSErrorException*>(e.Cause()))
                out.causeStatus = status->HTTPStatus();
        }
        // Both contexts are ended after success and after each caught failure: main ran the call,
        // and ctx is where the requests are built. Build a new request for each call, as the tests
        // here do, and read nothing from an old one afterwards.
        RC::EndSoapContext(main);
        RC::EndSoapContext(ctx);
        return out;
    }
    Outcome Call(const std::string& url) {
        RC::UserCertRequest request(ctx, RC::NameIdentifier(ctx, "alice", "", ""), nullptr);
        return Call(url, request);
    }
    Outcome CallTraced(const std::string& url) {
        Outcome out = Call(url);
        if (out.kind == "ok") ADD_FAILURE() << "answered:\n" << peer->Log();
        return out;
    }

};

// A list with one reply. The peer goes on answering after it has been used, as the memory test
// shows with 1000 calls after a single Replies.
const char* kAnswer = R"([{"kind": "envelope", "body": "<tqrv:UserCertResponse><tqrv:UserID>alice</tqrv:UserID></tqrv:UserCertResponse>"}])";

TEST_F(TransportTest, OneCallIsOnePostOfTheEnvelopeAlone) {
    Replies(kAnswer);
    Outcome out = Call(Url());
    EXPECT_EQ(out.kind, "ok") << out.text;
    // A 300 KiB request: a key name that long.
    dsig__KeyInfoType big;
    // These 307200 bytes are more than four chunks of 65536, the size that RecordTests treats as a
    // full chunk. The transport must gather the pieces and still send a single request.
    std::string name(300 * 1024, 'k');
    big.KeyName = &name;
    RC::KeyInfo key(ctx, &big);
    RC::UserCertRequest large(ctx, RC::NameIdentifier(ctx, "alice", "", ""), &key);
    EXPECT_EQ(Call(Url(), large).kind, "ok");

    std::vector<std::string> log = Requests();
    // Exactly two entries for two calls shows that no request was split or repeated. The check is
    // fatal because the loop below indexes the log.
    ASSERT_EQ(log.size(), 2u);
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const std::string& line = log[n - 1];
        EXPECT_NE(line.find("\"element\": \"UserCertRequest\""), std::string::npos) << line;
        // Only the start of the content type is matched, so parameters after it are free to vary.
        EXPECT_NE(line.find("\"content_type\": \"application/soap+xml"), std::string::npos) << line;
        std::string body = RequestBody(n);
        EXPECT_TRUE(body.rfind("<?xml", 0) == 0 || body.rfind("<SOAP-ENV:Envelope", 0) == 0) << body.substr(0, 80);
        // The closing tag is 20 characters long, and nothing may follow it.
        EXPECT_EQ(body.substr(body.size() - 20), "</SOAP-ENV:Envelope>");
        for (const char* header : {"POST ", "Host:", "SOAPAction:", "Content-Type:", "Content-Length:"})
            EXPECT_EQ(body.find(header), std::string::npos) << header;
        if (n == 2) {
            // The envelope adds to the key name, so a body that holds the name in full must be
            // larger than the name alone.
            EXPECT_GT(body.size(), 300u * 1024);
        }
    }
}

TEST_F(TransportTest, TransportFailuresKeepTheirCause) {
    // A refused connection yields no HTTP status, but the failure must still carry a cause.
    Outcome closed = Call("http://127.0.0.1:" + std::to_string(tarv::testing::FreePort()) + "/");
    EXPECT_EQ(closed.kind, "simple");
    EXPECT_EQ(closed.code, 0x3000010bu);
    EXPECT_TRUE(closed.hasCause);

    Replies(R"([{"kind": "status", "status": 404}])");
    Outcome missing = Call(Url());
    EXPECT_EQ(missing.kind, "simple");
    // A 404 has a code of its own, while the 502 below shares one with the refused connection.
    EXPECT_EQ(missing.code, 0x3000010cu);

    Replies(R"([{"kind": "status", "status": 502}])");
    Outcome gateway = Call(Url());
    EXPECT_EQ(gateway.kind, "simple");
    EXPECT_EQ(gateway.code, 0x3000010bu);
    // The code alone does not tell a 502 from a refused connection. The status kept in the cause
    // does.
    EXPECT_EQ(gateway.causeStatus, 502);

    // The context serves the next call.
    Replies(kAnswer);
    EXPECT_EQ(Call(Url()).kind, "ok");
}

TEST_F(TransportTest, ServerFaultsArriveAsServerExceptions) {
    struct Row {
        const char* name;
        std::string reply;
        const char* kind;
        uint32_t code;
        const char* text;
        const char* url;
    };
    // A fragment of JSON, not an object. The first two rows leave their object open after a comma,
    // and this text and the closing brace complete it.
    const std::string error = R"("error": {"code": "Tqrv:NotEnrolled", "reason": "enrol first", "url": "https://enrol/"})";
    // A fault must be recognised in a 500 and in a 400 alike, instead of being reported as a plain
    // HTTP failure like the 404 above. With the error detail the result is code 15 with the
    // server's own reason and URL. Without it the code is 25 and the text is the fault's reason,
    // or empty for a SOAP 1.1 fault, whose faultstring is not passed on.
    const Row rows[] = {
        {"1.2 fault in a 500", R"({"kind": "fault12", "status": 500, "reason": "r", )" + error + "}", "server", 15,
         "enrol first", "https://enrol/"},
        {"1.2 fault in a 400", R"({"kind": "fault12", "status": 400, "reason": "r", )" + error + "}", "server", 15,
         "enrol first", "https://enrol/"},
        {"no Detail", R"({"kind": "fault12", "status": 500, "reason": "the server's reason"})", "server", 25,
         "the server's reason", ""},
        {"SOAP 1.1 fault", R"({"kind": "fault11", "faultstring": "old"})", "server", 25, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Replies("[" + row.reply + "]");
        Outcome out = Call(Url());
        EXPECT_EQ(out.kind, row.kind) << out.text;
        EXPECT_EQ(out.code, row.code);
        EXPECT_EQ(out.text, row.text);
        EXPECT_EQ(out.url, row.url);
    }
}

TEST_F(TransportTest, BrokenAnswersNameTheirCause) {
    std::string cut = "3c3f786d6c2076657273696f6e3d22312e30223f3e3c534f41502d454e563a456e76656c6f7065";
    // The answers are given in hex so that incomplete XML and a zero byte can pass through the
    // JSON file unchanged.
    struct Row {
        const char* name;
        std::string hex;
    };
    const Row rows[] = {
        {"cut short", cut},
        {"empty 200", ""},
        // <?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="..."><SOAP-ENV:Body> NUL ...
        {"a NUL inside the envelope",
         "3c534f41502d454e563a456e76656c6f706520786d6c6e733a534f41502d454e563d22687474703a2f2f7777772e77332e6f72672f323030332f30352f736f61702d656e76656c6f7065223e3c534f41502d454e563a426f64793e00"
         "3c2f534f41502d454e563a426f64793e3c2f534f41502d454e563a456e76656c6f70653e"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Replies(R"([{"kind": "raw", "hex": ")" + row.hex + "\"}]");
        Outcome out = Call(Url());
        EXPECT_EQ(out.kind, "soap");
        // Such answers must end as a SoapException carrying gSOAP's own error text, not as a
        // transport failure, since the HTTP exchange itself succeeded.
        EXPECT_NE(out.text.find("gSOAP Error code :"), std::string::npos) << out.text;
    }
    Replies(kAnswer);
    // A failed parse must not leave anything in the context that spoils the next call.
    EXPECT_EQ(Call(Url()).kind, "ok");
}

TEST_F(TransportTest, SignedAssertionInTheHeaderStillVerifies) {
    const std::string saml = "urn:oasis:names:tc:SAML:1.0:assertion";
    std::string key = dir / "signer.key", cert = dir / "signer.pem";
    Sh("openssl req -x509 -nodes -days 2 -subj /CN=signer -newkey rsa:2048 -keyout " + key + " -out " +
       cert + " 2>/dev/null");
    // The digest and signature values are left empty for xmlsec1 to fill in. The temporary stream
    // closes at the end of the statement, so the file is complete before the tool reads it.
    std::ofstream(dir / "template.xml")
        << "<saml:Assertion xmlns:saml=\"" << saml << "\" AssertionID=\"a1\" MajorVersion=\"1\">"
        << "<saml:AuthenticationStatement><saml:Subject><saml:NameIdentifier Format=\"urn:f\">alice"
        << "</saml:NameIdentifier></saml:Subject></saml:AuthenticationStatement>"
        << "<dsig:Signature xmlns:dsig=\"http://www.w3.org/2000/09/xmldsig#\"><dsig:SignedInfo>"
        << "<dsig:CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>"
        << "<dsig:SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
        << "<dsig:Reference URI=\"#a1\"><dsig:Transforms>"
        << "<dsig:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        << "<dsig:Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/></dsig:Transforms>"
        << "<dsig:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
        << "<dsig:DigestValue/></dsig:Reference></dsig:SignedInfo><dsig:SignatureValue/>"
        << "</dsig:Signature></saml:Assertion>";
    // Without a schema, xmlsec1 does not know that AssertionID is an ID attribute. It has to be
    // told, or the reference "#a1" cannot be resolved when signing or verifying.
    const std::string idAttr = " --id-attr:AssertionID " + saml + ":Assertion ";
    Sh("xmlsec1 --sign --privkey-pem " + key + idAttr + "--output " + (dir / "signed.xml") + " " +
       (dir / "template.xml") + " 2>&1");
    std::string signedXml = testtools::ReadFile(dir / "signed.xml");

    // The signature covers the canonical form of the assertion, so the assertion must reach the
    // peer with its content and namespaces intact. A parse and rewrite that changed them would
    // break it.
    RC::SamlAssertion assertion(ctx, Blob(signedXml));
    RC::SecurityHeader header(ctx, &assertion);
    Replies(kAnswer);
    RC::UserCertRequest request(ctx, RC::NameIdentifier(ctx, "alice", "", ""), nullptr);
    // The header has to be in place on main before the call, because the generated stub writes
    // whatever the context holds at that moment.
    main->header = RC::SoapNew(main, soap_new_SOAP_ENV__Header);
    main->header->wsse__Security = header.ToSoap();
    EXPECT_EQ(Call(Url(), request).kind, "ok");
    // Call has already ended the context, so the pointer is cleared and no later call can write
    // the old header.
    main->header = nullptr;
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_NE(Requests()[0].find("\"header\": [\"Security\"]"), std::string::npos) << Requests()[0];

    std::string cut = dir / "cut.xml", forged = dir / "forged.xml";
    // Both files hold the assertion cut out of the request that the peer received. In the second,
    // alice is replaced by mallory.
    Sh("/usr/bin/python3 " RCSOAP_SUPPORT "/cut_assertion.py " + (dir / "request-1.xml") + " " + cut);
    Sh("/usr/bin/python3 " RCSOAP_SUPPORT "/cut_assertion.py " + (dir / "request-1.xml") + " " + forged +
       " alice mallory");
    const std::string verify = "xmlsec1 --verify --pubkey-cert-pem " + cert + idAttr;
    // The pair belongs together: the first line shows that the received assertion verifies, and
    // the second that the same check notices a changed name.
    EXPECT_NO_THROW(Sh(verify + cut + " 2>&1"));
    EXPECT_THROW(Sh(verify + forged + " 2>&1"), std::runtime_error);
}

TEST_F(TransportTest, DecryptedBytesLeaveNoTrace) {
    const std::string key = "TEST-KEY-0f1e2d3c4b5a6978";
    // The PlainText in this reply has to come back from the call as key.
    Replies(std::string(R"([{"kind": "envelope", "body": "<tqrv:DecryptResponse><tqrv:UserID>alice</tqrv:UserID>)") +
            R"(<tqrv:PlainText>VEVTVC1LRVktMGYxZTJkM2M0YjVhNjk3OA==</tqrv:PlainText></tqrv:DecryptResponse>"}])");
    dsig__KeyInfoType generated;
    std::string name = "k";
    generated.KeyName = &name;
    RC::DecryptRequest request(ctx, RC::NameIdentifier(ctx, "alice", "", ""), RC::KeyInfo(ctx, &generated),
                               RC::SignatureType("http://www.w3.org/2001/04/xmlenc#rsa-1_5"), Blob("cipher"));
    // Standard error goes to a file for the call.
    std::string errPath = dir / "stderr";
    // Flushed before the switch, so that text buffered earlier still goes to the old standard
    // error and not into the file.
    fflush(stderr);
    int saved = dup(2);
    FILE* err = fopen(errPath.c_str(), "w");
    dup2(fileno(err), 2);
    _tqrv__DecryptResponse response;
    // The stub is called directly and not through Call, because the response has to be read before
    // the context is ended.
    int rc = soap_call___tqrv__Decrypt(main, Url().c_str(), kAction, request.ToSoap(), &response);
    std::string plain;
    if (rc == SOAP_OK) {
        RC::DecryptResponse answer(ctx, &response);
        // The bytes are copied while the response and its context are still alive, and answer is
        // destroyed at the end of this block.
        plain.assign(reinterpret_cast<const char*>(answer.GetPlainText().data()), answer.GetPlainText().size());
    }
    // Ended while standard error is still redirected, so that anything written during the cleanup
    // is searched as well.
    RC::EndSoapContext(main);
    fflush(stderr);
    // Standard error is restored before the first fatal check. ASSERT_EQ returns from the
    // function, and a return above this point would leave the rest of the run writing to the file.
    dup2(saved, 2);
    close(saved);
    fclose(err);
    ASSERT_EQ(rc, SOAP_OK);
    EXPECT_EQ(plain, key);
    for (const char* file : {"stderr", "peer.log", "requests.jsonl", "request-1.xml"}) {
        // A missing file would hold no key and pass unnoticed, so its existence is required first.
        ASSERT_TRUE(std::filesystem::exists(dir / file)) << file;
        EXPECT_EQ(secretforms::FilesHolding(dir / file, key), std::vector<std::string>{}) << file;
    }
}

TEST_F(TransportTest, HostileAnswersFailAndLeaveTheContextUsable) {
    for (const char* shape : {"doctype", "nested", "repeated", "bigtext"}) {
        SCOPED_TRACE(shape);
        Replies(std::string(R"([{"kind": "hostile", "shape": ")") + shape + "\"}]");
        Outcome out = Call(Url());
        // Any failure will do, since the shapes may fail in different ways. What counts is that
        // none is accepted and that a normal call works right after each one.
        EXPECT_NE(out.kind, "ok") << shape;
        Replies(kAnswer);
        EXPECT_EQ(Call(Url()).kind, "ok");
    }
}

// Bytes the process holds: the sanitizer's count of live heap bytes in a sanitized build (its
// quarantine keeps freed memory resident), else the resident set.
size_t HeldBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    // The first two numbers in statm are the total and the resident size, both in pages. The total
    // is read only to get to the second, which is then multiplied by the page size.
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

TEST_F(TransportTest, EndingEachCallKeepsMemoryFlat) {
    Replies(kAnswer);
    // The host's call log would grow with every call.
    tarv::host::Host::Get().RecordCalls(false);
    // The first ten calls let caches and buffers reach their normal size, so that one-time
    // allocations do not count as growth.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Call(Url()).kind, "ok");
    // The logs are emptied before each of the two measurements, so that both are taken in the same
    // state.
    tarv::host::Host::Get().ClearLogs();
    size_t after10 = HeldBytes();
    for (int i = 0; i < 990; ++i) ASSERT_EQ(Call(Url()).kind, "ok");
    tarv::host::Host::Get().ClearLogs();
    size_t after1000 = HeldBytes();
    // The limit is 1048576 bytes over 990 calls, about 1059 bytes per call. Even a small block
    // left behind by each call would exceed it.
    EXPECT_LT(after1000, after10 + (1u << 20)) << after10 << " then " << after1000;
}

} // namespace
