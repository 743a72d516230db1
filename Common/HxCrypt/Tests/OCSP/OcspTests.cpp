// OCSP structures over small test implementations: requests that openssl made read back and,
// written here, parse in `openssl ocsp -reqin -req_text`; responses from `openssl ocsp
// -index` (testdata/ocsp, made by make_fixtures.sh) decode to what -resp_text prints; the
// refusals of the readers.
#include "CryptoTestSupport.h"
#include "X509TestDoubles.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/OCSP/Structures.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <map>
#include <memory>
#include <optional>
#include <regex>

using namespace cryptotest;
using HxCrypt::COID;
namespace Row = HxCrypt::OIDRow;

namespace {

std::filesystem::path OcspFixture(const std::string& name) {
    return TestDataDir() / "ocsp" / name;
}

// Collects the time after each occurrence of the label, in the order the text shows them. The
// response test indexes the result by the position of the single response, so this order has to
// agree with the order in which the responses were decoded.
std::vector<std::string> AllTimes(const std::string& text, const std::string& label) {
    std::vector<std::string> out;
    // The next search starts one character past the last hit; starting at the hit itself would
    // find it again without end. The loop stops at npos, so a text without the label gives an
    // empty vector. The 60 characters cut out begin at the label, and substr shortens the piece
    // near the end of the text.
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1))
        out.push_back(OpensslTime(text.substr(at, 60)));
    return out;
}

using Ext = x509test::Extension;
using Exts = x509test::Extensions;
using x509test::Collection;

// Keeps one element as its complete encoding, tag and length included, and writes the same bytes
// back. Certificates in the lists below are held this way, so these tests never parse them.
struct Any : ASN1::IAnything {
    HxUtil::CMemBlob der;
    BER::CEncoderRef encode() const override { return BER::newEncodedEncoder(der); }
    void decode(BER::CDecoder& d) override { der = d.readEncoded(); }
};

// Plain storage behind the ICertID interface: the codec of the base type reads through the getters
// when it encodes and fills the fields through the setters when it decodes. The hashes and the
// serial are kept as contents bytes, without tag and length.
struct CertID : OCSP::ICertID {
    // Mutable because hashAlgorithm() is const yet hands out a non-const codec, which the decoder
    // writes through. The other mutable members in these request types are there for the same
    // reason.
    mutable HxCrypt::CAlgorithmID alg;
    HxUtil::CMemBlob nameHash, keyHash, serial;
    HxCrypt::ICodec* hashAlgorithm() const override { return &alg; }
    HxUtil::CMemBlob issuerNameHash() const override { return nameHash; }
    void setIssuerNameHash(const HxUtil::IConstMem& h) override { nameHash = h; }
    HxUtil::CMemBlob issuerKeyHash() const override { return keyHash; }
    void setIssuerKeyHash(const HxUtil::IConstMem& h) override { keyHash = h; }
    HxUtil::CMemBlob serialNumber() const override { return serial; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = s; }
};

struct Request : OCSP::IRequest {
    mutable CertID id;
    mutable Exts ext;
    OCSP::ICertID* reqCert() const override { return &id; }
    OCSP::Extensions* singleRequestExtensions() const override { return &ext; }
};

// The signature part of a request. It exists only after createOptionalSignature() of OCSPRequest
// has made it, so an unsigned request owns no such object.
struct Signature : OCSP::ISignature {
    mutable HxCrypt::CAlgorithmID alg;
    BER::CBitString sig;
    mutable Collection<Any, ASN1::IAnything> certList;
    HxCrypt::ICodec* signatureAlgorithm() const override { return &alg; }
    BER::CBitString signature() const override { return sig; }
    void setSignature(const BER::CBitString& s) override { sig = s; }
    OCSP::Certificates* certs() const override { return &certList; }
};

