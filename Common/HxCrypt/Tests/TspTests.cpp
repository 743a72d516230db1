// Time-stamp structures over small test implementations: the request openssl made reads and
// writes back byte for byte, requests written here parse in `openssl ts -query -text`, the
// replies of `openssl ts -reply` (testdata/tsp, made by make_fixtures.sh) decode to what
// -text prints, and the readers' refusals.
#include "CryptoTestSupport.h"

#include <HxCrypt/OIDRows.h>
#include <HxCrypt/TSP/Structures.h>

#include <memory>
#include <optional>
#include <regex>

using namespace cryptotest;
using HxCrypt::COID;
namespace Row = HxCrypt::OIDRow;

namespace {

// Goes from the path of this source file, so the fixtures are found whatever the working directory
// is, as long as the compiler was given an absolute path.
std::filesystem::path TspFixture(const std::string& name) {
    return std::filesystem::path(__FILE__).parent_path() / "testdata" / "tsp" / name;
}

// An extension collection that is always empty. begin() and end() return separate new iterators
// that compare equal, so a loop over them stops before its first step.
struct NoExtensions : X509::IExtensionCollection {
    HxUtil::IIterator<const X509::ICertExtension>* begin() const override { return new It(); }
    HxUtil::IIterator<const X509::ICertExtension>* end() const override { return new It(); }
    X509::ICertExtension* add() override {
        // Refuses an extension openly; dropping it without a word would let a test pass on data it
        // never saw.
        throw HxUtil::SimpleException(0x10000001u, "test", __LINE__);
    }
    struct It : HxUtil::IIterator<const X509::ICertExtension> {
        HxUtil::IIterator<const X509::ICertExtension>* Clone() const override { return new It(); }
        const X509::ICertExtension& Get() const override { throw 1; }
        bool Equals(const HxUtil::IIterator<const X509::ICertExtension>* o) const override {
            // The iterators hold no position, so being of the same type is enough to be equal.
            return dynamic_cast<const It*>(o) != nullptr;
        }
        void Next() override {}
    };
};

// The parts a request and a TSTInfo share.
struct Shared : virtual ASN1::IVersionRange<1l, 1l>,
                virtual TSP::IMessageImprint,
                virtual TSP::ITSPExtension {
    // Starts at 1, the only value in the version range, so a fresh object can be encoded without
    // setting it.
    long version = 1;
    COID hashAlgorithm;
    HxUtil::CMemBlob hash;
    // Mutable because extensions() is const but hands out a pointer through which the collection
    // may be changed.
    mutable NoExtensions ext;
    long getVersion() const override { return version; }
    void setVersion(long v) override { version = v; }
    COID getHashAlgorithm() const override { return hashAlgorithm; }
    HxUtil::CMemBlob getHashedMessage() const override { return hash; }
    void setHashAlgorithm(const COID& a) override { hashAlgorithm = a; }
    void setHashedMessage(const HxUtil::IConstMem& h) override { hash = h; }
    X509::IExtensionCollection* extensions() const override { return &ext; }
};

// Plain storage behind the request interface: decodeRequest fills it through the setters and
// encodeRequest reads it through the getters.
struct Request : Shared, TSP::ITSPRequest {
    COID policy;
    HxUtil::CMemBlob nonce;
    // Optional so that a test can tell a flag that was never set from one set to false;
    // getCertReq() gives false for both.
    std::optional<bool> certReq;
    COID getReqPolicy() const override { return policy; }
    void setReqPolicy(const COID& p) override { policy = p; }
    HxUtil::CMemBlob getNonce() const override { return nonce; }
    void setNonce(const HxUtil::IConstMem& n) override { nonce = n; }
    bool getCertReq() const override { return certReq.value_or(false); }
    void setCertReq(bool c) override { certReq = c; }
};

// Records what the decoder reports. An optional that is still empty after decoding shows that its
// setter was not called, which is how the rejection test sees that no token was read.
struct Response : Shared, TSP::ITSPResponse {
    std::optional<uint32_t> status;
    std::optional<BER::CBitString> failInfo;
    COID contentType;
    HxUtil::CMemBlob content;
    std::optional<COID> policy;
    HxUtil::CMemBlob serial, nonce;
    std::optional<HxUtil::CTime> genTime;
    std::optional<std::vector<uint32_t>> accuracy;
    std::optional<bool> ordering;
    std::optional<HxCrypt::CGeneralName> tsa;

