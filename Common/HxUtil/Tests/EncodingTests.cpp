#include "HxUtil/Encoding.h"
#include "HxUtil/Exception.h"
#include "TestHost.h"
#include "ToolOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace HxUtil;
using tarv::host::Host;
using testtools::ReadFile;
using testtools::RunTool;

const std::string kData = HXUTIL_TESTDATA;

CConstMem View(const std::string& s) {
    return CConstMem(s.data(), static_cast<uint32_t>(s.size()));
}

std::string Str(const IConstMem& m) {
    return m.Size() ? std::string(reinterpret_cast<const char*>(m.Data()), m.Size()) : "";
}

// The text of an encoder's result: every byte before the terminating zero, which must be last.
std::string Text(const CMemBlob& m) {
    EXPECT_GE(m.Size(), 1u);
    if (m.Size() == 0) return "";
    EXPECT_EQ(m.Data()[m.Size() - 1], 0) << "ends in one zero byte";
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size() - 1);
}

std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return s;
}

uint32_t CaughtCode(const std::function<void()>& f, uint32_t* cause = nullptr) {
    try {
        f();
    } catch (const SimpleException& e) {
        if (cause) {
            auto* c = dynamic_cast<const SimpleException*>(e.Cause());
            *cause = c ? c->Code() : 0;
        }
        return e.Code();
    }
    return 0;
}

class Encoding : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    void TearDown() override { EXPECT_EQ(Host::Get().LiveBlocks(), 0u); }
};

TEST_F(Encoding, HexAndBase64AgreeWithXxdAndBase64) {
    std::vector<size_t> lengths = {0, 1, 2, 3, 4, 5, 6, 7, 29, 30, 31, 57, 58, 59, 255, 256, 1000};
    for (size_t n : lengths) {
        SCOPED_TRACE("length " + std::to_string(n));
        std::string bytes = Bytes(n, static_cast<unsigned>(n) + 1);

        std::string hex = RunTool("xxd -p | tr -d '\\n' | tr a-f A-F", bytes);
        EXPECT_EQ(Text(EncodeHex(View(bytes))), hex);
        EXPECT_EQ(Str(DecodeHex(View(RunTool("xxd -p", bytes)))), bytes); // lower case, lines

        std::string b64 = RunTool("base64 -w0", bytes);
        EXPECT_EQ(Text(EncodeBase64(View(bytes))), b64);
        EXPECT_EQ(Str(DecodeBase64(View(b64))), bytes);
        EXPECT_EQ(Str(DecodeBase64(View(RunTool("base64 -w 16", bytes)))), bytes);
    }
}

TEST_F(Encoding, Hex) {
    EXPECT_EQ(EncodeHex(CConstMem("\x01\xAB", 2)).Size(), 5u);
    EXPECT_EQ(Text(EncodeHex(CConstMem("\x01\xAB", 2))), "01AB");
    EXPECT_EQ(Text(EncodeHex(CConstMem())), "");

    struct {
        std::string bytes;
        uint32_t group;
        std::string text;
    } grouped[] = {
        {"\x01", 2, "01"},
        {"\x01\x02\x03", 4, "0102 03"},
        {"\x01\x02\x03", 2, "01 02 03"},
        {"\x01\x02", 1, "0 1 0 2"},
        {"\x01\x02\x03", 3, "010 203"},
        {"\x01\x02", 0, "0102"},
        {"", 4, ""},
    };
    for (auto& c : grouped) {
        CMemBlob out = EncodeHex(View(c.bytes), c.group);
        EXPECT_EQ(Text(out), c.text);
        uint32_t digits = 2 * static_cast<uint32_t>(c.bytes.size());
        uint32_t expectedSize = c.group ? digits + (digits + c.group - 1) / c.group : digits + 1;
        if (digits == 0) expectedSize = 1;
        EXPECT_EQ(out.Size(), expectedSize) << c.text;
    }

    struct {
        std::string text, bytes;
    } decoded[] = {
        {"0a:1B", "\x0A\x1B"},
        {"ABC", std::string("\xAB\xC0", 2)},
        {"xyz", ""},
        {"", ""},
        {"0 1\r\n2", std::string("\x01\x20", 2)},
    };
    for (auto& c : decoded)
        EXPECT_EQ(Str(DecodeHex(View(c.text))), c.bytes) << c.text;
}