struct TBSRequest : OCSP::ITBSRequest {
    // Null stands for a request without requestorName. The field is optional, and the
    // requestorName() getter passes the null on to the encoder.
    std::unique_ptr<HxCrypt::CCertNameImpl> name;
    mutable Collection<Request, OCSP::IRequest> list;
    mutable Exts ext;
    X509::IName* requestorName() const override { return name.get(); }
    // Makes an empty name for the caller to fill. The struct keeps ownership, and a second call
    // destroys the earlier name, so a pointer from the first call must not be used afterwards.
    X509::IName* createRequestorName() override {
        name = std::make_unique<HxCrypt::CCertNameImpl>();
        return name.get();
    }
    ASN1::ICollectionOf<OCSP::IRequest>* requestList() const override { return &list; }
    OCSP::Extensions* requestExtensions() const override { return &ext; }
};

struct OCSPRequest : OCSP::IOCSPRequest {
    mutable TBSRequest tbs;
    // Null means unsigned. The first test relies on this: after an unsigned request is decoded,
    // the pointer must still be null.
    std::unique_ptr<Signature> sig;
    OCSP::ITBSRequest* tbsRequest() const override { return &tbs; }
    OCSP::ISignature* optionalSignature() const override { return sig.get(); }
    OCSP::ISignature* createOptionalSignature() override {
        sig = std::make_unique<Signature>();
        return sig.get();
    }
};

// Optionals rather than plain values, so a test can tell a setter that was not called from one
// called with zero.
struct Revoked : OCSP::IRevokedInfo {
    std::optional<HxUtil::CTime> time;
    std::optional<uint32_t> reason;
    void setRevocationTime(const HxUtil::CTime& t) override { time = t; }
    void setRevocationReason(uint32_t r) override { reason = r; }
};

struct Status : OCSP::ICertStatus {
    // Starts at 99, which is no status the tests expect, so a decoder that never calls setStatus()
    // cannot pass for good (0).
    uint32_t status = 99;
    Revoked revoked;
    void setStatus(uint32_t s) override { status = s; }
    OCSP::IRevokedInfo* revokedInfo() override { return &revoked; }
};

// The response types below take values through setters and have no getters in their interface; the
// tests read the fields directly.
struct Single : OCSP::ISingleResponse {
    CertID id;
    Status status;
    std::optional<HxUtil::CTime> thisUpdate, nextUpdate;
    Exts ext;
    OCSP::ICertID* certID() override { return &id; }
    OCSP::ICertStatus* certStatus() override { return &status; }
    void setThisUpdate(const HxUtil::CTime& t) override { thisUpdate = t; }
    void setNextUpdate(const HxUtil::CTime& t) override { nextUpdate = t; }
    OCSP::Extensions* singleExtensions() override { return &ext; }
};

struct ResponseData : OCSP::IResponseData {
    // A responder is given by name or by key hash. The decoder sets the one that is present and
    // the other stays empty, which the tests check by its size.
    HxUtil::CMemBlob name, keyHash;
    std::optional<HxUtil::CTime> producedAt;
    Collection<Single, OCSP::ISingleResponse> list;
    Exts ext;
    void setResponderName(const HxUtil::IConstMem& n) override { name = n; }
    void setResponderKeyHash(const HxUtil::IConstMem& h) override { keyHash = h; }
    void setProducedAt(const HxUtil::CTime& t) override { producedAt = t; }
    ASN1::ICollectionOf<OCSP::ISingleResponse>* responses() override { return &list; }
    OCSP::Extensions* responseExtensions() override { return &ext; }
};

struct Basic : OCSP::IBasicOCSPResponse {
    ResponseData data;
    HxCrypt::CAlgorithmID alg;
    BER::CBitString sig;
    Collection<Any, ASN1::IAnything> certList;
    OCSP::IResponseData* tbsResponseData() override { return &data; }
    HxCrypt::ICodec* signatureAlgorithm() override { return &alg; }
    void setSignature(const BER::CBitString& s) override { sig = s; }
    OCSP::Certificates* certs() override { return &certList; }
};

struct Response : OCSP::IOCSPResponse {
    uint32_t status = 99;
    Basic basic;
    void setResponseStatus(uint32_t s) override { status = s; }
    OCSP::IBasicOCSPResponse* basicResponse() override { return &basic; }
};