    void setStatus(uint32_t s) override { status = s; }
    void setStatusString(const HxUtil::CText&) override {}
    void setFailInfo(const BER::CBitString& f) override { failInfo = f; }
    COID getType() const override { return contentType; }
    void setType(const COID& t) override { contentType = t; }
    // The content is held as one encoded element, so it is written back octet for octet without
    // being understood here.
    BER::CEncoderRef getValue() const override { return BER::newEncodedEncoder(content); }
    void decodeValue(BER::CDecoder& d) override { content = d.readEncoded(); }
    void setPolicy(const COID& p) override { policy = p; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = s; }
    void setGenTime(const HxUtil::CTime& t) override { genTime = t; }
    // Stored in the order seconds, milliseconds, microseconds.
    void setAccuracy(uint32_t s, uint32_t ms, uint32_t us) override { accuracy = {s, ms, us}; }
    void setOrdering(bool o) override { ordering = o; }
    void setNonce(const HxUtil::IConstMem& n) override { nonce = n; }
    void setTSA(const HxCrypt::CGeneralName& t) override { tsa = t; }
};

// The decoder lives only during the call, so f has to store what it wants to keep. Octets left
// over after f are not noticed.
template <class F> void Read(const Bytes& der, F&& f) {
    BER::CDecoder d(Blob(der));
    f(d);
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class TspTest : public CryptoTest {};

} // namespace

TEST_F(TspTest, OpensslQueryReadsAndWritesBack) {
    const Bytes query = ReadFile(TspFixture("query.tsq"));
    Request r;
    Read(query, [&](BER::CDecoder& d) { r.decodeRequest(d); });
    EXPECT_EQ(r.version, 1);
    EXPECT_TRUE(r.hashAlgorithm.is(Row::kSha256));
    EXPECT_EQ(Hex(r.hash), "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
    EXPECT_EQ(r.certReq, true);
    EXPECT_GE(r.nonce.Size(), 8u); // eight random bytes, 00 in front of a high bit
    EXPECT_TRUE(r.policy.empty());
    // Equal bytes require the nonce to come out in the same INTEGER form it had in openssl's
    // query.
    EXPECT_EQ(Hex(BER::encodeToBlob(r.encodeRequest())), Hex(query));
}

TEST_F(TspTest, RequestsWrittenHereParseInOpenssl) {
    struct Case {
        Bytes nonce;
        std::string written;
    };
    // Zeros in front are dropped only while the sign stays the same: 00 00 12 34 becomes 12 34,
    // but 00 80 00 keeps its 00, since 80 00 alone would be negative. 80 00 00 01 is written as it
    // stands and so reads as a negative number.
    const Case cases[] = {
        {{0x00, 0x00, 0x12, 0x34}, "02021234"},
        {{0x80, 0x00, 0x00, 0x01}, "020480000001"},
        {{0x00, 0x80, 0x00}, "0203008000"},
    };
    for (const Case& c : cases) {
        Request r;
        r.hashAlgorithm = COID(Row::kSha1);
        r.hash = Blob(Bytes(20, 0xab));
        r.nonce = Blob(c.nonce);
        r.certReq = true;
        const HxUtil::CMemBlob der = BER::encodeToBlob(r.encodeRequest());
        const std::string imprint = "3021300906052b0e03021a05000414" + Hex(Bytes(20, 0xab));
        const std::string body = "020101" + imprint + c.written + "0101ff";
        // For the first row 3 octets of version, 35 of imprint, 4 of nonce and 3 of certReq make
        // 45, so the request starts with 30 2d.
        EXPECT_EQ(Hex(der), "30" + Hex(Bytes{static_cast<uint8_t>(body.size() / 2)}) + body);
        TempDir dir;
        WriteFile(dir.File("q.tsq"), ToBytes(der));
        const std::string text =
            Shell("openssl ts -query -in " + Quote(dir.File("q.tsq").string()) + " -text 2>&1");
        EXPECT_NE(text.find("Hash Algorithm: sha1"), std::string::npos) << text;
        EXPECT_NE(text.find("Certificate required: yes"), std::string::npos) << text;
        EXPECT_NE(text.find("Policy OID: unspecified"), std::string::npos) << text;
    }
    // certReq false writes no BOOLEAN; a version other than 1 is refused.
    Request plain;
    // The hash and nonce are left unset: the empty hash is still written, as 04 00, while the
    // empty nonce is left out.
    plain.hashAlgorithm = COID(Row::kSha1);
    plain.certReq = false;
    const HxUtil::CMemBlob der = BER::encodeToBlob(plain.encodeRequest());
    EXPECT_EQ(Hex(der), "3012020101300d300906052b0e03021a05000400");
    Request back;
    // Set beforehand to show that decodeRequest does not touch the flag when the BOOLEAN is
    // absent. Reading into a used object can therefore keep an old value, so start with a fresh
    // one.
    back.certReq = true;
    Read(ToBytes(der), [&](BER::CDecoder& d) { back.decodeRequest(d); });
    EXPECT_EQ(back.certReq, true); // left as it was
    plain.version = 2;
    // The version is checked while the encoder is being put together, so the failure comes before
    // anything is written out.
    const Failure f = Catch([&] { plain.encodeRequest(); });
    EXPECT_EQ(f.code, TSP::kEncodeRequestError);
    EXPECT_EQ(f.innermost, 0x22000013u);
}

TEST_F(TspTest, GrantedReplyDecodesToWhatOpensslPrints) {
    const Bytes reply = ReadFile(TspFixture("reply.tsr"));
    Response r;
    Read(reply, [&](BER::CDecoder& d) { r.decodeResponse(d); });
    TempDir dir;
    WriteFile(dir.File("r.tsr"), reply);
    const std::string text =
        Shell("openssl ts -reply -in " + Quote(dir.File("r.tsr").string()) + " -text 2>&1");
    // An empty optional does not equal 0, so this also proves that the status was reported.
    EXPECT_EQ(r.status, 0u);
    EXPECT_FALSE(r.failInfo);
    EXPECT_TRUE(r.contentType.is(Row::kSignedData));
    EXPECT_EQ(r.policy->toDotted(), "1.2.3.4.1");
    EXPECT_TRUE(r.hashAlgorithm.is(Row::kSha256));
    EXPECT_EQ(Hex(r.hash), "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
    EXPECT_NE(text.find("Serial number: 0x" + Upper(Hex(r.serial))), std::string::npos) << text;
    std::string nonce = Upper(Hex(r.nonce));
    // A 00 in front only keeps the INTEGER positive, and openssl prints the number without it: 00
    // 9A becomes 9A.
    if (nonce.rfind("00", 0) == 0) nonce.erase(0, 2);
    EXPECT_NE(text.find("Nonce: 0x" + nonce), std::string::npos) << text;
    EXPECT_EQ(*r.accuracy, (std::vector<uint32_t>{1, 500, 100}));
    EXPECT_EQ(r.ordering, true);
    // ASSERT rather than EXPECT, because the next lines dereference tsa.
    ASSERT_TRUE(r.tsa);
    EXPECT_EQ(r.tsa->type(), HxCrypt::CGeneralName::kDirectoryName);
    EXPECT_EQ(HxUtil::ToString(r.tsa->getDirectoryName().toString()), "o=Fixture, cn=Test TSA");
    // genTime against "Time stamp: Dec 27 15:10:53 2026 GMT".
    const HxUtil::CMemBlob g = r.genTime->ToBytes(24);
    // The first 14 characters are YYYYMMDDhhmmss, so the year is at offset 0 and the time of day
    // at offset 8.
    const std::string digits(reinterpret_cast<const char*>(g.Data()), 14);
    std::smatch m;
    // Forty characters hold the whole time-stamp line. If the label is missing, substr throws and
    // the test fails there.
    const std::string line = text.substr(text.find("Time stamp:"), 40);
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"((\d\d):(\d\d):(\d\d) (\d{4}))")));
    EXPECT_EQ(digits.substr(0, 4), m[4].str());
    // For 15:10:53 both sides are "151053". Month and day are not compared, as openssl prints the
    // month by name.
    EXPECT_EQ(digits.substr(8, 6), m[1].str() + m[2].str() + m[3].str());
    // The query's nonce comes back.
    Request q;
    Read(ReadFile(TspFixture("query.tsq")), [&](BER::CDecoder& d) { q.decodeRequest(d); });
    // The blobs are compared as read, so request and reply must also deliver the nonce in the same
    // octet form.
    EXPECT_EQ(Hex(q.nonce), Hex(r.nonce));
}

