// Time-stamp structures over small test implementations: the request openssl made reads and
// writes back byte for byte, requests written here parse in `openssl ts -query -text`, the
// replies of `openssl ts -reply` (testdata/tsp, made by make_fixtures.sh) decode to what
// -text prints, and the readers' refusals, tokens with a broken SignedData included.
#include "CryptoTestSupport.h"

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/TSP/Structures.h>

#include <memory>
#include <optional>
#include <regex>

using namespace cryptotest;
using HxCrypt::COID;
namespace Row = HxCrypt::OIDRow;

namespace {

std::filesystem::path TspFixture(const std::string& name) {
    return TestDataDir() / "tsp" / name;
}

struct NoExtensions : X509::IExtensionCollection {
    HxUtil::IIterator<const X509::ICertExtension>* begin() const override { return new It(); }
    HxUtil::IIterator<const X509::ICertExtension>* end() const override { return new It(); }
    X509::ICertExtension* add() override {
        throw HxUtil::SimpleException(0x10000001u, "test", __LINE__);
    }
    struct It : HxUtil::IIterator<const X509::ICertExtension> {
        HxUtil::IIterator<const X509::ICertExtension>* Clone() const override { return new It(); }
        const X509::ICertExtension& Get() const override { throw 1; }
        bool Equals(const HxUtil::IIterator<const X509::ICertExtension>* o) const override {
            return dynamic_cast<const It*>(o) != nullptr;
        }
        void Next() override {}
    };
};

// The parts a request and a TSTInfo share.
struct Shared : virtual ASN1::IVersionRange<1l, 1l>,
                virtual TSP::IMessageImprint,
                virtual TSP::ITSPExtension {
    long version = 1;
    COID hashAlgorithm;
    HxUtil::CMemBlob hash;
    mutable NoExtensions ext;
    long getVersion() const override { return version; }
    void setVersion(long v) override { version = v; }
    COID getHashAlgorithm() const override { return hashAlgorithm; }
    HxUtil::CMemBlob getHashedMessage() const override { return hash; }
    void setHashAlgorithm(const COID& a) override { hashAlgorithm = a; }
    void setHashedMessage(const HxUtil::IConstMem& h) override { hash = h; }
    X509::IExtensionCollection* extensions() const override { return &ext; }
};

struct Request : Shared, TSP::ITSPRequest {
    COID policy;
    HxUtil::CMemBlob nonce;
    std::optional<bool> certReq;
    COID getReqPolicy() const override { return policy; }
    void setReqPolicy(const COID& p) override { policy = p; }
    HxUtil::CMemBlob getNonce() const override { return nonce; }
    void setNonce(const HxUtil::IConstMem& n) override { nonce = n; }
    bool getCertReq() const override { return certReq.value_or(false); }
    void setCertReq(bool c) override { certReq = c; }
};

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
    bool statusText = false;
    void setStatusString(const HxUtil::CText&) override { statusText = true; }
    void setFailInfo(const BER::CBitString& f) override { failInfo = f; }
    COID getType() const override { return contentType; }
    void setType(const COID& t) override { contentType = t; }
    BER::CEncoderRef getValue() const override { return BER::newEncodedEncoder(content); }
    void decodeValue(BER::CDecoder& d) override { content = d.readEncoded(); }
    void setPolicy(const COID& p) override { policy = p; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = s; }
    void setGenTime(const HxUtil::CTime& t) override { genTime = t; }
    void setAccuracy(uint32_t s, uint32_t ms, uint32_t us) override { accuracy = {s, ms, us}; }
    void setOrdering(bool o) override { ordering = o; }
    void setNonce(const HxUtil::IConstMem& n) override { nonce = n; }
    void setTSA(const HxCrypt::CGeneralName& t) override { tsa = t; }
};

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
    EXPECT_EQ(Hex(BER::encodeToBlob(r.encodeRequest())), Hex(query));
}