// Decodes one value from the start of the bytes. It does not check that the input is used up, so
// bytes after the value would go unnoticed here.
template <class T> void Decode(T& target, const Bytes& der) {
    BER::CDecoder d(Blob(der));
    target.decode(d);
}

// Lets openssl print a request. The file lies in a temporary directory that lives until the
// function returns, after the command has finished. Error output is folded into the result, so a
// refusal by openssl shows in the text that a failing check prints.
std::string ReqText(const HxUtil::IConstMem& der) {
    TempDir dir;
    WriteFile(dir.File("r.der"), ToBytes(der));
    return Shell("openssl ocsp -reqin " + Quote(dir.File("r.der").string()) + " -req_text 2>&1");
}

class OcspTest : public CryptoTest {};

// tag + DER length + contents, in hex (contents below 64 KiB).
std::string Tlv(const std::string& tag, const std::string& contents) {
    // The contents are hex text, two characters a byte, so half the string size is the DER length.
    const size_t n = contents.size() / 2;
    const auto byte = [](size_t v) { return static_cast<uint8_t>(v); };
    // Short form below 128, then one or two length bytes after 81 or 82. For example 20 bytes give
    // 14, 200 bytes give 81c8 and 300 bytes give 82012c.
    const Bytes length = n < 0x80    ? Bytes{byte(n)}
                         : n < 0x100 ? Bytes{0x81, byte(n)}
                                     : Bytes{0x82, byte(n >> 8), byte(n)};
    return tag + Hex(length) + contents;
}

// A SHA-1 CertID with one-byte hashes, serial 1.
std::string CertIdHex() {
    // The contents are 11 + 3 + 3 + 3 = 20 bytes, so the result begins with 3014.
    return Tlv("30", "300906052b0e03021a0500"
                     "040101"
                     "040102"
                     "020101");
}

// A successful OCSPResponse: responder by key, the time given and one single response.
std::string OneSingleResponse(const std::string& producedAt, const std::string& single) {
    // The responder is the context tag [2] around an octet string of two zero bytes. The
    // producedAt and single arguments must come in as finished elements; the single response gets
    // its surrounding list here.
    const std::string data = Tlv("30", "a20404020000" + producedAt + Tlv("30", single));
    // The signature is a bit string without bits. That is enough for the decoding tests, which do
    // not verify it.
    const std::string basic = Tlv("30", data + "300d06092a864886f70d01010b0500"
                                               "030100");
    // Status 0, then the explicit [0] around the response type and an octet string that holds the
    // basic response.
    return Tlv("30", "0a0100" + Tlv("a0", Tlv("30", "06092b0601050507300101" + Tlv("04", basic))));
}

} // namespace

TEST_F(OcspTest, OpensslRequestReadsAndWritesBack) {
    OCSPRequest request;
    Decode(request, ReadFile(OcspFixture("request.der")));
    // An assertion, since the next lines take elements 0 and 1 and must not run on a shorter list.
    ASSERT_EQ(request.tbs.list.size(), 2u);
    EXPECT_EQ(Hex(request.tbs.list.at(0)->id.serial), "1001");
    EXPECT_EQ(Hex(request.tbs.list.at(1)->id.serial), "1002");
    EXPECT_TRUE(request.tbs.list.at(0)->id.alg.is(Row::kSha1));
    EXPECT_EQ(request.tbs.list.at(0)->id.nameHash.Size(), 20u);
    ASSERT_EQ(request.tbs.ext.size(), 1u);
    EXPECT_TRUE(request.tbs.ext.at(0)->id.is(Row::kIdPkixOcspNonce));
    EXPECT_EQ(request.sig, nullptr);
    EXPECT_EQ(request.tbs.name, nullptr);

    const std::string original = ReqText(Blob(ReadFile(OcspFixture("request.der"))));
    // Compared through what openssl prints and not byte by byte: the encoder here writes version 0
    // explicitly, while a request may leave that default out.
    const std::string written = ReqText(BER::encodeToBlob(request.encode()));
    EXPECT_NE(written.find("Serial Number: 1001"), std::string::npos) << written;
    EXPECT_NE(written.find("Serial Number: 1002"), std::string::npos);
    // Takes everything from the nonce heading to the end of the text. A text without a nonce makes
    // find return npos and substr throw, so a lost nonce fails the test as well.
    const auto nonce = [](const std::string& t) { return t.substr(t.find("OCSP Nonce")); };
    EXPECT_EQ(nonce(written), nonce(original));
}

