// OCSP values: requests built here read back in `openssl ocsp -reqin -req_text` and their
// signatures check with `openssl dgst -verify`; responses of `openssl ocsp -index` (good,
// revoked with a reason, unknown) decode to what -resp_text prints and re-encode to their
// bytes; the time window and the request match as one table over responses made by forge.py.
#include "RevocationFixtures.h"

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxCrypt/OCSP/OCSP.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/TSP/TimeOffset.h>

#include <map>
#include <regex>
#include <vector>

using namespace cryptotest;
using HxCrypt::OCSPCertID;
using HxCrypt::OCSPRequest;
using HxCrypt::OCSPResponse;

namespace {

// Builds the DER element by hand: tag 18, one length byte and the text. The short length form
// limits the text to 127 characters; 20261226000000Z takes 15, giving 180f.
HxUtil::CTime Time(const std::string& generalized) {
    Bytes der{0x18, static_cast<uint8_t>(generalized.size())};
    der.insert(der.end(), generalized.begin(), generalized.end());
    return HxCrypt::GeneralizedTime(Blob(der));
}

// Returns the first 14 characters, the date and time down to the second. There is no Z at the end,
// so a caller that needs a complete GeneralizedTime appends it.
std::string GT(const HxUtil::CTime& t) {
    const HxUtil::CMemBlob g = t.ToBytes(24);
    return std::string(reinterpret_cast<const char*>(g.Data()), 14);
}

// The identifier without parameters. SHA1AlgorithmID() carries an explicit NULL instead, and the
// comparison test below needs both forms.
HxCrypt::CAlgorithmID SHA1() {
    return HxCrypt::CAlgorithmID(HxCrypt::SHA1Params());
}

// Names a leaf under the shared test CA. Building the identifier anew each time makes the
// comparisons below work by value and not by shared object.
OCSPCertID IdOf(const RevocationPKI& pki, const std::string& name) {
    return OCSPCertID::create(pki.Cert(name), pki.Cert("ca"), SHA1());
}

std::string Upper(std::string s) {
    // The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
    // and plain char may be signed.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The serial numbers in the order openssl prints them.
std::vector<std::string> PrintedSerials(const std::string& text) {
    std::vector<std::string> out;
    // The serial must be followed by a heading that openssl prints after a CertID. A certificate
    // printed in the same text has a serial line too, but other words follow it, so it is not
    // counted.
    const std::regex serial(R"(Serial Number: ([0-9A-F]+)\s+(Cert Status|Certificate ID|Request))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), serial); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

class OcspValue : public CryptoTest {};

TEST_F(OcspValue, IdentifiersCompareByAlgorithmHashesAndSerial) {
    const RevocationPKI& pki = SharedPKI();
    const OCSPCertID a = IdOf(pki, "good"), b = IdOf(pki, "good");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == IdOf(pki, "revoked"));
    EXPECT_EQ(Hex(a.getSerialNumber()), Hex(pki.Cert("good").getSerialNumber()));
    // Compares sizes only: the identifier keeps the issuer certificate it was created from, at its
    // full encoded length.
    EXPECT_EQ(HxCrypt::EncodeToBlob(a.getIssuerCertificate()).Size(), pki.Read("ca.der").size());
    // The same hash bytes under another algorithm identifier are another identifier.
    OCSPCertID other(a);
    // Changes the copy alone. The original keeps its SHA-1 identifier, as the last comparison of
    // this test shows.
    other.impl().algorithm = HxCrypt::CAlgorithmID(HxCrypt::MD5Params());
    EXPECT_FALSE(a == other);
    OCSPCertID withNull(a); // SHA-1 with explicit NULL parameters equals SHA-1 without
    withNull.impl().algorithm = HxCrypt::SHA1AlgorithmID();
    EXPECT_TRUE(a == withNull);
}

TEST_F(OcspValue, RequestsReadBackInOpenssl) {
    const RevocationPKI& pki = SharedPKI();
    OCSPRequest request;
    request.addRequest(IdOf(pki, "good"));
    request.addRequest(IdOf(pki, "revoked"));
    // A nonce of 16 bytes. Its encoding is an octet string, so the extension value is 0410
    // followed by those bytes.
    const HxCrypt::OCSPNonce nonce(16);
    request.getExtensions().add(HxCrypt::COID(HxCrypt::OIDRow::kIdPkixOcspNonce), false, nonce);
    request.getExtensions().add(HxCrypt::COID(HxCrypt::OIDRow::kIdPkixOcspResponse), false,
                                HxCrypt::OCSPAcceptableResponse());
    // Goes into the extensions of one single request, not those of the whole request as the two
    // above do. The locator is built from the certificate it is to help look up.
    request.frontRequest().getExtensions().add(
        HxCrypt::COID(HxCrypt::OIDRow::kIdPkixOcspServiceLocator), false,
        HxCrypt::OCSPServiceLocator(pki.Cert("revoked")));
    const HxUtil::CMemBlob der = HxCrypt::EncodeToBlob(request);
    WriteFile(pki.File("req-two.der"), ToBytes(der));
    const std::string text =
        Shell("openssl ocsp -reqin " + Quote(pki.Path("req-two.der")) + " -req_text");
    // Written newest first.
    EXPECT_EQ(PrintedSerials(text), (std::vector<std::string>{
                                        Upper(Hex(pki.Cert("revoked").getSerialNumber())),
                                        Upper(Hex(pki.Cert("good").getSerialNumber()))}));
    EXPECT_NE(text.find("OCSP Nonce"), std::string::npos) << text;
    // Bytes{16} with braces is one byte of value 16 and gives the hex 10; with parentheses it
    // would be sixteen zero bytes. The searched text is therefore 0410 and the nonce.
    EXPECT_NE(text.find("04" + Upper(Hex(Bytes{16})) + Upper(Hex(nonce))), std::string::npos) << text;
    EXPECT_NE(text.find("Acceptable OCSP Responses"), std::string::npos) << text;
    EXPECT_NE(text.find("Basic OCSP Response"), std::string::npos) << text;
    EXPECT_NE(text.find("Service Locator"), std::string::npos) << text;
    // The words must be absent: a request that was not signed has no signature block to print.
    EXPECT_EQ(text.find("Signature Algorithm"), std::string::npos) << "unsigned";
    // SEQUENCE { tbsRequest } only, the tbsRequest starting with [0] { INTEGER 0 }.
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    const HxUtil::CMemBlob tbs = d.readEncoded();
    // Nothing after the tbsRequest means that no empty optionalSignature was written.
    EXPECT_FALSE(d.hasMore());
    // Skips the SEQUENCE header, whose size depends on the length: 2, 3 or 4 bytes, which is 4, 6
    // or 8 hex digits. A tbsRequest of 300 bytes begins 3082 and two length bytes, so 8 digits are
    // skipped. The ten digits that follow are the version.
    EXPECT_EQ(Hex(tbs).substr(tbs.Size() > 127 ? (tbs.Size() > 255 ? 8 : 6) : 4, 10), "a003020100");

    // Read back: the identifiers are the ones made from the certificates, the last read
    // first; a request of one single request writes back its bytes.
    OCSPRequest again;
    // Writing puts the newest request first and reading puts the last one first, so the good
    // certificate, added first, is at the front again. Encoding this object would thus turn the
    // two around, which is why the byte comparison below uses a single request.
    again.decode(der);
    auto it = again.requestsBegin();
    EXPECT_TRUE(it->getCertID() == IdOf(pki, "good"));
    ++it;
    EXPECT_TRUE(it->getCertID() == IdOf(pki, "revoked"));
    OCSPRequest one;
    one.addRequest(IdOf(pki, "good"));
    one.getExtensions().add(HxCrypt::COID(HxCrypt::OIDRow::kIdPkixOcspNonce), false, nonce);
    const HxUtil::CMemBlob oneDer = HxCrypt::EncodeToBlob(one);
    OCSPRequest oneAgain;
    oneAgain.decode(oneDer);
    EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(oneAgain)), ToBytes(oneDer));
}

TEST_F(OcspValue, SignedRequestsCheckWithOpensslAndFollowTheirName) {
    const RevocationPKI& pki = SharedPKI();
    OCSPRequest request;
    request.addRequest(IdOf(pki, "good"));
    // Certificates belong to the signature, so adding one before sign() is an error and not a
    // silent no-op.
    EXPECT_EQ(Catch([&] { request.addSignatureCertificate(pki.Cert("good")); }).code, 0x10000001u);
    const HxCrypt::CPrivateKey key(Blob(pki.KeyDER("good")));
    // Set before the first signature, so that the name change further down has an older value to
    // replace.
    request.setRequestorName(pki.Cert("good").getSubject());
    request.sign(key);
    request.setRequestorName(pki.Cert("ca").getSubject()); // after signing: signed anew below
    request.sign(key);
    // Can follow sign() because the signature covers the tbsRequest, and the certificates lie
    // outside it.
    request.addSignatureCertificate(pki.Cert("good"));
    request.addSignatureCertificate(pki.Cert("ca"));
    // Both certificates are still there: the second call adds to the list and does not replace the
    // first.
    EXPECT_EQ(HxUtil::Distance(request.signatureCertsBegin(), request.signatureCertsEnd()), 2u);
    WriteFile(pki.File("req-signed.der"), ToBytes(HxCrypt::EncodeToBlob(request)));
    const std::string text =
        Shell("openssl ocsp -reqin " + Quote(pki.Path("req-signed.der")) + " -req_text");
    // The name of the CA, set second, must be the one written. The name of the leaf, under which
    // the request was first signed, must be gone.
    EXPECT_NE(text.find("Requestor Name: DirName:O = Revocation Tests, CN = Test Root CA"),
              std::string::npos)
        << text.substr(0, 300);
    // sign() is given only the key here, and the algorithm that results for this RSA key is SHA-1
    // with RSA. The digest named in the verify command below has to agree with it.
    EXPECT_NE(text.find("sha1WithRSAEncryption"), std::string::npos) << text;
    // The signature covers the tbsRequest as written, with the last requestor name.
    const std::string split = R"(
import sys
from asn1crypto import ocsp
r = ocsp.OCSPRequest.load(open(sys.argv[1], "rb").read())
open(sys.argv[2], "wb").write(r["tbs_request"].dump())
open(sys.argv[3], "wb").write(r["optional_signature"]["signature"].native)
)";
    WriteFile(pki.File("split.py"), Bytes(split.begin(), split.end()));
    // The request is taken apart by asn1crypto and not by the code under test, so an error shared
    // by its encoder and decoder cannot hide. The script writes the tbsRequest bytes and the bare
    // signature to two files.
    Shell("/usr/bin/python3 " + Quote(pki.Path("split.py")) + " " + Quote(pki.Path("req-signed.der")) +
          " " + Quote(pki.Path("req.tbs")) + " " + Quote(pki.Path("req.sig")));
    // The dgst command checks with a public key, not with a certificate, so the key is extracted
    // first.
    Shell("openssl x509 -in " + Quote(pki.Path("good.pem")) + " -pubkey -noout > " +
          Quote(pki.Path("good.pub")));
    // Success is read from the printed words, as Shell() returns the output of the command.
    EXPECT_NE(Shell("openssl dgst -sha1 -verify " + Quote(pki.Path("good.pub")) + " -signature " +
                    Quote(pki.Path("req.sig")) + " " + Quote(pki.Path("req.tbs")))
                  .find("Verified OK"),
              std::string::npos);
}

