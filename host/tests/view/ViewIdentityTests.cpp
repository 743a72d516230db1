// The user's identity items ("TarvView" 343 and 344): kept per item, read back by a new host
// from the profile, in a private file; bad texts raise, and so does a write that fails.
#include "PdfTestSupport.h"
#include "ScopedProfile.h"

#include "text/HostTexts.h"
#include "view/Identity.h"

#include "WriterFaults.h"
#include <TarvFileHFT.h>
#include <TarvTextHFT.h>
#include <TarvViewNotifyHFT.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace tarv::testing::pdf;
namespace text = tarv::host::text;
namespace view = tarv::host::view;

namespace {

using IdentityProc = void (*)(int32_t item, TarvText text);

class ViewIdentity : public HostTest {
protected:
    void SetUp() override {
        profile_.Use(tmp.Path().string());
        HostTest::SetUp();
    }
    void TearDown() override { profile_.Restore(); }
    ScopedProfile profile_;

    static void Set(int32_t item, const std::u16string& value) {
        TarvText t = text::NewText(value);
        Entry<IdentityProc>("TarvView", 344)(item, t);
        text::DestroyText(t);
    }
    static std::u16string Get(int32_t item) {
        TarvText t = text::NewText(u"stale");
        Entry<IdentityProc>("TarvView", 343)(item, t);
        std::u16string units = text::Units(t);
        text::DestroyText(t);
        return units;
    }
    TempDir tmp;
};

TEST_F(ViewIdentity, ItemsPersistInThePrivateProfileFile) {
    EXPECT_EQ(Get(0), u"");
    Set(0, u"Åsa Lindqvist");
    Set(2, u"line one\nline\ttwo");
    Set(7, u"a@example.org");
    Set(7, u"b@example.org");
    EXPECT_EQ(Get(0), u"Åsa Lindqvist");
    EXPECT_EQ(Get(1), u"");

    frame.reset();
    tarv::host::Host::Reset();
    frame.emplace();
    EXPECT_EQ(Get(0), u"Åsa Lindqvist");
    EXPECT_EQ(Get(2), u"line one\nline\ttwo");
    EXPECT_EQ(Get(7), u"b@example.org");
    Set(2, u""); // an empty value removes the item
    EXPECT_EQ(view::IdentityItem(2), "");

    struct stat st {};
    ASSERT_EQ(stat(view::IdentityFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(stat((view::IdentityFile() + ".tmp").c_str(), &st), 0);
}

// Each value line as the file may hold it, and the item it gives: hex of either case is read,
// anything else leaves the item out and the lines after it still count.
TEST_F(ViewIdentity, DamagedLinesAreSkipped) {
    struct Case {
        const char* value; // after "<item>\t"
        std::string item;  // what the item reads as; "" when the line is skipped
    };
    const Case cases[] = {
        {"6869", "hi"},      {"4A6b", "Jk"},     {"41", "A"},      {"", ""},
        {"zz", ""},          {"4g", ""},         {"414", ""},      {"41\r", ""},
        {" 4", ""},          {"+4", ""},         {"0x41", ""},     {"4 ", ""},
        {"c3a5", "\xc3\xa5"}, {"00", std::string(1, '\0')},
    };
    std::string file = "nonsense\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        file += std::to_string(i + 1) + "\t" + cases[i].value + "\n";
    WriteFile(view::IdentityFile(), file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(view::IdentityItem(static_cast<int32_t>(i + 1)), cases[i].item);
    }
}

TEST_F(ViewIdentity, AFailedWriteRaisesAndKeepsTheOldValue) {
    Set(1, u"kept");
    const std::string old = ReadFile(view::IdentityFile());
    {
        writerfaults::FileSizeLimit limit(1024); // as a full disk
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(RaisedBy([] { Set(1, std::u16string(1000, u'x')); }),
                  static_cast<uint32_t>(kTarvFileErrTooLarge));
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(view::IdentityFile()), std::string::npos) << said;
        EXPECT_NE(said.find(std::strerror(EFBIG)), std::string::npos) << said;
    }
    EXPECT_EQ(Get(1), u"kept");
    EXPECT_EQ(ReadFile(view::IdentityFile()), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);

    // A profile root that is a file: nothing can be written, and the caller hears of it.
    std::string file = tmp / "not-a-folder";
    WriteFile(file, "x");
    profile_.Use(file);
    frame.reset();
    tarv::host::Host::Reset();
    frame.emplace();
    EXPECT_EQ(RaisedBy([] { Set(1, u"value"); }), static_cast<uint32_t>(kTarvFileErrNotFound));
    EXPECT_EQ(Get(1), u"");
}

TEST_F(ViewIdentity, NullOrDeadTextsRaise) {
    EXPECT_EQ(RaisedBy([] { Entry<IdentityProc>("TarvView", 343)(0, nullptr); }),
              kTarvViewErrParameter);
    EXPECT_EQ(RaisedBy([] { Entry<IdentityProc>("TarvView", 344)(0, nullptr); }),
              kTarvViewErrParameter);
}

} // namespace
