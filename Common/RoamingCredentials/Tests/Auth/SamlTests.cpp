// SAML assertions and tokens: what the server signed still verifies with xmlsec1 wherever the
// client writes it, the facts read agree with lxml, and the holder-of-key key round-trips.
#include "AuthTestSupport.h"

#include <RC/Decrypt.h>
#include <RC/Enroll.h>
#include <RC/SASL.h>
#include <RC/SamlTokens.h>
#include <RC/SoapContext.h>
#include <RC/SoapErrors.h>
#include <RC/XmlCut.h>

#include <cstring>
#include <ctime>

namespace {

using namespace authtest;

// The namespace appears in the hand-written assertions and in the --id-attr argument given to
// xmlsec1, so both must keep the same value or xmlsec1 will not match the Assertion element.
const std::string kSaml = "urn:oasis:names:tc:SAML:1.0:assertion";

// Formats Unix seconds as UTC text in whole seconds, so 0 gives 1970-01-01T00:00:00Z. The result
// can therefore be compared as plain text with the assertion's time attributes. gmtime hands back
// a shared buffer, which is read at once and not kept.
std::string UtcText(int64_t unix) {
    time_t t = static_cast<time_t>(unix);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&t));
    return text;
}

// Adds two helpers to the login fixture: one obtains a signed token through a PLAIN exchange, the
// other lets an outside tool judge the signature, so the client code does not vouch for itself.
class SamlTest : public LoginPeerTest {
protected:
    // The security token of the peer's OK answer.
    std::string TokenOfLogin(bool nocache) {
        // The reply is scripted before the step is sent. With nocache the JSON object gains one
        // more member before its closing brace; without it the member is left out rather than set
        // to false.
        Replies(std::string(R"([{"kind": "sasl", "status": "OK", "token": true, "subject": "alice")") +
                (nocache ? R"(, "nocache": true)" : "") + "}]");
        // The exchange is given this object by address. Declared first, it is destroyed after x.
        HxAuth::PlainAuthMechanism plain;
        auto x = Exchange();
        x->SetMechanism(&plain);
        // EXPECT is used because a gtest ASSERT cannot return from a function that yields a
        // string. An exchange that did not complete gives an empty token, which callers have to
        // check for.
        EXPECT_EQ(x->SendStep(Bytes("m")), HxAuth::OK);
        return x->IsComplete() ? Str(x->CurrentStep()->token) : "";
    }
    // xmlsec1's verdict on xml with the peer's certificate, and on xml with the subject changed.
    void ExpectVerifies(const std::string& xml, const char* what) {
        SCOPED_TRACE(what);
        std::string good = dir / "good.xml", forged = dir / "forged.xml";
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before xmlsec1 opens it. The forged file below relies on the same thing.
        std::ofstream(good) << xml;
        std::string changed = xml;
        size_t at = changed.find(">alice<");
        // Without the name there would be nothing to forge. A failure here leaves only this
        // helper; the calling test goes on.
        ASSERT_NE(at, std::string::npos) << xml;
        // at is the position of '>', so at + 5 is the last letter and alice becomes alicf. The
        // length and the markup stay as they were, so the forged file is still well-formed and
        // differs only in signed content.
        changed[at + 5] = 'f';
        std::ofstream(forged) << changed;
        // The --id-attr option declares AssertionID to be an ID attribute. Without it xmlsec1 has
        // no DTD to learn this from and cannot resolve the signature's reference to the assertion.
        const std::string verify = "xmlsec1 --verify --pubkey-cert-pem " + (dir / "signer.pem") +
                                   " --id-attr:AssertionID " + kSaml + ":Assertion ";
        EXPECT_NO_THROW(Sh(verify + good + " 2>&1")) << xml;
        // The counter-check: a command that accepted any input would pass the line above but not
        // this one.
        EXPECT_THROW(Sh(verify + forged + " 2>&1"), std::runtime_error);
    }
};

