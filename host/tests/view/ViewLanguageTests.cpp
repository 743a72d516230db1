// The user-interface language code ("TarvView" 8): "ENU" by default, the environment's code for
// a process, cut to the caller's 16-byte buffer, and a null buffer raises.
#include "PdfTestSupport.h"

#include "view/Language.h"

#include <TarvViewLanguageHFT.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace tarv::testing::pdf;

namespace {

// Calls the entry with a buffer four bytes longer than the size it may fill. Those four hold 0x55
// and must still do so afterwards, so a write past the limit fails the test.
std::string Code() {
    char buf[TarvViewLanguage::kLanguageCodeSize + 4];
    std::memset(buf, 0x55, sizeof buf);
    std::memset(buf, 0, TarvViewLanguage::kLanguageCodeSize);
    Entry<TarvViewLanguage::GetLanguageCodeProc>("TarvView", TarvViewLanguage::kGetLanguageCode)(
        buf);
    for (unsigned i = TarvViewLanguage::kLanguageCodeSize; i < sizeof buf; ++i)
        EXPECT_EQ(buf[i], 0x55) << "written past the buffer";
    return buf;
}

class ViewLanguage : public HostTest {
protected:
    void TearDown() override { unsetenv("TARVIX_LANGUAGE"); }
    // The environment is changed before the old frame is dropped and a host is set up again, so
    // that the new host starts with the value under test.
    void Restart(const char* env) {
        if (env) setenv("TARVIX_LANGUAGE", env, 1);
        else unsetenv("TARVIX_LANGUAGE");
        frame.reset();
        HostTest::SetUp();
    }
};

TEST_F(ViewLanguage, CodeComesFromTheRunOrTheEnvironment) {
    // An empty variable is not the same as an unset one: it gives "" and not "ENU". The long value
    // is cut to 15 characters, "a-language-code", which leaves the sixteenth byte for the
    // terminator.
    const struct {
        const char* env;
        std::string code;
    } cases[] = {
        {nullptr, "ENU"},
        {"DEU", "DEU"},
        {"", ""},
        {"a-language-code-longer-than-sixteen", "a-language-code"},
    };
    for (const auto& c : cases) {
        Restart(c.env);
        EXPECT_EQ(Code(), c.code) << (c.env ? c.env : "(unset)");
    }
    // The environment still holds the long code from the last case, so this also shows that a code
    // set during the run wins over it.
    tarv::host::view::SetLanguageCode("JPN");
    EXPECT_EQ(Code(), "JPN");
}

TEST_F(ViewLanguage, NullBufferRaises) {
    EXPECT_EQ(RaisedBy([] {
                  Entry<TarvViewLanguage::GetLanguageCodeProc>(
                      "TarvView", TarvViewLanguage::kGetLanguageCode)(nullptr);
              }),
              0x40000001u);
}

} // namespace