TEST_F(OcspTest, RequestWrittenFromScratch) {
    OCSPRequest request;
    // add() returns the interface type; the cast holds because this collection creates Request
    // elements.
    auto& entry = static_cast<Request&>(*request.tbs.list.add());
    entry.id.alg = HxCrypt::SHA1AlgorithmID();
    entry.id.nameHash = Blob(Bytes(20, 0x11));
    entry.id.keyHash = Blob(Bytes(20, 0x22));
    entry.id.serial = Blob(Bytes{0x00, 0x00, 0x7f}); // written minimal: 02 01 7f
    const std::string plain = Hex(BER::encodeToBlob(request.encode()));
    // Lengths add up from the inside: 11 + 22 + 22 + 3 = 58 (3a) for the CertID, 60 (3c) for the
    // request, 62 (3e) for the list, then 5 bytes of version and 64 of list make 69 (45), and the
    // outer sequence holds 71 (47).
    const std::string certID = "303a300906052b0e03021a05000414" + std::string(40, '1') + "0414" +
                               std::string(40, '2') + "02017f";
    EXPECT_EQ(plain, "3047"
                     "3045"
                     "a003020100"
                     "303e"
                     "303c" +
                         certID);

    HxCrypt::CCertName name;
    name.addAttribute(COID(Row::kCommonName), HxUtil::CText("Requestor"));
    request.tbs.createRequestorName();
    BER::CDecoder nameReader(HxCrypt::EncodeToBlob(name));
    // The name is carried over by encoding it and reading it back. The qualified call runs the
    // decode of IName itself, without virtual dispatch.
    request.tbs.name->X509::IName::decode(nameReader);
    auto* ext = static_cast<Ext*>(request.tbs.ext.add());
    ext->id = COID(Row::kIdPkixOcspNonce);
    // The extension value is itself an encoded octet string of eight bytes, hence the leading
    // 0408.
    ext->value = Blob(FromHex("04080102030405060708"));
    const HxUtil::CMemBlob der = BER::encodeToBlob(request.encode());
    // The explicit [1] around the directoryName choice [4]. The name is 22 bytes (16): 5 for the
    // attribute type, 11 for the nine-letter text and three two-byte headers. With the a416 header
    // that makes 24 (18).
    EXPECT_NE(Hex(der).find("a118a416"), std::string::npos) << Hex(der);
    const std::string text = ReqText(der);
    EXPECT_NE(text.find("Requestor Name: DirName:CN = Requestor"), std::string::npos) << text;
    EXPECT_NE(text.find("Serial Number: 7F"), std::string::npos) << text;
    EXPECT_NE(text.find("OCSP Nonce"), std::string::npos) << text;

    OCSPRequest back;
    Decode(back, ToBytes(der));
    ASSERT_NE(back.tbs.name, nullptr);
    EXPECT_EQ(Hex(BER::encodeToBlob(back.encode())), Hex(der));
}

