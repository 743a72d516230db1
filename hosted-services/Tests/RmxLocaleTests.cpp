// The rights-management languages and server address as the envelope choice reads them.
#include "AggTestSupport.h"
#include "CHxText.h"
#include "CPrefsCab.h"
#include "RmxLocale.h"

namespace {

class RmxLocale : public aggtest::AggTest {};

TEST_F(RmxLocale, OnlyTheFourLanguagesExactly) {
    EXPECT_TRUE(IsSupportedRmxLocale()); // "en-us" unless set
    struct Row {
        const char* code;
        bool supported;
    } rows[] = {{"fr-fr", true}, {"de-de", true}, {"ja-jp", true}, {"en-gb", false},
                {"EN-US", false}, {"en-us ", false}, {"", false}};
    for (const Row& r : rows) {
        tarv::host::view::SetInterfaceLanguage(r.code);
        EXPECT_EQ(IsSupportedRmxLocale(), r.supported) << r.code;
    }
}

TEST_F(RmxLocale, ServerAddressFromTheSecuritySettings) {
    EXPECT_EQ(NewRmxServerURLText(), nullptr);
    CHxText url("https://policy.example.test", TextEncoding::PDFText);
    CPrefsCab("Security").PutText("Rmx:ServerURL", url.Text());
    CHxText got = CHxText::Adopt(NewRmxServerURLText());
    ASSERT_NE(got.Text(), nullptr);
    EXPECT_EQ(got.CompareExact(url), 0);
}

} // namespace