TEST_F(OcspValue, RequestVersionsAndRequestorForms) {
    const RevocationPKI& pki = SharedPKI();
    // Without a nonce the request holds little more than the one CertID, which must equal the
    // identifier computed here from the same two certificates.
    Shell("openssl ocsp -issuer " + Quote(pki.Path("ca.pem")) + " -cert " + Quote(pki.Path("good.pem")) +
          " -no_nonce -reqout " + Quote(pki.Path("req-openssl.der")));
    OCSPRequest fromOpenssl;
    fromOpenssl.decode(Blob(pki.Read("req-openssl.der"))); // no version field
    EXPECT_TRUE(fromOpenssl.requestsBegin()->getCertID() == IdOf(pki, "good"));

    OCSPRequest request;
    request.addRequest(IdOf(pki, "good"));
    Bytes der = ToBytes(HxCrypt::EncodeToBlob(request));
    // The version field as written: explicit [0] around INTEGER 0. The search below finds its
    // first occurrence, at the start of the tbsRequest.
    const Bytes version{0xa0, 0x03, 0x02, 0x01, 0x00};
    auto at = std::search(der.begin(), der.end(), version.begin(), version.end());
    ASSERT_NE(at, der.end());
    // Index 4 is the integer's value byte. Changing 0 to 1 leaves all the lengths as they were, so
    // the version is the one thing the decoder can object to.
    at[4] = 1;
    const Failure f = Catch([&] { OCSPRequest().decode(Blob(der)); });
    // The outer code says that decoding the request failed, the innermost that the version was the
    // cause.
    EXPECT_EQ(f.code, 0x2100002du);
    EXPECT_EQ(f.innermost, 0x22000013u);
}

