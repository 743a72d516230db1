// Time-stamp values: requests built here read in `openssl ts -query -text`; the edges of the
// structures (nonce forms, imprint parameters, status and failInfo, accuracy, versions) as one
// table; tokens of `openssl ts -reply` and tokens with chosen faults (tst_token.py: a TSTInfo
// of python3-asn1crypto signed by `openssl cms -sign`) judged by the token checks and by the
// match against their request.
#include "CryptoTestSupport.h"

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/TSP/TSP.h>

#include <TsaTestSupport.h>

#include <functional>
#include <memory>

using namespace cryptotest;
using HxCrypt::COID;
namespace Row = HxCrypt::OIDRow;

namespace {

// The static is built on the first call and then shared by the tests in this process. A mode or
// signer set by one test therefore stays in force for the next, so a test that needs a particular
// one has to set it first.
tarv::testing::TsaPKI& Tsa() {
    static tarv::testing::TsaPKI tsa;
    return tsa;
}

// The digest comes from the openssl command, not from HxCrypt, so the expected values do not
// depend on the library under test.
Bytes Sha256(const std::string& text) {
    TempDir dir;
    WriteFile(dir.File("d"), Bytes(text.begin(), text.end()));
    return FromHex(LastHexWord(Shell("openssl dgst -sha256 " + Quote(dir.File("d").string()))));
}

// A SHA-256 request over "hello" with certReq set.
HxCrypt::CTSPRequest HelloRequest() {
    // No nonce is passed in. The constructor supplies one, so two calls give different requests; a
    // test that needs the same bytes twice has to keep the request or its DER.
    return HxCrypt::CTSPRequest(COID(Row::kSha256), Blob(Sha256("hello")), true);
}

Bytes Der(const HxCrypt::ICodec& value) {
    return ToBytes(HxCrypt::EncodeToBlob(value));
}

// Removes spaces only. They let the tables group DER by element, while FromHex and the comparisons
// get the plain digits.
std::string Strip(const std::string& hex) {
    std::string out;
    for (char c : hex)
        if (c != ' ') out += c;
    return out;
}

// A token check's outcome: 1 true, 0 false, -1 a failure under 0x21000029 whose innermost
// cause is innermost.
void ExpectCheck(const std::function<bool()>& check, int expected, uint32_t innermost) {
    bool result = false;
    // If check throws, result keeps its false. A plain false and a failure are told apart by
    // f.code, which is 0 when nothing was thrown.
    const Failure f = Catch([&] { result = check(); });
    if (expected < 0) {
        EXPECT_EQ(f.code, TSP::kTokenCheckError);
        EXPECT_EQ(f.innermost, innermost);
    } else {
        EXPECT_EQ(f.code, 0u) << std::hex << f.innermost;
        // Together with the zero code above, expected 0 means the check ran to its end and
        // answered false.
        EXPECT_EQ(result, expected == 1);
    }
}

class TspValues : public CryptoTest {};

} // namespace