// One signed assertion is judged four times: as received, as GetXml returns it, inside a bearer
// token written anew, and inside a security header. A writer that altered the signed content on
// the way would break the signature.
TEST_F(SamlTest, TheServersSignatureVerifiesWhereverTheAssertionIsWritten) {
    std::string token = TokenOfLogin(false);
    ASSERT_FALSE(token.empty());
    ExpectVerifies(token, "the token of the answer");
    RC::SecurityToken read = ReadToken(token);
    const RC::SamlBearerAuth* bearer = read.GetValue().GetSamlBearer();
    ASSERT_NE(bearer, nullptr);
    RC::SamlAssertion assertion = bearer->GetAssertion();
    ExpectVerifies(Str(assertion.GetXml()), "GetXml");

    // Goes the opposite way from reading: the assertion is wrapped in a bearer token, that in an
    // AnyType, and that in a SecurityToken, which is then written as a request element.
    RC::SamlBearerAuth again(ctx, assertion);
    RC::SecurityToken written(ctx, "https://server/", "urn:orvane:saml:bearer", RC::AnyType(ctx, again));
    std::string request = Write(written.ToSoap(), "tqrv:SecurityToken");
    // Exactly one assertion must sit directly under the bearer element, as markup and not as
    // escaped text. An empty answer from JudgeXml means that each expectation held.
    EXPECT_EQ(JudgeXml(request, {{"count(//tqrv:SecurityTokenOrvaneSAMLBearer/saml:Assertion)", "1"}}), "");
    ExpectVerifies(request, "the bearer token written back");

    RC::SecurityHeader header(ctx, &assertion);
    ExpectVerifies(Write(header.ToSoap(), "wsse:Security"), "the security header");
}

TEST_F(SamlTest, TheFactsReadAgreeWithLxml) {
    // The do-not-cache condition is optional in the assertion, so the facts are read once without
    // it and once with it.
    for (bool nocache : {false, true}) {
        SCOPED_TRACE(nocache);
        RC::SecurityToken read = ReadToken(TokenOfLogin(nocache));
        RC::SamlAssertion a = read.GetValue().GetSamlBearer()->GetAssertion();
        std::string xml = Str(a.GetXml());
        // The paths are evaluated on the XML text, while the expected values come from the
        // client's getters, so two independent readers must agree. The count makes sure the
        // condition is really there or really absent.
        EXPECT_EQ(JudgeXml(xml, {{"//saml:AuthenticationStatement/saml:Subject/saml:NameIdentifier",
                                  a.GetSubject().GetValue().ToStd()},
                                 {"/saml:Assertion/saml:Conditions/@NotBefore", UtcText(a.GetNotBeforeUnix())},
                                 {"/saml:Assertion/saml:Conditions/@NotOnOrAfter", UtcText(a.GetNotOnOrAfterUnix())},
                                 {"count(//saml:DoNotCacheCondition)", nocache ? "1" : "0"}}),
                  "");
        EXPECT_EQ(a.GetSubject().GetValue().ToStd(), "alice");
        EXPECT_EQ(a.GetDoNotCache(), nocache);
        // The peer's assertions are valid for one hour. The difference also catches a reader that
        // takes both bounds from the same attribute.
        EXPECT_EQ(a.GetNotOnOrAfterUnix() - a.GetNotBeforeUnix(), 3600);
        // The host time holds the same moment.
        std::string generalized = UtcText(a.GetNotBeforeUnix());
        // Drops the separators but keeps the final Z: 2024-05-06T07:08:09Z becomes
        // 20240506070809Z, the form the host time's text is compared with.
        generalized.erase(std::remove_if(generalized.begin(), generalized.end(),
                                         [](char c) { return c == '-' || c == ':' || c == 'T'; }),
                          generalized.end());
        EXPECT_EQ(std::string(HxUtil::ToString(a.GetNotBefore().ToText(24)).c_str()), generalized);

        // An assertion built from its own XML must give the same facts and, in the last check, the
        // same text byte for byte, because the signature depends on that text.
        RC::SamlAssertion rebuilt(ctx, a.GetXml());
        EXPECT_EQ(rebuilt.GetSubject().GetValue(), a.GetSubject().GetValue());
        EXPECT_EQ(rebuilt.GetNotBeforeUnix(), a.GetNotBeforeUnix());
        EXPECT_EQ(rebuilt.GetNotOnOrAfterUnix(), a.GetNotOnOrAfterUnix());
        EXPECT_EQ(rebuilt.GetDoNotCache(), a.GetDoNotCache());
        EXPECT_EQ(Str(rebuilt.GetXml()), xml);
    }
}