// The responses of `openssl ocsp -index` for a request for the good, the revoked and the
// unknown leaf.
struct OpensslResponses {
    // Three commands that depend on each other through files: make the request, answer it from the
    // index, print the answer. The files have fixed names in the shared PKI directory, so a second
    // object would overwrite those of the first.
    OpensslResponses() : pki(SharedPKI()) {
        const std::string certs = " -cert " + Quote(pki.Path("good.pem")) + " -cert " +
                                  Quote(pki.Path("revoked.pem")) + " -cert " + Quote(pki.Path("other.pem"));
        Shell("openssl ocsp -issuer " + Quote(pki.Path("ca.pem")) + certs + " -reqout " +
              Quote(pki.Path("req3.der")));
        // With -ndays 2 openssl writes a nextUpdate, which the test expects in each single
        // response. The answer is signed by the separate responder key, not by the CA.
        Shell("openssl ocsp -index " + Quote(pki.Path("ocsp-index.txt")) + " -rsigner " +
              Quote(pki.Path("responder.pem")) + " -rkey " + Quote(pki.Path("responder.key")) +
              " -CA " + Quote(pki.Path("ca.pem")) + " -reqin " + Quote(pki.Path("req3.der")) +
              " -respout " + Quote(pki.Path("resp3.der")) + " -ndays 2 >/dev/null");
        text = Shell("openssl ocsp -respin " + Quote(pki.Path("resp3.der")) + " -resp_text -noverify");
    }
    const RevocationPKI& pki;
    std::string text;
};

