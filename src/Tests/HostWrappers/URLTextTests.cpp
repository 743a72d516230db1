// Host texts from URL bytes, against an independent reading of the same rule with Python's
// urllib.parse: the decoding when it is well-formed UTF-8 with a multi-byte sequence, else the
// source as Latin-1; "%00" is not decoded into a text.  Failures free what they made.
#include "CUtil.h"
#include "URLTexts.h"

#include "HostFrame.h"
#include "HostTestRecords.h"
#include "TestHost.h"

#include "HxUtil/Encoding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace text = tarv::host::text;

namespace {

// Lower-case hex, as Python's bytes.hex().
std::string Hex(const std::string& s) {
    HxUtil::CMemBlob hex =
        HxUtil::EncodeHex(HxUtil::CConstMem(s.data(), static_cast<uint32_t>(s.size())));
    std::string h(reinterpret_cast<const char*>(hex.Data())); // the text ends in a zero
    for (char& c : h)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return h;
}

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// The rule, read with urllib: the strict decoding (no "%" without two hex digits), or where
// that holds a zero byte the decoding of the escapes of 0x80 to 0xFF only, when it is UTF-8
// with a character above U+007F; otherwise the source as Latin-1.  One hex line of UTF-8 each.
const char* kRule = R"(
import re, sys, urllib.parse as p
def utf8(b):
    try:
        u = b.decode('utf-8')
    except UnicodeDecodeError:
        return None
    return u if any(ord(c) > 0x7f for c in u) else None
for h in sys.argv[1:]:
    s = bytes.fromhex(h[1:])
    u = None
    if not re.search(rb'%(?![0-9A-Fa-f]{2})', s):
        u = utf8(p.unquote_to_bytes(s))
        if u is not None and '\x00' in u:
            high = re.sub(rb'%([89A-Fa-f][0-9A-Fa-f])', lambda m: bytes([int(m.group(1), 16)]), s)
            u = utf8(high)
    print('x' + (u if u is not None else s.decode('latin-1')).encode('utf-8').hex())
)";

class URLText : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    static std::string Utf8(TarvText t) { return text::ToUTF8(text::Units(t)); }
    static std::string FromURLBytes(const std::string& in) {
        TarvText t = HX_HOST_CALL(
            "test", NewHostTextFromURLBytes(in.data(), static_cast<uint32_t>(in.size()), false));
        std::string s = Utf8(t);
        text::DestroyText(t);
        return s;
    }
};

TEST_F(URLText, AgreesWithUrllibOnTheRule) {
    const std::vector<std::string> inputs = {
        "%C3%A9",
        "%E9",
        "caf\xE9",
        "%41%C3%A9",
        "plain",
        "%41",
        "%00",
        "%00%C3%A9",
        "a%00b\xE9",
        "%2F%C3%A9%2f",
        "%2F",
        "%zz%C3%A9",
        "%C3%A9%",
        "%C3%A9%4",
        "%C3",
        "%F0%9F%98%80",
        "%C0%AF%C3%A9",
        "%ED%A0%80",
        "%F4%90%80%80",
        "\xC3\xA9",
        "%e2%82%ac %20#",
        "http://h/%E2%82%AC?q=%26",
        "",
        std::string("\x01\x7F\x80\xFF", 4),
    };
    std::string command = "/usr/bin/python3 -c \"$RULE\"";
    for (auto& in : inputs)
        command += " x" + Hex(in);
    setenv("RULE", kRule, 1);
    std::istringstream out(RunCommand(command));
    unsetenv("RULE");
    for (auto& in : inputs) {
        SCOPED_TRACE(Hex(in));
        std::string expected;
        ASSERT_TRUE(out >> expected);
        EXPECT_EQ("x" + Hex(FromURLBytes(in)), expected);
    }
    // The zero-terminated form, and the form that decodes only high bytes.
    TarvText t = HX_HOST_CALL("test", NewHostTextFromURLString("%41%C3%A9", true));
    EXPECT_EQ(Utf8(t), "%41\xC3\xA9");
    text::DestroyText(t);
    EXPECT_EQ(CUtil::URLStringToText("a%C3%A9").GetUnitCount(), 2);
}

TEST_F(URLText, FailuresFreeWhatTheyMade) {
    auto& host = tarv::host::Host::Get();
    const size_t texts = text::LiveTexts(), blocks = host.LiveBlocks();
    try {
        HX_HOST_CALL("test", SetHostTextFromURLBytes(nullptr, "%C3%A9", 6, false));
        FAIL();
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), kTarvTextErrParameter);
    }
    host.FailNextAllocations(1);
    try {
        HX_HOST_CALL("test", NewHostTextFromURLBytes("%C3%A9", 6, false));
        FAIL();
    } catch (const asraise_error& e) {
        EXPECT_EQ(e.Code(), kHostErrNoMemory);
    }
    EXPECT_EQ(text::LiveTexts(), texts);
    EXPECT_EQ(host.LiveBlocks(), blocks);
    EXPECT_EQ(host.FrameDepth(), 0u);
}

} // namespace