TEST_F(SamlTest, AssertionsWithoutConditionsOrAuthenticationStatement) {
    const std::string open = "<saml:Assertion xmlns:saml=\"" + kSaml + "\" AssertionID=\"x\">";
    RC::SamlAssertion bare(ctx, Bytes(open + "<saml:AuthenticationStatement><saml:Subject><saml:NameIdentifier>bob"
                                             "</saml:NameIdentifier></saml:Subject></saml:AuthenticationStatement>"
                                             "</saml:Assertion>"));
    // Without Conditions both bounds read as 0 and no exception is thrown. Zero here means that no
    // bound was given, not a moment in 1970.
    EXPECT_EQ(bare.GetNotBeforeUnix(), 0);
    EXPECT_EQ(bare.GetNotOnOrAfterUnix(), 0);
    EXPECT_FALSE(bare.GetDoNotCache());
    // The name stands only under an AttributeStatement, and that is not enough: the subject has to
    // come from an AuthenticationStatement. The expected error texts have room for three names
    // parted by spaces, and an unused place keeps its space, so a single name ends in two spaces.
    EXPECT_SOAP_ERROR(RC::SamlAssertion(ctx, Bytes(open + "<saml:AttributeStatement><saml:Subject><saml:NameIdentifier>bob"
                                                          "</saml:NameIdentifier></saml:Subject></saml:AttributeStatement>"
                                                          "</saml:Assertion>")),
                      "NameIdentifierType  ");
    // Well-formed XML with a different root element is refused by naming the element that was
    // expected.
    EXPECT_SOAP_ERROR(RC::SamlAssertion(ctx, Bytes("<notanassertion/>")), "saml:Assertion  ");
    saml__AssertionType* first = bare.ToSoap();
    // Copies the struct itself, so the pointers of the first write are kept even if the second
    // ToSoap fills the same struct again.
    saml__AssertionType copy = *first;
    saml__AssertionType* second = bare.ToSoap();
    ASSERT_TRUE(second->AuthenticationStatement && copy.AuthenticationStatement);
    EXPECT_EQ(second->AuthenticationStatement->Subject->NameIdentifier->__item,
              copy.AuthenticationStatement->Subject->NameIdentifier->__item);
}