TEST_F(TspTest, RequestsWrittenHereParseInOpenssl) {
    struct Case {
        Bytes nonce;
        std::string written;
    };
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
    plain.hashAlgorithm = COID(Row::kSha1);
    plain.certReq = false;
    const HxUtil::CMemBlob der = BER::encodeToBlob(plain.encodeRequest());
    EXPECT_EQ(Hex(der), "3012020101300d300906052b0e03021a05000400");
    Request back;
    back.certReq = true;
    Read(ToBytes(der), [&](BER::CDecoder& d) { back.decodeRequest(d); });
    EXPECT_EQ(back.certReq, true); // left as it was
    plain.version = 2;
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
    EXPECT_EQ(r.status, 0u);
    EXPECT_FALSE(r.failInfo);
    EXPECT_TRUE(r.contentType.is(Row::kSignedData));
    EXPECT_EQ(r.policy->toDotted(), "1.2.3.4.1");
    EXPECT_TRUE(r.hashAlgorithm.is(Row::kSha256));
    EXPECT_EQ(Hex(r.hash), "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
    EXPECT_NE(text.find("Serial number: 0x" + Upper(Hex(r.serial))), std::string::npos) << text;
    std::string nonce = Upper(Hex(r.nonce));
    if (nonce.rfind("00", 0) == 0) nonce.erase(0, 2);
    EXPECT_NE(text.find("Nonce: 0x" + nonce), std::string::npos) << text;
    EXPECT_EQ(*r.accuracy, (std::vector<uint32_t>{1, 500, 100}));
    EXPECT_EQ(r.ordering, true);
    ASSERT_TRUE(r.tsa);
    EXPECT_EQ(r.tsa->type(), HxCrypt::CGeneralName::kDirectoryName);
    EXPECT_EQ(HxUtil::ToString(r.tsa->getDirectoryName().toString()), "o=Fixture, cn=Test TSA");
    // genTime against "Time stamp: Dec 27 15:10:53 2026 GMT".
    const HxUtil::CMemBlob g = r.genTime->ToBytes(24);
    const std::string digits(reinterpret_cast<const char*>(g.Data()), 14);
    std::smatch m;
    const std::string line = text.substr(text.find("Time stamp:"), 40);
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"((\d\d):(\d\d):(\d\d) (\d{4}))")));
    EXPECT_EQ(digits.substr(0, 4), m[4].str());
    EXPECT_EQ(digits.substr(8, 6), m[1].str() + m[2].str() + m[3].str());
    // The query's nonce comes back.
    Request q;
    Read(ReadFile(TspFixture("query.tsq")), [&](BER::CDecoder& d) { q.decodeRequest(d); });
    EXPECT_EQ(Hex(q.nonce), Hex(r.nonce));
}

TEST_F(TspTest, RejectionAndRefusals) {
    Response rejected;
    Read(ReadFile(TspFixture("rejected.tsr")),
         [&](BER::CDecoder& d) { rejected.decodeResponse(d); });
    EXPECT_EQ(rejected.status, 2u);
    ASSERT_TRUE(rejected.failInfo);
    EXPECT_TRUE(rejected.failInfo->isSet(0)); // badAlg
    EXPECT_FALSE(rejected.policy);

    struct Case {
        const char* name;
        std::string hex;
        uint32_t code, innermost;
    };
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
        if (c.code) {
            EXPECT_EQ(f.innermost, c.innermost) << c.name;
        }
    }

    // A token over id-data instead of id-ct-TSTInfo.
    TempDir dir;
    Shell("cd " + Quote(dir.Path().string()) +
          " && openssl req -x509 -newkey rsa:1024 -nodes -keyout k.pem -subj /CN=x -out c.pem "
          "2>/dev/null && printf hi > d && openssl cms -sign -binary -nodetach -in d -signer "
          "c.pem -inkey k.pem -outform DER -out t.der");
    const Bytes token = ReadFile(dir.File("t.der"));
    const Bytes status = FromHex("3003020100");
    Bytes body = status + token;
    Bytes resp = {0x30, 0x82, static_cast<uint8_t>(body.size() >> 8),
                  static_cast<uint8_t>(body.size())};
    resp = resp + body;
    Response wrong;
    const Failure f =
        Catch([&] { Read(resp, [&](BER::CDecoder& d) { wrong.decodeResponse(d); }); });
    EXPECT_EQ(f.code, TSP::kDecodeResponseError);
    EXPECT_EQ(f.innermost, TSP::kNotTSTInfo);
    Response tokenOnly;
    EXPECT_EQ(Catch([&] { Read(token, [&](BER::CDecoder& d) { tokenOnly.decodeToken(d); }); }).code,
              TSP::kDecodeTokenError);
}