TEST_F(OcspValue, OpensslResponsesDecodeAndWriteBackTheirBytes) {
    OpensslResponses o;
    const RevocationPKI& pki = o.pki;
    const Bytes bytes = pki.Read("resp3.der");
    OCSPResponse response(Blob(bytes));
    // Equality of all the bytes, so the signed part is written back exactly as it was signed.
    EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(response)), bytes);
    EXPECT_EQ(response.getStatus(), 0u);
    ASSERT_TRUE(response.hasBasicResponse());
    const HxCrypt::OCSPBasicResponse& basic = *response.getBasicResponse();
    ASSERT_NE(basic.getResponderName(), nullptr);
    EXPECT_TRUE(*basic.getResponderName() == pki.Cert("responder").getSubject());
    // The responder is given by name here; the getter for the other form returns null.
    EXPECT_EQ(basic.getResponderKeyHash(), nullptr);
    EXPECT_TRUE(basic.isResponder(pki.Cert("responder")));
    EXPECT_FALSE(basic.isResponder(pki.Cert("ca")));
    EXPECT_EQ(HxUtil::Distance(basic.certsBegin(), basic.certsEnd()), 1u);
    EXPECT_TRUE(HxCrypt::encodingEquals(*basic.certsBegin(), Blob(pki.Read("responder.der"))));

    // Status by serial, last received first; then the order openssl printed, reversed.
    std::map<std::string, std::pair<uint32_t, int32_t>> statuses;
    std::vector<std::string> order;
    for (auto it = basic.responsesBegin(); !(it == basic.responsesEnd()); ++it) {
        const std::string serial = Upper(Hex(it->getCertID().getSerialNumber()));
        // The iteration runs from the last received response to the first. Inserting at the front
        // turns this around, which gives the order in the file and so the order openssl prints.
        order.insert(order.begin(), serial);
        const int32_t* reason = it->getRevocationReason();
        // The reason comes as a pointer that is null when there is none. The map stores -1 for
        // that, a value apart from reason 0.
        statuses[serial] = {it->getCertStatus(), reason ? *reason : -1};
        HxUtil::CTime next;
        EXPECT_TRUE(it->getNextUpdate(next));
        if (it->getCertStatus() == 1) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(o.text, m, std::regex(R"(Revocation Time: (.*GMT))")));
        }
    }
    // Equal vectors prove the number of responses as well as their order.
    EXPECT_EQ(order, PrintedSerials(o.text));
    const auto serial = [&](const char* n) { return Upper(Hex(pki.Cert(n).getSerialNumber())); };
    EXPECT_EQ(statuses[serial("good")], std::make_pair(0u, -1));
    EXPECT_EQ(statuses[serial("revoked")], std::make_pair(1u, 1));
    EXPECT_EQ(statuses[serial("other")], std::make_pair(2u, -1));
    EXPECT_NE(HxCrypt::getOCSPNonce(basic.getExtensions()), nullptr);
    // The response was made moments ago, so the current time lies well inside one hour of
    // freshness with 300 seconds of tolerance.
    EXPECT_TRUE(basic.verify(Blob(pki.Read("responder.der")), HxUtil::CTime(), 3600, 300));
    // The call without arguments names no responder certificate, and the answer is false although
    // the response itself is good.
    EXPECT_FALSE(basic.verify());

    // A long-form length where a short one would do stays as received.
    Bytes ber = bytes;
    // Confirms the form that the next lines edit: 82 and two length bytes.
    ASSERT_EQ(ber[1], 0x82);
    ber.insert(ber.begin() + 2, 0x00);
    // Now three length bytes, the first of them zero: 30 82 05 3a would become 30 83 00 05 3a. The
    // length keeps its value, so this is still readable BER, though not DER.
    ber[1] = 0x83;
    OCSPResponse lax(Blob(ber));
    EXPECT_EQ(ToBytes(HxCrypt::EncodeToBlob(lax)), ber);
    // The signature still holds, since the extra byte is in the outermost header and the signed
    // ResponseData is unchanged.
    EXPECT_TRUE(lax.getBasicResponse()->verify(Blob(pki.Read("responder.der")), HxUtil::CTime(), 3600, 300));
}