TEST_F(TspTest, RejectionAndRefusals) {
    Response rejected;
    Read(ReadFile(TspFixture("rejected.tsr")),
         [&](BER::CDecoder& d) { rejected.decodeResponse(d); });
    EXPECT_EQ(rejected.status, 2u);
    ASSERT_TRUE(rejected.failInfo);
    EXPECT_TRUE(rejected.failInfo->isSet(0)); // badAlg
    // With no token in the reply, none of the TSTInfo setters has run.
    EXPECT_FALSE(rejected.policy);

    struct Case {
        const char* name;
        std::string hex;
        uint32_t code, innermost;
    };
    // At this level a status of 256 is passed on as it is; the range check belongs to the response
    // value class built on top. The algorithm's parameters may be absent, but a second NULL after
    // the first is refused.
    const Case cases[] = {
        {"status 256 kept", "30063004020201 00", 0, 0},
        {"two parameters",
         "30 18 02 01 01 30 13 30 0b 06 05 2b0e03021a 05 00 05 00 04 04 01020304"
         "",
         TSP::kDecodeRequestError, 0x21000003u},
        {"no parameters", "30 13 02 01 01 30 0e 30 07 06 05 2b0e03021a 04 03 010203", 0, 0},
    };
    for (const Case& c : cases) {
        std::string hex;
        for (char ch : c.hex)
            if (ch != ' ') hex += ch;
        const Failure f = Catch([&] {
            // The first letter of the name picks the reader: 's' for a response, anything else for
            // a request. A new request row must not start with 's'.
            if (c.name[0] == 's') {
                Response r;
                Read(FromHex(hex), [&](BER::CDecoder& d) { r.decodeResponse(d); });
                EXPECT_EQ(r.status, 256u);
            } else {
                Request r;
                Read(FromHex(hex), [&](BER::CDecoder& d) { r.decodeRequest(d); });
            }
        });
        EXPECT_EQ(f.code, c.code) << c.name;
        // For rows that succeed the zero code is enough, so innermost is compared only where a
        // failure is expected.
        if (c.code) {
            EXPECT_EQ(f.innermost, c.innermost) << c.name;
        }
    }

    // A token over id-data instead of id-ct-TSTInfo.
    TempDir dir;
    // Makes a throwaway key and self-signed certificate and signs "hi" as ordinary data. The
    // result is a well-formed SignedData whose content type is the one thing wrong for a token.
    Shell("cd " + Quote(dir.Path().string()) +
          " && openssl req -x509 -newkey rsa:1024 -nodes -keyout k.pem -subj /CN=x -out c.pem "
          "2>/dev/null && printf hi > d && openssl cms -sign -binary -nodetach -in d -signer "
          "c.pem -inkey k.pem -outform DER -out t.der");
    const Bytes token = ReadFile(dir.File("t.der"));
    // A status of 0, granted, so that the reader goes on to the token.
    const Bytes status = FromHex("3003020100");
    Bytes body = status + token;
    // 82 announces two length octets, high one first: a body of 837 octets gives 03 45. This form
    // fits bodies of 256 to 65535 octets, and the signed message with its certificate lies in that
    // range.
    Bytes resp = {0x30, 0x82, static_cast<uint8_t>(body.size() >> 8),
                  static_cast<uint8_t>(body.size())};
    resp = resp + body;
    Response wrong;
    const Failure f =
        Catch([&] { Read(resp, [&](BER::CDecoder& d) { wrong.decodeResponse(d); }); });
    EXPECT_EQ(f.code, TSP::kDecodeResponseError);
    EXPECT_EQ(f.innermost, TSP::kNotTSTInfo);
    Response tokenOnly;
    // The same token read without a response around it: the outer code follows the entry point,
    // here decodeToken.
    EXPECT_EQ(Catch([&] { Read(token, [&](BER::CDecoder& d) { tokenOnly.decodeToken(d); }); }).code,
              TSP::kDecodeTokenError);
}