TEST_F(TspValues, RequestsBuiltHereReadInOpenssl) {
    HxCrypt::CTSPRequest request = HelloRequest();
    EXPECT_EQ(request.getNonce().Size(), 8u);
    EXPECT_TRUE(request.getReqPolicy().empty());
    TempDir dir;
    WriteFile(dir.File("q.tsq"), Der(request));
    const std::string text =
        Shell("openssl ts -query -in " + Quote(dir.File("q.tsq").string()) + " -text 2>&1");
    EXPECT_NE(text.find("Hash Algorithm: sha256"), std::string::npos) << text;
    EXPECT_NE(text.find("Certificate required: yes"), std::string::npos) << text;
    EXPECT_NE(text.find("Policy OID: unspecified"), std::string::npos) << text;
    EXPECT_NE(text.find("Extensions:\n"), std::string::npos) << text;
    // The first four octets of SHA-256("hello"), in the spaced form of openssl's dump of the
    // imprint.
    EXPECT_NE(text.find("2c f2 4d ba"), std::string::npos) << text;
    // openssl prints the nonce's INTEGER value in hexadecimal octets, a negative one (eight random
    // octets from 0x80 up) as "-" and its magnitude.
    Bytes value = ToBytes(HxCrypt::shortestInteger(request.getNonce()));
    std::string sign;
    // Negates a two's complement number: invert the octets, then add 1 from the last octet,
    // carrying on only while an octet wraps to zero. For example 80 00 (-32768) becomes 7f ff,
    // then 80 00 (32768); 80 01 becomes 7f fe, then 7f ff.
    if (value[0] & 0x80) {
        sign = "-";
        for (uint8_t& b : value)
            b = static_cast<uint8_t>(~b);
        for (size_t i = value.size(); i-- > 0;)
            if (++value[i] != 0) break;
    }
    std::string nonce = Hex(value);
    // Hex gives lower-case digits and openssl prints upper-case ones. The cast matters because
    // toupper is undefined for a negative char.
    for (char& c : nonce)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // whole octets, leading zero octets dropped
    while (nonce.size() > 2 && nonce.compare(0, 2, "00") == 0)
        nonce.erase(0, 2);
    // The "0x" in front and the line end behind make the whole number match, not just a part of a
    // longer one.
    EXPECT_NE(text.find("Nonce: 0x" + sign + nonce + "\n"), std::string::npos) << text << nonce;

    // Read back, and copied, the same request.
    const HxCrypt::CTSPRequest back(Blob(Der(request)));
    // Comparing the encodings covers every encoded field at once, the random nonce included.
    EXPECT_EQ(Hex(Der(back)), Hex(Der(request)));
    const HxCrypt::CTSPRequest copy(back);
    EXPECT_EQ(Hex(copy.getMessageImprint().hashedMessage), Hex(Sha256("hello")));
    EXPECT_TRUE(copy.getMessageImprint().hashAlgorithm.is(Row::kSha256));
    EXPECT_TRUE(copy.getCertReq());
}