namespace {

// tag + length + contents, in hex (short lengths only).
std::string Tlv(const std::string& tag, const std::string& contents) {
    return tag + Hex(Bytes{static_cast<uint8_t>(contents.size() / 2)}) + contents;
}

// Offsets in a TimeStampResp of the token, of the last octet of its content type, of the
// SignedData version's value octet and of the first signer info's issuerAndSerialNumber.
struct TokenOffsets {
    uint32_t token = 0, typeEnd = 0, version = 0, signerID = 0;
};

TokenOffsets FindTokenOffsets(const Bytes& reply) {
    BER::CDecoder d(Blob(reply));
    const auto sequence = [&] { d.beginConstructed(BER::kUniversal, BER::kTagSequence); };
    sequence();
    d.readEncoded(); // status
    TokenOffsets at;
    at.token = d.currentRecord().start;
    sequence(); // ContentInfo
    at.typeEnd = d.currentRecord().end() - 1;
    d.readOID();
    d.beginConstructed(BER::kContext, 0);
    sequence(); // SignedData
    at.version = d.currentRecord().contentsStart();
    for (int field = 0; field < 3; ++field) // version, digestAlgorithms, encapContentInfo
        d.readEncoded();
    if (d.currentRecord().tagClass == BER::kContext) d.readEncoded(); // certificates
    d.beginConstructed(BER::kUniversal, BER::kTagSet);
    sequence();      // SignerInfo
    d.readEncoded(); // version
    at.signerID = d.currentRecord().start;
    return at;
}

} // namespace

TEST_F(TspTest, BrokenSignedDataInTokenIsRefused) {
    const Bytes reply = ReadFile(TspFixture("reply.tsr"));
    const TokenOffsets at = FindTokenOffsets(reply);
    ASSERT_EQ(reply[at.typeEnd], 2); // id-signedData
    ASSERT_EQ(reply[at.version], 3); // openssl's SignedData version
    ASSERT_EQ(reply[at.signerID], 0x30);
    struct Case {
        const char* name;
        uint32_t offset;
        uint8_t value;
        uint32_t innermost;
    };
    const Case cases[] = {
        {"ContentInfo of id-data", at.typeEnd, 1, 0x22000014u},
        {"SignedData version 4", at.version, 4, 0x22000013u},
        {"signer id not a SEQUENCE", at.signerID, 0x31, 0x21000003u},
    };
    for (const Case& c : cases) {
        Bytes broken = reply;
        broken[c.offset] = c.value;
        Response r;
        const Failure f =
            Catch([&] { Read(broken, [&](BER::CDecoder& d) { r.decodeResponse(d); }); });
        EXPECT_EQ(f.code, TSP::kDecodeResponseError) << c.name;
        EXPECT_EQ(f.innermost, c.innermost) << c.name;
        EXPECT_EQ(r.status, 0u) << c.name;
        EXPECT_FALSE(r.policy) << c.name; // no TSTInfo taken from a broken SignedData
        // The token alone, read by decodeToken.
        const Bytes token(broken.begin() + at.token, broken.end());
        Response t;
        const Failure g = Catch([&] { Read(token, [&](BER::CDecoder& d) { t.decodeToken(d); }); });
        EXPECT_EQ(g.code, TSP::kDecodeTokenError) << c.name;
        EXPECT_EQ(g.innermost, c.innermost) << c.name;
    }
}