// Follows a key from a message element into a token, through a copy of that token and out into a
// new element, then compares the bytes with the file openssl wrote.
TEST_F(SamlTest, HolderOfKeyTokensKeepTheirKey) {
    const std::string key = dir / "key.pem", der = dir / "key.der", out = dir / "out.der";
    Sh("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + key + " 2>/dev/null");
    // The key is handed over as unencrypted PKCS#8 in DER form, so these file bytes can be
    // compared directly with what the token writes.
    Sh("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + key + " -out " + der);
    std::string keyBytes = testtools::ReadFile(der);
    const std::string assertion = "<saml:Assertion xmlns:saml=\"" + kSaml +
                                  "\" AssertionID=\"h\"><saml:AuthenticationStatement><saml:Subject>"
                                  "<saml:NameIdentifier>carol</saml:NameIdentifier></saml:Subject>"
                                  "</saml:AuthenticationStatement></saml:Assertion>";
    // Builds the element as if it had been read from a message, with its parts allocated in the
    // context. Each case needs a new one, because constructing a token wipes the key in the
    // element it is given; keyBytes is left untouched.
    auto generated = [&](const std::string& bytes, const std::string& literal) {
        auto* g = RC::SoapNew(ctx, soap_new_tqrv__SecurityTokenOrvaneSAMLHoK);
        g->PrivKey = RC::NewBase64(ctx, Bytes(bytes));
        g->__any = RC::CopyToContext(ctx, literal.data(), literal.size());
        return g;
    };
    RC::SamlHoKAuth token(ctx, generated(keyBytes, assertion));
    EXPECT_EQ(token.GetAssertion().GetSubject().GetValue().ToStd(), "carol");
    // The key is written from the copy and not from the token that read it, so the copy
    // constructor must carry the key as well.
    RC::SamlHoKAuth copy(token);
    tqrv__SecurityTokenOrvaneSAMLHoK* written = copy.ToSoap();
    ASSERT_NE(written->PrivKey, nullptr);
    // Binary mode keeps the key bytes unchanged, and the unnamed stream is closed before cmp reads
    // the file.
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(written->PrivKey->__ptr), written->PrivKey->__size);
    EXPECT_NO_THROW(Sh("cmp " + der + " " + out));
    // Wiping overwrites the key in place and leaves pointer and length alone, so the element can
    // still be read and must show as many zero bytes as the key had.
    copy.WipeSoap();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(written->PrivKey->__ptr), written->PrivKey->__size),
              std::string(keyBytes.size(), '\0'));

    // Key and assertion are both bad here. The error names the key, which shows that an empty key
    // is noticed before the assertion is parsed.
    EXPECT_SOAP_ERROR(RC::SamlHoKAuth(ctx, generated("", "<broken")), "SecurityTokenOrvaneSAMLHoK:PrivKey  ");
    EXPECT_SOAP_ERROR(RC::SamlHoKAuth(ctx, generated(keyBytes, "<saml:Assertion xmlns:saml=\"" + kSaml +
                                                                   "\"><saml:AuthenticationStatement/></saml:Assertion>")),
                      "NameIdentifierType  ");
    bool failed = false;
    try {
        // These bytes are not empty, so the presence check lets them through and the failure comes
        // from parsing the key. Handlers are tried in order, and SoapException stands first so
        // that a refusal by field name is told apart from this error.
        RC::SamlHoKAuth(ctx, generated("not a key at all", assertion));
    } catch (const RC::SoapException&) {
        ADD_FAILURE() << "the key is judged by the key class";
    } catch (const HxUtil::ChainedException&) {
        failed = true;
    }
    // Also catches the case where nothing was thrown at all.
    EXPECT_TRUE(failed);
}