TEST_F(OcspValue, ResponseStatusAndTypeRules) {
    // Zero in code and innermost marks input that must decode. For those rows, basic says whether
    // a basic response must be present; the rows that fail never reach that check.
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t code, innermost;
        bool basic;
    } cases[] = {
        {"malformedRequest without bytes", {0x30, 0x03, 0x0a, 0x01, 0x01}, 0, 0, false},
        {"tryLater", {0x30, 0x03, 0x0a, 0x01, 0x03}, 0, 0, false},
        {"status 4", {0x30, 0x03, 0x0a, 0x01, 0x04}, 0x2100002f, 0x22000027, false},
        {"status 7", {0x30, 0x03, 0x0a, 0x01, 0x07}, 0x2100002f, 0x22000027, false},
        {"another response type",
         {0x30, 0x12, 0x0a, 0x01, 0x00, 0xa0, 0x0d, 0x30, 0x0b, 0x06, 0x07, 0x2b, 0x06, 0x01,
          0x05, 0x05, 0x07, 0x30, 0x04, 0x00},
         0x2100002f, 0x22000026, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays null when the constructor throws, which lets the check further down skip the
        // refused rows.
        std::unique_ptr<OCSPResponse> r;
        const Failure f = Catch([&] { r = std::make_unique<OCSPResponse>(Blob(c.bytes)); });
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.innermost, c.innermost);
        if (r) {
            EXPECT_EQ(r->hasBasicResponse(), c.basic);
        }
    }
    // A failed decode leaves the value as it was.
    OCSPResponse r(Blob(Bytes{0x30, 0x03, 0x0a, 0x01, 0x01}));
    // Status 4 is refused as in the table above. The object must then still report status 1 from
    // its construction and not a half-read value.
    EXPECT_NE(Catch([&] { r.decode(Blob(Bytes{0x30, 0x03, 0x0a, 0x01, 0x04})); }).code, 0u);
    EXPECT_EQ(r.getStatus(), 1u);
}