TEST_F(TspTest, TSTInfoOptionalFields) {
    const std::string imprint = Tlv("30", Tlv("30", "06052b0e03021a") + "0403010203");
    const std::string head =
        "020101"
        "06032a0304" +
        imprint + "020105" +
        Tlv("18",
            Hex(Bytes{'2', '0', '2', '6', '0', '1', '0', '2', '0', '3', '0', '4', '0', '5', 'Z'}));
    struct Case {
        const char* name;
        std::string tail;
        std::optional<std::vector<uint32_t>> accuracy;
        uint32_t code, innermost;
    };
    using V = std::vector<uint32_t>;
    const Case cases[] = {
        {"nothing optional", "", std::nullopt, 0, 0},
        {"millis 500 only", "3004800201f4", V{0, 500, 0}, 0, 0},
        {"millis 1000", "3004800203e8", V{0, 1000, 0}, 0, 0},
        {"all three", "300a020101800201f4810164", V{1, 500, 100}, 0, 0},
        // The nonce test finds [1]: the extensions are read and the INTEGER is left over.
        {"extensions before nonce", "a100020107", std::nullopt, TSP::kDecodeTSTInfoError,
         0x21000003u},
    };
    for (const Case& c : cases) {
        Response r;
        const Failure f = Catch(
            [&] { Read(FromHex(Tlv("30", head + c.tail)), [&](auto& d) { r.decodeTSTInfo(d); }); });
        EXPECT_EQ(f.code, c.code) << c.name;
        EXPECT_EQ(f.innermost, c.innermost) << c.name;
        EXPECT_EQ(r.policy->toDotted(), "1.2.3.4") << c.name;
        EXPECT_EQ(Hex(r.serial), "05") << c.name;
        ASSERT_TRUE(r.genTime) << c.name;
        const HxUtil::CMemBlob g = r.genTime->ToBytes(24);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g.Data()), 14), "20260102030405");
        EXPECT_EQ(r.accuracy, c.accuracy) << c.name;
        EXPECT_EQ(r.ordering, false) << c.name; // set also when absent
        EXPECT_EQ(r.nonce.Size(), 0u) << c.name;
        EXPECT_FALSE(r.tsa) << c.name;
    }
}

TEST_F(TspTest, StatusStringIsReadAndDropped) {
    const std::string text = Tlv("30", Tlv("0c", "616263") + Tlv("0c", "64656667"));
    struct Case {
        const char* name;
        std::string failInfo;
        bool withFailInfo;
    };
    const Case cases[] = {
        {"text only", "", false},
        {"text and failInfo badRequest", "03020520", true},
    };
    for (const Case& c : cases) {
        Response r;
        const Bytes der = FromHex(Tlv("30", Tlv("30", "020102" + text + c.failInfo)));
        const Failure f = Catch([&] { Read(der, [&](BER::CDecoder& d) { r.decodeResponse(d); }); });
        EXPECT_EQ(f.code, 0u) << c.name;
        EXPECT_EQ(r.status, 2u) << c.name;
        ASSERT_EQ(r.failInfo.has_value(), c.withFailInfo) << c.name;
        if (c.withFailInfo) {
            EXPECT_TRUE(r.failInfo->isSet(2)) << c.name;
            EXPECT_FALSE(r.failInfo->isSet(0)) << c.name;
        }
        EXPECT_FALSE(r.statusText) << c.name;
        EXPECT_FALSE(r.policy) << c.name; // no token
    }
}

// The user's cancel inside a field passes out of the codecs unwrapped, writing and reading.
TEST_F(TspTest, UserCancelPassesUnwrapped) {
    struct CancellingRequest : Request {
        HxUtil::CMemBlob getNonce() const override {
            throw HxUtil::SimpleException(0x10000014u, "test", 1);
        }
        void setCertReq(bool) override { throw HxUtil::SimpleException(0x10000014u, "test", 2); }
    } r;
    EXPECT_EQ(Catch([&] { r.encodeRequest(); }).code, 0x10000014u);
    const Bytes query = ReadFile(TspFixture("query.tsq"));
    EXPECT_EQ(Catch([&] { Read(query, [&](BER::CDecoder& d) { r.decodeRequest(d); }); }).code,
              0x10000014u);
}