// The key a holder-of-key token arrives with is wiped where the message put it, lives masked in
// the token, and leaves it only into the element written: the written message carries its
// Base64 (as openssl writes it) once, inside "tqrv:PrivKey"; that element is wiped after, and
// the context's own buffers once the context ends.
TEST_F(SamlTest, AHolderOfKeysKeyIsOnlyInItsElementAndWipedBehind) {
    const std::string key = dir / "key.pem", der = dir / "key.der";
    Sh("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + key + " 2>/dev/null");
    Sh("openssl pkcs8 -topk8 -nocrypt -outform DER -in " + key + " -out " + der);
    const std::string keyBytes = testtools::ReadFile(der);
    // The -A option writes the Base64 on one line, so it can be searched for as one string; a line
    // end left at the end would spoil the match and is removed next.
    std::string base64 = Sh("openssl base64 -A -in " + der);
    while (!base64.empty() && (base64.back() == '\n' || base64.back() == '\r')) base64.pop_back();
    // An empty search text would be found at position 0 and the checks below would prove nothing.
    ASSERT_FALSE(base64.empty());
    const std::string assertion = "<saml:Assertion xmlns:saml=\"" + kSaml +
                                  "\" AssertionID=\"w\"><saml:AuthenticationStatement><saml:Subject>"
                                  "<saml:NameIdentifier>dora</saml:NameIdentifier></saml:Subject>"
                                  "</saml:AuthenticationStatement></saml:Assertion>";
    auto* arrived = RC::SoapNew(ctx, soap_new_tqrv__SecurityTokenOrvaneSAMLHoK);
    arrived->PrivKey = RC::NewBase64(ctx, Bytes(keyBytes));
    arrived->__any = RC::CopyToContext(ctx, assertion.data(), assertion.size());
    const std::string zeros(keyBytes.size(), '\0');
    // Copies the bytes at the moment of the call, so each comparison sees the element as it is
    // then, before or after a wipe.
    auto bytesOf = [](const xsd__base64Binary* b) {
        return std::string(reinterpret_cast<const char*>(b->__ptr), static_cast<size_t>(b->__size));
    };
    {
        // The token lives in an inner block so that it is destroyed before the context is ended
        // further down.
        RC::SamlHoKAuth token(ctx, arrived);
        EXPECT_EQ(bytesOf(arrived->PrivKey), zeros) << "the message's copy of the key is wiped";
        tqrv__SecurityTokenOrvaneSAMLHoK* written = token.ToSoap();
        ASSERT_NE(written->PrivKey, nullptr);
        EXPECT_EQ(bytesOf(written->PrivKey), keyBytes);
        const HxUtil::CMemBlob xml = RC::WriteSoapXml(ctx, written, "tqrv:SecurityTokenOrvaneSAMLHoK");
        const std::string text(reinterpret_cast<const char*>(xml.Data()), xml.Size());
        const size_t at = text.find(base64);
        ASSERT_NE(at, std::string::npos) << text;
        // Searching on from at + 1 finds a second copy anywhere later in the message.
        EXPECT_EQ(text.find(base64, at + 1), std::string::npos) << "the key is written twice";
        // The search backwards finds the nearest opening tag before the key, the one forwards the
        // first closing tag after it. The tag has 14 characters, so open + 14 must equal at:
        // nothing, not even white space, stands between tag and key.
        const size_t open = text.rfind("<tqrv:PrivKey>", at), close = text.find("</tqrv:PrivKey>", at);
        ASSERT_NE(open, std::string::npos) << text;
        EXPECT_EQ(open + std::strlen("<tqrv:PrivKey>"), at) << text;
        EXPECT_EQ(close, at + base64.size()) << text;
        RC::WipeShared(xml);
        // Writing again wipes the element written before.
        xsd__base64Binary* first = written->PrivKey;
        // The result is not needed, only the effect on the element written earlier, which first
        // still points to.
        token.ToSoap();
        EXPECT_EQ(bytesOf(first), zeros);
        written = token.ToSoap();
        first = written->PrivKey;
        EXPECT_EQ(bytesOf(first), keyBytes);
        token.WipeSoap();
        EXPECT_EQ(bytesOf(first), zeros);
    }
    // Fills both buffers with a known letter, so zeros found afterwards come from the wipe and not
    // from buffers that were never used.
    std::memset(ctx->buf, 'k', sizeof ctx->buf);
    std::memset(ctx->tmpbuf, 'k', sizeof ctx->tmpbuf);
    // From here on only the context's own arrays are read. Elements allocated in the context must
    // not be touched any more.
    RC::EndSoapContext(ctx);
    EXPECT_EQ(std::string(ctx->buf, sizeof ctx->buf), std::string(sizeof ctx->buf, '\0'));
    EXPECT_EQ(std::string(ctx->tmpbuf, sizeof ctx->tmpbuf), std::string(sizeof ctx->tmpbuf, '\0'));
}

// A message text wiped keeps nothing of what it held in its buffer.
TEST_F(SamlTest, AWipedMessageTextKeepsNothingInItsBuffer) {
    // The text grows from 64 to 4160 characters and is then cut to 10, which leaves thousands of
    // old characters in the buffer beyond its size. A wipe that went by size alone would miss
    // them.
    HxUtil::WipedString text(64, 's');
    text.append(4096, 's');
    text.resize(10);
    HxUtil::WipeText(text);
    EXPECT_TRUE(text.empty());
    // Looks at the whole capacity, not just the size, which is 0 by now.
    EXPECT_EQ(std::string(text.data(), text.capacity()), std::string(text.capacity(), '\0'));
}

} // namespace