// The time window and the request match, over responses forged for the good (A) and the
// revoked (B) leaf; S = 300 s.
TEST_F(OcspValue, TimeWindowAndRequestMatchAsOneTable) {
    const RevocationPKI& pki = SharedPKI();
    // A window of two days. These dates are fixed, and the rows that use them pass their own time
    // T, so the result does not depend on the day the test runs.
    const std::string thisUpdate = "20261226000000Z", nextUpdate = "20261228000000Z";
    // Without nextUpdate the window ends at the current time: thisUpdate a day before it.
    const std::string yesterday = GT(HxCrypt::AddSeconds(HxUtil::CTime(), -86400)) + "Z";
    // Writes the JSON for one single response. Leaving out next_update also changes this_update to
    // yesterday, because such a response is judged against the real clock.
    const auto single = [&](const char* cert, bool withNext) {
        return std::string(R"({"cert": ")") + pki.Path(std::string(cert) + ".pem") + R"(", "issuer": ")" +
               pki.Path("ca.pem") + R"(", "this_update": ")" + (withNext ? thisUpdate : yesterday) + "\"" +
               (withNext ? R"(, "next_update": ")" + nextUpdate + "\"" : "") + "}";
    };
    // Signs a response with the responder key. The argument extra is pasted in before the closing
    // brace, so it must be empty or start with a comma.
    const auto forge = [&](const std::string& name, const std::string& responses,
                           const std::string& extra) {
        return pki.Forge("ocsp",
                         R"({"signer": ")" + pki.Path("responder.pem") + R"(", "key": ")" +
                             pki.Path("responder.key") + R"(", "produced_at": ")" + thisUpdate +
                             R"(", "responses": [)" + responses + "]" + extra + "}",
                         name);
    };
    const Bytes plain = forge("t-plain.der", single("good", true), "");
    const Bytes noNext = forge("t-nonext.der", single("good", false), "");
    const std::string nonceHex = "00112233445566778899aabbccddeeff";
    const Bytes withNonce = forge("t-nonce.der", single("good", true), R"(, "nonce_hex": ")" + nonceHex + "\"");
    const Bytes criticalNonce = forge("t-cnonce.der", single("good", true),
                                      R"(, "nonce_hex": ")" + nonceHex + R"(", "nonce_critical": true)");
    // Adds one critical extension whose value is a plain NULL (0500). The OID decides the outcome:
    // a critical extension with an OID known for OCSP is accepted and another one makes the
    // response invalid.
    const auto critical = [&](const char* name, const char* oid) {
        return forge(name, single("good", true),
                     std::string(R"(, "extensions": [{"oid": ")") + oid + R"(", "critical": true, "value_hex": "0500"}])");
    };
    const Bytes criticalOther = critical("t-cother.der", "1.2.3.4");
    const Bytes criticalAcceptable = critical("t-cacc.der", "1.3.6.1.5.5.7.48.1.4");
    const Bytes criticalLocator = critical("t-cloc.der", "1.3.6.1.5.5.7.48.1.7");
    // The same two answers in both orders, for the rows in which the order alone decides.
    const Bytes ab = forge("t-ab.der", single("good", true) + "," + single("revoked", true), "");
    const Bytes ba = forge("t-ba.der", single("revoked", true) + "," + single("good", true), "");
    // A changed ResponseData no longer matches the signature; a changed signature cannot even
    // be opened with the key.
    Bytes changedData = plain, changedSignature = plain;
    const std::string digits = thisUpdate.substr(0, 14);
    // Both producedAt and thisUpdate hold these digits. The first hit is producedAt, which comes
    // before the responses in ResponseData, so thisUpdate and with it the time window stay as they
    // were.
    auto at = std::search(changedData.begin(), changedData.end(), digits.begin(), digits.end());
    ASSERT_NE(at, changedData.end());
    // The last digit of the seconds goes from 0 to 1. The time is still well formed and of the
    // same length, so the response decodes and only the signature check can refuse it.
    at[13] = '1';
    changedSignature[changedSignature.size() - 10] ^= 1;

    const HxUtil::CTime t0 = Time(thisUpdate), t1 = Time(nextUpdate);
    // S is the clock tolerance and F a freshness of one hour. Long, ten days, exceeds the two-day
    // window, so in rows that use it the age limit never decides.
    const int64_t S = 300, F = 3600, Long = 10 * 86400;
    const Bytes responder = pki.Read("responder.der"), ca = pki.Read("ca.der");

    OCSPRequest a, ab_, nonced, otherNonce;
    a.addRequest(IdOf(pki, "good"));
    ab_.addRequest(IdOf(pki, "good"));
    // This request is written B, A, yet a response file with the answers A, B must match it.
    // Responses are listed last received first, so that file also starts with B when walked.
    ab_.addRequest(IdOf(pki, "revoked")); // requests A then B, written B, A
    nonced.addRequest(IdOf(pki, "good"));
    // This nonce is built from its encoding, 0410 and the 16 bytes, so it equals the one forged
    // into t-nonce.der. The one in otherNonce below is generated and differs.
    nonced.getExtensions().add(HxCrypt::COID(HxCrypt::OIDRow::kIdPkixOcspNonce), false,
                               HxCrypt::OCSPNonce(Blob(FromHex("0410" + nonceHex))));
    otherNonce.addRequest(IdOf(pki, "good"));
    otherNonce.getExtensions().add(HxCrypt::COID(HxCrypt::OIDRow::kIdPkixOcspNonce), false,
                                   HxCrypt::OCSPNonce(16));

    // T is valid when thisUpdate <= T + S, T + S <= nextUpdate + 2S and T + S <= thisUpdate +
    // freshness, with equality allowed. For S = 300 and a thisUpdate of 26 December 00:00:00, the
    // earliest T is 23:55:00 the day before. The latest T is 28 December 00:05:00 by nextUpdate,
    // or 26 December 00:55:00 by a freshness of 3600. The rows come in pairs, one on the limit and
    // one a second past it.
    struct Case {
        const char* name;
        const Bytes* response;
        const OCSPRequest* request; // null: verify only
        const Bytes* cert;
        HxUtil::CTime time;
        // Seconds a response may count as fresh after thisUpdate. The rows without nextUpdate pass
        // 100000000, over three years, so that the limit taken from the current time decides.
        int64_t freshness;
        bool expected;
    } cases[] = {
        {"thisUpdate at T + S", &plain, nullptr, &responder, HxCrypt::AddSeconds(t0, -S), Long, true},
        {"thisUpdate a second after T + S", &plain, nullptr, &responder, HxCrypt::AddSeconds(t0, -S - 1), Long, false},
        {"nextUpdate + 2S at T + S", &plain, nullptr, &responder, HxCrypt::AddSeconds(t1, S), Long, true},
        {"nextUpdate + 2S a second before T + S", &plain, nullptr, &responder, HxCrypt::AddSeconds(t1, S + 1), Long, false},
        {"thisUpdate + F at T + S", &plain, nullptr, &responder, HxCrypt::AddSeconds(t0, F - S), F, true},
        {"thisUpdate + F a second before T + S", &plain, nullptr, &responder, HxCrypt::AddSeconds(t0, F - S + 1), F, false},
        {"no nextUpdate: now + 2S bounds T", &noNext, nullptr, &responder, HxUtil::CTime(), 100000000, true},
        {"no nextUpdate, T past now + 2S", &noNext, nullptr, &responder, HxCrypt::AddSeconds(HxUtil::CTime(), 3 * S), 100000000, false},
        {"critical nonce", &criticalNonce, nullptr, &responder, t0, Long, true},
        {"critical acceptable responses", &criticalAcceptable, nullptr, &responder, t0, Long, true},
        {"critical service locator", &criticalLocator, nullptr, &responder, t0, Long, true},
        {"critical other extension", &criticalOther, nullptr, &responder, t0, Long, false},
        {"ResponseData changed", &changedData, nullptr, &responder, t0, Long, false},
        {"one request, its response", &plain, &a, &responder, t0, Long, true},
        {"request A, response for A and B", &ab, &a, &responder, t0, Long, false},
        {"requests A then B, answers A, B", &ab, &ab_, &responder, t0, Long, true},
        {"requests A then B, answers B, A", &ba, &ab_, &responder, t0, Long, false},
        {"no nonce asked, none given", &plain, &a, &responder, t0, Long, true},
        {"no nonce asked, one given", &withNonce, &a, &responder, t0, Long, true},
        {"nonce asked and echoed", &withNonce, &nonced, &responder, t0, Long, true},
        {"nonce asked, none given", &plain, &nonced, &responder, t0, Long, false},
        {"nonce asked, another given", &withNonce, &otherNonce, &responder, t0, Long, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OCSPResponse r(Blob(*c.response));
        const HxCrypt::OCSPBasicResponse& b = *r.getBasicResponse();
        // matchesRequest() makes the same check of certificate and time and also compares the
        // CertIDs and the nonce. A nonce in the response that was not asked for does no harm; one
        // that was asked for must come back unchanged.
        const bool got = c.request ? b.matchesRequest(*c.request, Blob(*c.cert), c.time, c.freshness, S)
                                   : b.verify(Blob(*c.cert), c.time, c.freshness, S);
        EXPECT_EQ(got, c.expected);
    }
    // A responder certificate that does not decode is a failure, not an answer.
    const OCSPResponse r(Blob(plain));
    // An empty SEQUENCE is well-formed DER but no certificate, so the call throws. Compare the
    // next check, where an empty blob means no certificate at all and gives false.
    EXPECT_EQ(Catch([&] { r.getBasicResponse()->verify(Blob(Bytes{0x30, 0x00}), t0, Long, S); }).code,
              0x21000030u);
    EXPECT_FALSE(r.getBasicResponse()->verify(HxUtil::CMemBlob(), t0, Long, S));
    // A signature under another certificate's key, or a changed one, is an answer: not valid.
    EXPECT_FALSE(r.getBasicResponse()->verify(Blob(ca), t0, Long, S));
    const OCSPResponse forged(Blob(changedSignature));
    EXPECT_FALSE(forged.getBasicResponse()->verify(Blob(responder), t0, Long, S));
}

TEST_F(OcspValue, ResponderByKeyMatchesOnlyItsKey) {
    const RevocationPKI& pki = SharedPKI();
    // With by_key the responder is identified by the hash of its key and no name is written. This
    // response also has no nextUpdate, which does not matter here as the time is not checked.
    const Bytes der = pki.Forge(
        "ocsp",
        R"({"signer": ")" + pki.Path("responder.pem") + R"(", "key": ")" + pki.Path("responder.key") +
            R"(", "produced_at": "20261226000000Z", "by_key": true, "responses": [{"cert": ")" +
            pki.Path("good.pem") + R"(", "issuer": ")" + pki.Path("ca.pem") +
            R"(", "this_update": "20261226000000Z"}]})",
        "bykey.der");
    const OCSPResponse r(Blob(der));
    const HxCrypt::OCSPBasicResponse& b = *r.getBasicResponse();
    // The opposite of the response by name: now the hash is set and the name is null.
    ASSERT_NE(b.getResponderKeyHash(), nullptr);
    EXPECT_EQ(b.getResponderName(), nullptr);
    // With no name to compare, isResponder() has to decide by the key of the certificate offered.
    // The CA has another key and must be refused.
    EXPECT_TRUE(b.isResponder(pki.Cert("responder")));
    EXPECT_FALSE(b.isResponder(pki.Cert("ca")));
    // A copy holds the same answers.
    const OCSPResponse copy(r);
    EXPECT_TRUE(copy.getBasicResponse()->isResponder(pki.Cert("responder")));
    EXPECT_EQ(HxUtil::Distance(copy.getBasicResponse()->responsesBegin(),
                               copy.getBasicResponse()->responsesEnd()),
              1u);
}