TEST_F(OcspTest, ResponsesDecodeToWhatOpensslPrints) {
    const Bytes der = ReadFile(OcspFixture("response.der"));
    TempDir dir;
    WriteFile(dir.File("r.der"), der);
    // With -noverify openssl prints the response without needing a trusted signer.
    const std::string text = Shell("openssl ocsp -respin " + Quote(dir.File("r.der").string()) +
                                   " -resp_text -noverify 2>&1");
    Response r;
    Decode(r, der);
    EXPECT_EQ(r.status, 0u);
    const ResponseData& data = r.basic.data;
    ASSERT_GT(data.name.Size(), 0u);
    // The name arrives as a whole encoding, starting with its SEQUENCE tag, so CCertName can be
    // built from it directly.
    EXPECT_EQ(data.name.Data()[0], 0x30);
    EXPECT_EQ(HxUtil::ToString(HxCrypt::CCertName(data.name).toString()), "o=Fixture, cn=Test CA");
    ASSERT_TRUE(data.producedAt);
    EXPECT_EQ(Digits(*data.producedAt), OpensslTime(text.substr(text.find("Produced At"))));
    ASSERT_EQ(data.list.size(), 2u);
    const std::vector<std::string> thisUpdates = AllTimes(text, "This Update");
    const std::vector<std::string> nextUpdates = AllTimes(text, "Next Update");
    for (size_t i = 0; i < 2; ++i) {
        const Single& s = *data.list.at(i);
        // The fixture lists the good certificate first and the revoked one second, so the index
        // equals the expected status: 0 good, 1 revoked.
        EXPECT_EQ(s.status.status, i);
        EXPECT_EQ(Hex(s.id.serial), i ? "1002" : "1001");
        EXPECT_EQ(Digits(*s.thisUpdate), thisUpdates[i]);
        ASSERT_TRUE(s.nextUpdate);
        EXPECT_EQ(Digits(*s.nextUpdate), nextUpdates[i]);
    }
    const Revoked& revoked = data.list.at(1)->status.revoked;
    ASSERT_TRUE(revoked.time);
    EXPECT_EQ(Digits(*revoked.time), OpensslTime(text.substr(text.find("Revocation Time"))));
    EXPECT_EQ(revoked.reason, 1u);
    // A good status must leave the revocation fields untouched.
    EXPECT_FALSE(data.list.at(0)->status.revoked.time);
    ASSERT_EQ(data.ext.size(), 1u);
    EXPECT_TRUE(data.ext.at(0)->id.is(Row::kIdPkixOcspNonce));
    EXPECT_TRUE(r.basic.alg.is(Row::kSha256WithRSAEncryption));
    // 128 bytes are the signature of a 1024-bit RSA key, without the unused-bits byte of the bit
    // string.
    EXPECT_EQ(r.basic.sig.bytes().Size(), 128u);
    EXPECT_EQ(r.basic.certList.size(), 1u);
    // Response-side encoders write nothing.
    EXPECT_EQ(BER::encodedLength(r.encode()), 0u);
    EXPECT_EQ(BER::encodedLength(r.basic.encode()), 0u);
    EXPECT_EQ(BER::encodedLength(data.list.at(1)->encode()), 0u);

    // Responder by key: the key hash is the issuer key hash of the CertIDs.
    Response byKey;
    Decode(byKey, ReadFile(OcspFixture("response_bykey.der")));
    EXPECT_EQ(byKey.basic.data.name.Size(), 0u);
    EXPECT_EQ(Hex(byKey.basic.data.keyHash), Hex(byKey.basic.data.list.at(0)->id.keyHash));
    EXPECT_TRUE(byKey.basic.certList.empty());
}