TEST_F(Encoding, Base64Decoding) {
    struct {
        std::string text, bytes;
    } cases[] = {
        {"-_-_", Str(DecodeBase64(View("+/+/")))}, // URL-safe letters
        {"YQ", "a"},
        {"YWI", "ab"},
        {"YW Jj\n", "abc"},
        {"=Y=Q=", "a"},
        {"", ""},
        {"====", ""},
        {"YR==", "a"}, // surplus low bits are dropped
    };
    for (auto& c : cases)
        EXPECT_EQ(Str(DecodeBase64(View(c.text))), c.bytes) << c.text;

    for (std::string dangling : {"Y", "YWJjZ", "YWJj Z===", "Zm9vY"}) {
        uint32_t cause = 0;
        EXPECT_EQ(CaughtCode([&] { DecodeBase64(View(dangling)); }, &cause), kErrDecode);
        EXPECT_EQ(cause, kErrBase64Dangling) << dangling;
    }
}

TEST_F(Encoding, Base64Layout) {
    EXPECT_EQ(Text(EncodeBase64(View("a"))), "YQ==");
    EXPECT_EQ(Text(EncodeBase64(View("ab"))), "YWI=");
    EXPECT_EQ(Text(EncodeBase64(View(""))), "");
    EXPECT_EQ(Text(EncodeBase64(View("abcdefgh"), 4, "\r\n")), "YWJj\r\nZGVm\r\nZ2g=");
    EXPECT_EQ(Text(EncodeBase64(View("abc"), 4, "\n")), "YWJj");
    EXPECT_EQ(Text(EncodeBase64(View("abcd"), 3, "-x=")), "YWJ  =jZA  ===");
    EXPECT_EQ(Text(EncodeBase64(View("abcd"), 0, "\n")), "YWJjZA==");
    EXPECT_EQ(Text(EncodeBase64(View("abcd"), 3, nullptr)), "YWJjZA==");
}

TEST_F(Encoding, FailuresAreWrapped) {
    Host::Get().FailNextAllocations(1);
    uint32_t cause = 0;
    EXPECT_EQ(CaughtCode([] { EncodeHex(CConstMem("ab", 2)); }, &cause), kErrEncode);
    EXPECT_EQ(cause, 0x10000002u);
    Host::Get().FailNextAllocations(1);
    EXPECT_EQ(CaughtCode([] { DecodeBase64(CConstMem("YWJj", 4)); }, &cause), kErrDecode);
    EXPECT_EQ(cause, 0x10000002u);
}

// Collects the blocks a parse writes.
struct Blocks : CBase, IOutputIterator<const PEMThingy> {
    std::vector<PEMThingy>* out;
    explicit Blocks(std::vector<PEMThingy>& v) : out(&v) {}
    IOutputIterator* Clone() const override { return new Blocks(*this); }
    void Put(const PEMThingy& b) override { out->push_back(b); }
};

std::vector<PEMThingy> Parse(const std::string& text) {
    std::vector<PEMThingy> v;
    Blocks sink(v);
    ParsePEM(View(text), sink);
    return v;
}

TEST_F(Encoding, PEMBlocksMatchOpenssl) {
    const std::string cert = ReadFile(kData + "/cert.pem"), two = ReadFile(kData + "/two.pem");
    const std::string crl = ReadFile(kData + "/crl.pem"),
                      trusted = ReadFile(kData + "/trusted.pem");
    const std::string certDer = ReadFile(kData + "/cert.der");
    {
        auto blocks = Parse(two);
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[0].kind, PEMThingy::kCertificate);
        EXPECT_EQ(blocks[1].kind, PEMThingy::kCertificate);
        EXPECT_EQ(blocks[0].label, "CERTIFICATE");
        EXPECT_EQ(Str(blocks[0].data), certDer);
        EXPECT_EQ(Str(blocks[1].data), ReadFile(kData + "/cert2.der"));
        auto crlBlocks = Parse(crl);
        ASSERT_EQ(crlBlocks.size(), 1u);
        EXPECT_EQ(crlBlocks[0].kind, PEMThingy::kCRL);
    }

    const char* certLabels[] = {"CERTIFICATE", "TRUSTED CERTIFICATE", "X509 CERTIFICATE"};
    auto decodeCert = [&](const std::string& text) {
        return Str(DecodePEM(View(text), certLabels[0], certLabels[1], certLabels[2]));
    };
    EXPECT_EQ(decodeCert(cert), certDer);
    EXPECT_EQ(decodeCert(cert), RunTool("openssl x509 -outform DER", cert));
    EXPECT_EQ(decodeCert(trusted), ReadFile(kData + "/trusted.der"));
    EXPECT_EQ(Str(DecodePEM(View(crl), "X509 CRL")), ReadFile(kData + "/crl.der"));
    EXPECT_EQ(Str(DecodePEM(View(crl), "X509 CRL")), RunTool("openssl crl -outform DER", crl));
    EXPECT_EQ(CaughtCode([&] { decodeCert(two); }), kErrPEMAmbiguous);
    EXPECT_EQ(CaughtCode([&] { decodeCert(crl); }), kErrPEMNotFound);
    EXPECT_EQ(CaughtCode([&] { decodeCert(""); }), kErrPEMNotFound);
}