TEST_F(OcspValue, ExtensionValuesRoundTrip) {
    const RevocationPKI& pki = SharedPKI();
    // A certificate without authorityInfoAccess still writes an empty locator.
    const HxCrypt::OCSPServiceLocator plain(pki.Cert("ca"));
    EXPECT_EQ(plain.getLocator().size(), 0u);
    const HxUtil::CMemBlob der = HxCrypt::EncodeToBlob(plain);
    // The last two bytes are an empty SEQUENCE, so the locator field is present with no entries
    // and not left out.
    EXPECT_EQ(Hex(der).substr(Hex(der).size() - 4), "3000");
    const HxCrypt::OCSPServiceLocator withAia(pki.Cert("good"));
    // Built from the encoding alone, so the single entry and the issuer name checked next must
    // have passed through the bytes and not come from the certificate.
    const HxCrypt::OCSPServiceLocator again(HxCrypt::EncodeToBlob(withAia));
    EXPECT_EQ(again.getLocator().size(), 1u);
    EXPECT_TRUE(again.getIssuer() == pki.Cert("ca").getSubject());

    const HxCrypt::OCSPAcceptableResponse acceptable;
    // The default value lists one response type, the basic response: a SEQUENCE of 11 bytes
    // holding an OID of nine.
    EXPECT_EQ(Hex(HxCrypt::EncodeToBlob(acceptable)), "300b06092b0601050507300101");
    const HxCrypt::CCertHash hash(pki.Cert("good"), SHA1());
    // The hash value is read back without the certificate, and equality covers what was encoded.
    const HxCrypt::CCertHash read(HxCrypt::EncodeToBlob(hash));
    EXPECT_TRUE(read == hash);
    // The algorithm is the same but the certificate differs, so the digest alone makes the two
    // unequal.
    EXPECT_FALSE(HxCrypt::CCertHash(pki.Cert("ca"), SHA1()) == hash);
    // The digest is taken over the complete DER certificate, the same bytes that openssl hashes
    // from the file.
    EXPECT_EQ(Hex(hash.getHash()), LastHexWord(Shell("openssl dgst -sha1 " + Quote(pki.Path("good.der")))));
}

} // namespace