TEST_F(OcspTest, ReadersRefuse) {
    // The code is that of the exception that reaches the caller, innermost that of its first
    // cause. Zero in both means the input must decode.
    struct Case {
        const char* name;
        std::string hex;
        bool response;
        uint32_t code, innermost;
    };
    // The GeneralizedTime 20240102030405Z: 15 characters, so length 0f.
    const std::string time = "180f32303234303130323033303430355a";
    // A single response with certStatus [3].
    const std::string badStatus = OneSingleResponse(time, Tlv("30", CertIdHex() + "8300" + time));
    // Statuses 4 and 7 lie outside the defined values and 01ff is -1, which must not be taken for
    // a large positive number. A status without response bytes is accepted. The dNS row puts the
    // dNSName x.y where a directoryName is read.
    const Case cases[] = {
        {"status 4", "30030a0104", true, OCSP::kResponseDecodeError, OCSP::kBadResponseStatus},
        {"status 7", "30030a0107", true, OCSP::kResponseDecodeError, OCSP::kBadResponseStatus},
        {"status -1", "30030a01ff", true, OCSP::kResponseDecodeError, OCSP::kBadResponseStatus},
        {"status 1 alone", "30030a0101", true, 0, 0},
        {"other type", "30120a0100a00d300b0603550403040430023000", true, OCSP::kResponseDecodeError,
         OCSP::kBadResponseType},
        {"cert status 3", badStatus, true, OCSP::kResponseDecodeError, 0x10000001u},
        {"version 1",
         "3009"
         "3007a003020101"
         "3000",
         false, OCSP::kRequestDecodeError, 0x22000013u},
        {"dNS requestor", "300b3009a1058203782e793000", false, OCSP::kRequestDecodeError,
         0x21000003u},
        {"no version",
         "30043002"
         "3000",
         false, 0, 0},
    };
    for (const Case& c : cases) {
        const Failure f = Catch([&] {
            if (c.response) {
                Response r;
                Decode(r, FromHex(c.hex));
                // Checked inside the lambda because r lives only there. The one response row with
                // code 0 carries status 1.
                if (!c.code) {
                    EXPECT_EQ(r.status, 1u);
                }
            } else {
                OCSPRequest r;
                Decode(r, FromHex(c.hex));
            }
        });
        EXPECT_EQ(f.code, c.code) << c.name;
        EXPECT_EQ(f.innermost, c.innermost) << c.name;
    }
}

TEST_F(OcspTest, UtcTimesRead) {
    // openssl writes GeneralizedTime only; every time here is a UTCTime.
    const auto utc = [](const std::string& text) {
        return Tlv("17", Hex(Bytes(text.begin(), text.end())));
    };
    // The tag [1] is implicit: it replaces the SEQUENCE tag, so the time and the explicit [0] with
    // reason 1 follow directly.
    const std::string revoked = Tlv("a1", utc("230615123456Z") + "a0030a0101");
    const std::string response = OneSingleResponse(
        utc("240105000000Z"),
        Tlv("30", CertIdHex() + revoked + utc("240104000000Z") + Tlv("a0", utc("240111000000Z"))));
    Response r;
    const Failure f = Catch([&] { Decode(r, FromHex(response)); });
    // Stops here on a failed decode, since the optionals read below would be empty.
    ASSERT_EQ(f.code, 0u);
    ASSERT_TRUE(r.basic.data.producedAt);
    EXPECT_EQ(Digits(*r.basic.data.producedAt), "20240105000000");
    ASSERT_EQ(r.basic.data.list.size(), 1u);
    const Single& s = *r.basic.data.list.at(0);
    EXPECT_EQ(s.status.status, 1u);
    ASSERT_TRUE(s.thisUpdate && s.nextUpdate && s.status.revoked.time);
    EXPECT_EQ(Digits(*s.thisUpdate), "20240104000000");
    EXPECT_EQ(Digits(*s.nextUpdate), "20240111000000");
    EXPECT_EQ(Digits(*s.status.revoked.time), "20230615123456");
    EXPECT_EQ(s.status.revoked.reason, 1u);
}

// The user's cancel inside a field passes out of the codecs unwrapped, writing and reading.
TEST_F(OcspTest, UserCancelPassesUnwrapped) {
    // Overrides one getter, used in writing, and one setter, used in reading, so that each
    // direction meets the exception in the middle of a codec.
    struct CancellingID : CertID {
        HxUtil::CMemBlob issuerNameHash() const override {
            throw HxUtil::SimpleException(0x10000014u, "test", 1);
        }
        void setSerialNumber(const HxUtil::IConstMem&) override {
            throw HxUtil::SimpleException(0x10000014u, "test", 2);
        }
    } id;
    // Building the encoder is enough to throw, as the name hash is fetched in encode() and no
    // output is needed. Comparing the outermost code shows any wrapping, which would put another
    // code there.
    EXPECT_EQ(Catch([&] { id.encode(); }).code, 0x10000014u);
    EXPECT_EQ(Catch([&] { Decode(id, FromHex(CertIdHex())); }).code, 0x10000014u);
}
