// "TarvViewUserInterface" entry 364 of the stand-in host: a file opened in the browser is
// recorded in the run's log and, with a browser folder, copied there; nothing is launched; a
// missing file or no path raises.
#include "TestFiles.h"
#include "TextHostTest.h"
#include "fs/FileSystem.h"
#include "ui/viewer/Browser.h"
#include "ui/script/ScriptedUser.h"

#include <TarvViewBrowserHFT.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace tarv::host;
using textdate::Entry;
using textdate::RaisedBy;

class Browser : public textdate::FramedHost {
protected:
    int32_t Open(const std::string& file) {
        TarvPath p = fs::NewPath(fs::DiskFileSys(), file);
        return Entry<TarvViewBrowser::OpenInBrowserProc>(
            "TarvViewUserInterface", TarvViewBrowser::kOpenInBrowser)(nullptr, p);
    }
    std::string dir = std::filesystem::path(::testing::TempDir()).lexically_normal().string();
};

TEST_F(Browser, AFileIsRecordedAndCopiedIntoTheBrowserFolder) {
    tarv::testing::WriteFile(dir + "/page.html", "<html></html>");
    EXPECT_EQ(Open(dir + "/page.html"), 0);
    std::filesystem::create_directories(dir + "/browser");
    ui::SetBrowserFolder(dir + "/browser");
    EXPECT_EQ(Open(dir + "/page.html"), 0);
    EXPECT_EQ(ui::BrowserOpened(),
              (std::vector<std::string>{dir + "/page.html", dir + "/page.html"}));
    EXPECT_EQ(tarv::testing::ReadFile(dir + "/browser/page.html"), "<html></html>");
    EXPECT_EQ(ui::Events().back(), "browser opens \"" + dir + "/page.html\"");
}

TEST_F(Browser, AMissingFileOrNoPathRaises) {
    EXPECT_EQ(RaisedBy([&] { Open(dir + "/missing.html"); }),
              static_cast<uint32_t>(kTarvFileErrNotFound));
    EXPECT_EQ(RaisedBy([&] {
                  Entry<TarvViewBrowser::OpenInBrowserProc>(
                      "TarvViewUserInterface", TarvViewBrowser::kOpenInBrowser)(nullptr, nullptr);
              }),
              kTarvErrFileParameter);
    EXPECT_TRUE(ui::BrowserOpened().empty());
}

} // namespace