TEST_F(Encoding, MalformedPEM) {
    const std::string cert = ReadFile(kData + "/cert.pem");
    std::string mismatched = cert;
    mismatched.replace(mismatched.rfind("CERTIFICATE"), 11, "CERTIFICATX");
    EXPECT_TRUE(Parse(mismatched).empty());
    EXPECT_EQ(Parse(mismatched + cert).size(), 1u) << "the scan goes on after a dropped block";

    std::string truncated = cert.substr(0, cert.find("-----END "));
    EXPECT_EQ(Parse(cert + truncated).size(), 1u);
    for (size_t cut = 0; cut < cert.size(); cut += 7) // every truncation ends cleanly
        EXPECT_LE(Parse(cert.substr(0, cut)).size(), 1u);
    EXPECT_TRUE(Parse("-----BEGIN CERTIFICATE").empty());
    EXPECT_TRUE(Parse("-----BEGIN X-----YQ==-----END X").empty());

    auto blocks = Parse("junk-----BEGIN X-----\nHeader: vv\n\nYQ==\n-----END X-----junk");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].kind, PEMThingy::kOther);
    EXPECT_EQ(blocks[0].data.Size(), 7u) << "header letters are decoded as data";

    uint32_t cause = 0;
    EXPECT_EQ(CaughtCode([] { Parse("-----BEGIN X-----Y-----END X-----"); }, &cause), kErrDecode);
    EXPECT_EQ(cause, kErrBase64Dangling);
}

} // namespace

namespace {

// Random texts made of armour pieces, Base64 letters and noise, each in a block of exactly
// its size, so that the sanitizer sees any read past the end.
TEST_F(Encoding, ArbitraryInputStaysInBounds) {
    const char* pieces[] = {"-----BEGIN ", "-----END ", "-----", "X", "CERTIFICATE",
                            "YQ",          "=",         "\n",    "%", "A",
                            "0f",          ":",         "\xFF",  "-", "_"};
    std::vector<PEMThingy> blocks;
    Blocks sink(blocks);
    unsigned seed = 1;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        int n = static_cast<int>((seed = seed * 1103515245 + 12345) >> 16) % 12;
        for (int i = 0; i < n; ++i)
            text += pieces[((seed = seed * 1103515245 + 12345) >> 16) % std::size(pieces)];
        std::vector<uint8_t> exact(text.begin(), text.end());
        CConstMem in(exact.empty() ? nullptr : exact.data(), static_cast<uint32_t>(exact.size()));
        EXPECT_LE(DecodeHex(in).Size(), exact.size() / 2 + 1);
        for (auto call : {+[](const IConstMem& m) { DecodeBase64(m); },
                          +[](const IConstMem& m) { DecodePEM(m, "X"); }}) {
            try {
                call(in);
            } catch (const SimpleException& e) {
                EXPECT_TRUE(e.Code() == kErrDecode || e.Code() == kErrPEMNotFound ||
                            e.Code() == kErrPEMAmbiguous)
                    << std::hex << e.Code();
            }
        }
        try {
            ParsePEM(in, sink);
        } catch (const SimpleException& e) {
            EXPECT_EQ(e.Code(), kErrDecode);
        }
        blocks.clear();
    }
}

} // namespace