TEST_F(TspValues, StructureEdgesAsOneTable) {
    // Requests: the nonce's INTEGER form and the flags written.
    struct NonceCase {
        // The octets as a caller sets them; the DER holds the shortest INTEGER with the same
        // value. 00 12 loses its 00, and ff 80 loses its ff because 80 already carries the sign.
        // 80 00 keeps all its octets and reads as negative. An empty nonce writes no INTEGER.
        Bytes nonce;
        // False is the default value in the ASN.1, so DER leaves the BOOLEAN out; true adds
        // 0101ff.
        bool certReq;
        std::string tail; // after the imprint
    } nonces[] = {
        {{0x00, 0x12, 1, 2, 3, 4, 5, 6}, true, "0207 12010203040506 0101ff"},
        {{0x80, 0, 0, 0, 0, 0, 0, 1}, true, "0208 8000000000000001 0101ff"},
        {{0xff, 0x80, 0, 0, 0, 0, 0, 1}, false, "0207 80000000000001"},
        {{}, false, ""},
    };
    for (const NonceCase& c : nonces) {
        SCOPED_TRACE(Hex(c.nonce));
        HxCrypt::CTSPRequest r(COID(Row::kSha1), Blob(Bytes(20, 0xab)), c.certReq);
        // Replaces the nonce the constructor chose, so that the expected bytes are fixed.
        r.impl().nonce = Blob(c.nonce);
        const std::string body =
            "020101 3021300906052b0e03021a05000414" + Hex(Bytes(20, 0xab)) + c.tail;
        const std::string b = Strip(body);
        // Two hex digits make one octet. In the first row 3 octets of version, 35 of imprint and
        // 12 of tail give 50, so the header is 30 32. This one-octet length holds only below 128.
        EXPECT_EQ(Hex(Der(r)), "30" + Hex(Bytes{static_cast<uint8_t>(b.size() / 2)}) + b);
    }

    struct Case {
        const char* name;
        const char* kind; // "request", "response", "token"
        // A "token" row holds a JSON spec for Tsa().Token; the other kinds hold the DER in hex.
        std::string hexOrSpec;
        // The outer code names the structure being read and innermost the cause. Both are 0 where
        // decoding must succeed.
        uint32_t code, innermost;
    };
    const std::string imprint = "3021 3009 06052b0e03021a 0500 0414" + Hex(Bytes(20, 0xab));
    // The out-of-range statuses are picked to show up narrowing: 256 would become 0 in eight bits,
    // and 2^32+1 would become 1 in 32 bits, both of them valid statuses. In the failInfo row 03 03
    // 01 2002 is a BIT STRING with one unused bit; 20 sets bit 2 and 02 sets bit 14.
    const Case cases[] = {
        {"imprint without parameters", "request",
         "3024 020101 301f 3007 06052b0e03021a 0414" + Hex(Bytes(20, 0xab)), 0, 0},
        {"request version 2", "request", "3026 020102" + imprint, TSP::kDecodeRequestError,
         0x22000013u},
        {"status 1", "response", "3005 3003 020101", 0, 0},
        {"status 2, failInfo bits 2 and 14", "response", "300a 3008 020102 0303 01 2002", 0, 0},
        {"status 6", "response", "3005 3003 020106", TSP::kDecodeResponseError, 0x2200001du},
        {"status 256", "response", "3006 3004 02020100", TSP::kDecodeResponseError, 0x2200001du},
        {"status 2^32+1", "response", "3009 3007 02050100000001", TSP::kDecodeResponseError,
         0x2200001du},
        {"status -1", "response", "3005 3003 0201ff", TSP::kDecodeResponseError, 0x2200001du},
        {"accuracy seconds and micros", "token", R"({"accuracy": {"seconds": 1, "micros": 500}})",
         0, 0},
        {"no accuracy", "token", R"({"accuracy": null})", 0, 0},
        {"TSTInfo version 2", "token", R"({"version": 2})", TSP::kDecodeTokenError, 0x22000013u},
        {"foreign content type", "token", R"({"econtent": "1.2.3.4"})", TSP::kDecodeTokenError,
         TSP::kNotTSTInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kind = c.kind;
        std::unique_ptr<HxCrypt::CTSPResponse> response;
        std::unique_ptr<HxCrypt::CTimeStampToken> token;
        // The response and token pointers live outside the lambda and stay null if the constructor
        // throws, so the checks further down run only for rows that decoded.
        const Failure f = Catch([&] {
            if (kind == "request") {
                HxCrypt::CTSPRequest r(Blob(FromHex(Strip(c.hexOrSpec))));
                // The request rows carry neither nonce nor certReq, so this checks the defaults.
                // In the version 2 row the constructor throws before these lines are reached.
                EXPECT_TRUE(r.getNonce().Size() == 0);
                EXPECT_FALSE(r.getCertReq());
            } else if (kind == "response") {
                response =
                    std::make_unique<HxCrypt::CTSPResponse>(Blob(FromHex(Strip(c.hexOrSpec))));
            } else {
                token = std::make_unique<HxCrypt::CTimeStampToken>(
                    Blob(Tsa().Token(c.hexOrSpec, "edge.der")));
            }
        });
        EXPECT_EQ(f.code, c.code);
        EXPECT_EQ(f.innermost, c.innermost);
        if (response) {
            EXPECT_FALSE(response->hasTimeStampToken());
            // The row's name decides what is expected here, so renaming a row can change its
            // checks.
            const bool failInfo = std::string(c.name).find("failInfo") != std::string::npos;
            EXPECT_EQ(response->getFailureCode().has_value(), failInfo);
            if (failInfo) {
                EXPECT_EQ(*response->getFailureCode(), 1u); // bad request, the earlier row
            }
        }
        if (token) {
            const HxCrypt::CTSTInfoImpl& info = token->impl();
            // This too goes by the name, compared in full. The other token row that decodes must
            // report no accuracy at all.
            const bool accuracy = std::string(c.name) == "accuracy seconds and micros";
            EXPECT_EQ(info.hasAccuracy, accuracy);
            if (accuracy) {
                EXPECT_EQ(info.accuracySeconds, 1u);
                // The spec leaves the milliseconds out, and an absent part reads as 0.
                EXPECT_EQ(info.accuracyMillis, 0u);
                EXPECT_EQ(info.accuracyMicros, 500u);
            }
        }
    }
}

TEST_F(TspValues, OpensslTokensAnswerTheirRequest) {
    HxCrypt::CTSPRequest request = HelloRequest();
    // Encoded once and used for each reply below, so they all answer the same nonce.
    const Bytes query = Der(request);
    // The responder is shared, so mode and signer are put back to their defaults before the first
    // reply.
    Tsa().SetMode("");
    Tsa().SetSigner("");
    const HxCrypt::CTSPResponse response(Blob(Tsa().Reply(query)));
    EXPECT_EQ(response.getStatus(), 0u);
    HxCrypt::CTimeStampToken token = response.getTimeStampToken();
    // openssl judges the token first, so a failure further down points to the reading or the
    // checks here and not to the reply.
    EXPECT_NE(Tsa().OpensslVerify(ToBytes(token.getEncoded()), query).find("Verification: OK"),
              std::string::npos);
    EXPECT_TRUE(token.verify());
    EXPECT_EQ(Hex(token.getSignerCert()), Hex(Tsa().Read("tsa.der")));
    // An empty certificate means that the one carried in the token is used. The token has it
    // because the request set certReq.
    EXPECT_TRUE(token.matchesRequest(HxUtil::CMemBlob(), request));
    EXPECT_EQ(token.getPolicy().toDotted(), "1.2.3.4.1");
    EXPECT_TRUE(token.getMessageImprint().hashAlgorithm.is(Row::kSha256));
    // A copy of the token and the token read from its own DER are the same.
    const HxCrypt::CTimeStampToken again(token.getEncoded());
    EXPECT_EQ(Hex(Der(again)), Hex(token.getEncoded()));

    // One byte of the signature value flipped: the signature does not hold.
    Bytes broken = ToBytes(token.getEncoded());
    // The signature value ends the token, so flipping its last byte leaves the tags and lengths
    // intact. The token still decodes, and verify() answers false instead of throwing.
    broken.back() ^= 0x01;
    HxCrypt::CTimeStampToken flipped(Blob(broken));
    EXPECT_FALSE(flipped.verify());
    EXPECT_EQ(Tsa().OpensslVerify(broken, query).find("Verification: OK"), std::string::npos);

    // The nonce the responder changed, and a rejection.
    Tsa().SetMode("nonce");
    HxCrypt::CTimeStampToken changed =
        HxCrypt::CTSPResponse(Blob(Tsa().Reply(query))).getTimeStampToken();
    // A wrong nonce is a failure with its own cause, not a false result, so the return value is
    // not looked at.
    Failure f = Catch([&] { changed.matchesRequest(HxUtil::CMemBlob(), request); });
    EXPECT_EQ(f.code, TSP::kTokenCheckError);
    EXPECT_EQ(f.innermost, TSP::kNonceMismatch);
    Tsa().SetMode("reject");
    const HxCrypt::CTSPResponse rejected(Blob(Tsa().Reply(query)));
    EXPECT_EQ(rejected.getStatus(), 2u);
    // The failure code is not the bit number: failInfo bit 2 gives 1, as in the table of structure
    // edges.
    EXPECT_EQ(rejected.getFailureCode(), std::optional<uint32_t>(1u));
    EXPECT_FALSE(rejected.hasTimeStampToken());
    // Later tests share this responder and would otherwise get rejections.
    Tsa().SetMode("");
}

TEST_F(TspValues, TokenChecksAsOneTable) {
    struct Case {
        const char* name;
        std::string spec;
        const char* givenCert; // checked with this certificate (empty: the one carried)
        // False is kept for a signature that does not hold under the key used. A certificate unfit
        // for time-stamping, a wrong tsa name, an unknown critical extension or a wrong number of
        // signers makes the check fail with a cause.
        int verified;          // 1 true, 0 false, -1 fails
        uint32_t innermost;
    };
    // The last three rows belong together: without a carried certificate the check fails, a given
    // one takes its place, and a given one with another key overrides the carried one and yields
    // false.
    const Case cases[] = {
        {"good", R"({})", "", 1, 0},
        {"tsa as the subject", R"({"tsa": {"dir": "tsa"}})", "", 1, 0},
        {"tsa as another subject", R"({"tsa": {"dir": "tsa-two"}})", "", -1, TSP::kNameMismatch},
        {"tsa as an alternative name", R"({"tsa": {"uri": "http://tsa.example/"}})", "", 1, 0},
        {"tsa as another URI", R"({"tsa": {"uri": "http://other.example/"}})", "", -1,
         TSP::kNameMismatch},
        {"two signers", R"({"signers": ["tsa", "tsa-expired"]})", "", -1, TSP::kBadSignerCount},
        {"usage not critical", R"({"signers": ["tsa-noncrit"]})", "", -1, TSP::kNotForTimeStamping},
        {"two purposes", R"({"signers": ["tsa-two"]})", "", -1, TSP::kNotForTimeStamping},
        {"no usage", R"({"signers": ["tsa-ca"]})", "", -1, TSP::kNotForTimeStamping},
        {"unknown critical extension", R"({"extensions": [{"oid": "1.2.3.99", "critical": true}]})",
         "", -1, TSP::kCriticalExtension},
        {"unknown extension, not critical", R"({"extensions": [{"oid": "1.2.3.99"}]})", "", 1, 0},
        {"critical nonce extension",
         R"({"extensions": [{"oid": "1.3.6.1.5.5.7.48.1.2", "critical": true, "value_hex": "0401aa"}]})",
         "", 1, 0},
        {"no certificates", R"({"nocerts": true})", "", -1, TSP::kNoSignerCert},
        {"no certificates, the signer's given", R"({"nocerts": true})", "tsa", 1, 0},
        {"checked with another key", R"({})", "tsa-two", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built outside ExpectCheck, since each spec here must decode; only verify() is judged by
        // the row.
        HxCrypt::CTimeStampToken token(Blob(Tsa().Token(c.spec, "check.der")));
        // An empty name has a terminating zero as its first character, so the blob stays empty;
        // "tsa" reads tsa.der.
        const HxUtil::CMemBlob given =
            *c.givenCert ? Blob(Tsa().Read(std::string(c.givenCert) + ".der")) : HxUtil::CMemBlob();
        ExpectCheck([&] { return token.verify(given); }, c.verified, c.innermost);
    }
}

TEST_F(TspValues, MatchAgainstTheRequestAsOneTable) {
    const std::string hello = Hex(Sha256("hello"));
    struct Case {
        const char* name;
        std::string spec;
        // Nonces are compared as numbers: 4660 is 0x1234 and matches 12 34, while 4661 does not.
        // 00 12 01 ... 06 matches a token nonce without the leading zero.
        Bytes requestNonce; // empty: none
        // A token with another policy than the one asked for fails with the same cause as one with
        // another imprint.
        std::string policy; // the request's, empty: none
        bool certReq;
        // Certificates that were not asked for give 0, a plain false. A wrong nonce, policy or
        // imprint gives -1.
        int matched; // 1 true, 0 false, -1 fails
        uint32_t innermost;
    } cases[] = {
        {"nonce echoed", R"({"nonce": 4660})", {0x12, 0x34}, "", true, 1, 0},
        {"nonce 00 12 sent as seven octets",
         R"({"nonce": )" + std::to_string(0x12010203040506ll) + "}",
         {0x00, 0x12, 1, 2, 3, 4, 5, 6},
         "",
         true,
         1,
         0},
        {"another nonce", R"({"nonce": 4661})", {0x12, 0x34}, "", true, -1, TSP::kNonceMismatch},
        {"no nonce in the token", R"({})", {0x12, 0x34}, "", true, -1, TSP::kNonceMismatch},
        {"no nonce asked", R"({"nonce": 7})", {}, "", true, 1, 0},
        {"policy asked and given", R"({})", {}, "1.2.3.4.1", true, 1, 0},
        {"another policy", R"({})", {}, "1.2.3.4.2", true, -1, TSP::kImprintMismatch},
        {"another imprint", R"({"data_hex": "00"})", {}, "", true, -1, TSP::kImprintMismatch},
        {"another hash", R"({"hash": "sha1"})", {}, "", true, -1, TSP::kImprintMismatch},
        {"certificates not asked for", R"({})", {}, "", false, 0, 0},
        {"no certificates, none asked", R"({"nocerts": true})", {}, "", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HxCrypt::CTimeStampToken token(Blob(Tsa().Token(c.spec, "match.der")));
        HxCrypt::CTSPRequest request(COID(Row::kSha256), Blob(FromHex(hello)), c.certReq);
        // An empty nonce removes the one the constructor made. The token's nonce is then not
        // compared, as the row with nonce 7 shows.
        request.impl().nonce = Blob(c.requestNonce);
        if (!c.policy.empty()) request.impl().reqPolicy = COID::fromDotted(c.policy);
        // Given in every row, because the token made with "nocerts" carries no certificate of its
        // own.
        const HxUtil::CMemBlob signer = Blob(Tsa().Read("tsa.der"));
        ExpectCheck([&] { return token.matchesRequest(signer, request); }, c.matched, c.innermost);
    }
}
