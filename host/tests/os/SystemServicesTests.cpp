// The system services of the "Macintosh" table: "sysv", the desktop folder, a bundle's
// resource files, and URL shortcuts written from a template and read back by python's
// configparser.
#include "PdfTestSupport.h"
#include "ScopedProfile.h"
#include "TestFiles.h"

#include "os/SystemServices.h"

#include <TarvMacSystemHFT.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace tarv::testing::pdf;
using tarv::testing::ReadFile;
using tarv::testing::Shell;
using tarv::testing::TempDir;
using tarv::testing::WriteFile;
namespace MS = TarvMacSystem;
namespace stdfs = std::filesystem;

namespace {

// Fixture for calls looked up by name in the "Macintosh" table. Each test gets its own temporary
// home, so what the calls create lands there and is gone afterwards.
class SystemServices : public HostTest {
protected:
    // The base sets up first, then the profile is pointed at the temporary home. The desktop test
    // relies on this: the folder it gets back must lie directly under home_.
    void SetUp() override {
        HostTest::SetUp();
        profile_.Use(home_.Path().string());
    }
    // Runs before any member is destroyed, so the frame ends while the profile and its folder
    // still exist.
    void TearDown() override { frame.reset(); }
    // Copies a returned string and gives the original back to the host, so the pointer must not be
    // used afterwards. Null becomes "<null>", which lets a refused call be compared like any other
    // result.
    static std::string Taken(char* s) {
        std::string out = s ? s : "<null>";
        if (s) tarv::host::Host::Get().Free(s);
        return out;
    }
    // The URL goes over as pointer and length, so line breaks and NUL bytes inside it reach the
    // call. The name stays a plain pointer so that null can be passed too.
    int16_t Shortcut(const std::string& tmpl, const std::string& folder, const char* name, const std::string& url) {
        return Entry<MS::WriteURLShortcutProc>("Macintosh", MS::kWriteURLShortcut)(
            tmpl.c_str(), folder.c_str(), name, url.data(), static_cast<int32_t>(url.size()));
    }
    // The URL that configparser reads from the shortcut.
    static std::string ReadURL(const std::string& file) {
        // The raw parser does no % interpolation, so "%26" comes back as written. It folds key
        // case and rejects duplicates, so an old "url" line left beside the new "URL" would fail
        // here. The path sits in single quotes and must contain none.
        auto r = Shell("/usr/bin/python3 -c 'import configparser,sys; c=configparser.RawConfigParser(); "
                       "c.read(sys.argv[1], encoding=\"utf-8\"); print(c[\"InternetShortcut\"][\"URL\"], end=\"\")' '" +
                       file + "'");
        return r.status == 0 ? r.out : "<error " + r.out + ">";
    }
    // Declared before profile_, so it is destroyed after it.
    TempDir home_;
    ScopedProfile profile_;
};

TEST_F(SystemServices, SystemVersionAndDesktop) {
    auto gestalt = Entry<MS::GestaltProc>("Macintosh", MS::kGestalt);
    int32_t v = 7;
    EXPECT_EQ(gestalt(kTarvGestaltSystemVersion, &v), kTarvSysNoErr);
    EXPECT_EQ(v, 0x1040);
    tarv::host::os::SetSystemVersion(0x1039);
    EXPECT_EQ(gestalt(kTarvGestaltSystemVersion, &v), kTarvSysNoErr);
    EXPECT_EQ(v, 0x1039);
    v = 7;
    // An unknown selector must leave the output alone: v keeps the 7 set just before.
    EXPECT_EQ(gestalt(TarvResType("xxxx"), &v), kTarvSysGestaltUndefSelector);
    EXPECT_EQ(v, 7);
    // The frame goes before the host is reset and a new one is made after. The entry is then
    // looked up again instead of reusing gestalt, which came from the earlier host.
    frame.reset(); // a new host answers 10.4 again
    tarv::host::Host::Reset();
    frame.emplace();
    EXPECT_EQ(Entry<MS::GestaltProc>("Macintosh", MS::kGestalt)(kTarvGestaltSystemVersion, &v), kTarvSysNoErr);
    EXPECT_EQ(v, 0x1040);

    auto find = Entry<MS::FindFolderProc>("Macintosh", MS::kFindFolder);
    // A non-null start value, never dereferenced, shows that a failing call itself sets the path
    // to null.
    char* path = reinterpret_cast<char*>(1);
    EXPECT_EQ(find(kTarvUserDomain, TarvResType("pref"), 0, &path), kTarvSysFileNotFound);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(find(-32766, kTarvDesktopFolderType, 0, &path), kTarvSysFileNotFound); // another domain
    ASSERT_EQ(find(kTarvUserDomain, kTarvDesktopFolderType, 0, &path), kTarvSysNoErr);
    const std::string desktop = Taken(path);
    EXPECT_EQ(desktop, home_.Path().string() + "/Desktop");
    struct stat st;
    // The test never creates this folder, so it must exist by the time the call returns, open to
    // its owner only.
    ASSERT_EQ(stat(desktop.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SystemServices, BundleResourcePaths) {
    TempDir bundle;
    stdfs::create_directories(bundle.Path() / "Resources/webloc");
    WriteFile(bundle.Path() / "Resources/webloc/template.webloc", "x");
    WriteFile(bundle.Path() / "Resources/top.txt", "y");
    TarvCFObject ref{kTarvCFMagic, 1, nullptr, nullptr};
    const std::string folder = bundle.Path().string();
    // ref only borrows this buffer, so folder must stay alive and unchanged through the calls
    // below.
    ref.path = folder.c_str();
    auto copy = Entry<MS::BundleCopyResourcePathProc>("Macintosh", MS::kBundleCopyResourcePath);
    EXPECT_EQ(Taken(copy(&ref, "template", "webloc", "webloc")), folder + "/Resources/webloc/template.webloc");
    EXPECT_EQ(Taken(copy(&ref, "top", "txt", nullptr)), folder + "/Resources/top.txt");
    struct Row {
        const char *name, *ext, *sub;
    } missing[] = {{"template", "webloc", nullptr}, {"other", "webloc", "webloc"}, {"webloc", "", nullptr},
                   {"../Resources/top", "txt", nullptr}, {"top", "txt", ".."}, {"template", "webloc", "webloc/"}};
    // Subfolders are not searched unless named, and a directory is no resource. "../Resources/top"
    // and "webloc/" would both lead to existing files, yet they give null as well.
    for (const Row& r : missing)
        EXPECT_EQ(Taken(copy(&ref, r.name, r.ext, r.sub)), "<null>") << r.name << "." << r.ext;
    EXPECT_EQ(Taken(copy(nullptr, "top", "txt", nullptr)), "<null>");
}

TEST_F(SystemServices, URLShortcutFromTemplate) {
    TempDir work;
    const std::string tmpl = work / "template.webloc";
    // The template holds a URL key in an earlier section and a lower-case, spaced one in the right
    // section; only the second may be replaced.
    WriteFile(tmpl, "; made by hand\r\n[Other]\r\nURL=keep-me\r\n[InternetShortcut]\r\nIconIndex=0\r\n url = about:blank\r\n"
                    "Hotkey=0\r\n");
    const std::string desktop = work / "Desktop";
    stdfs::create_directory(desktop);
    const std::string target = desktop + "/Online Meeting.webloc";
    const std::string address = "https://help.example.test/redirect/hosted_startmeeting?prod=X&sci=a%26b+c";
    ASSERT_EQ(Shortcut(tmpl, desktop, "Online Meeting.webloc", address), kTarvSysNoErr);
    EXPECT_EQ(ReadURL(target), address);
    // Only the section's URL changes; every other line stays.
    EXPECT_EQ(ReadFile(target), "; made by hand\r\n[Other]\r\nURL=keep-me\r\n[InternetShortcut]\r\nIconIndex=0\r\nURL=" +
                                    address + "\r\nHotkey=0\r\n");

    // A second shortcut replaces the first; failures leave it as it was and no temporary file.
    ASSERT_EQ(Shortcut(tmpl, desktop, "Online Meeting.webloc", "https://x.example.test/2"), kTarvSysNoErr);
    EXPECT_EQ(ReadURL(target), "https://x.example.test/2");
    const std::string before = ReadFile(target);
    const std::string noURL = work / "nourl.webloc";
    // The only URL key stands in a later section, so the search has to end at the next header and
    // report kTarvResNotFound.
    WriteFile(noURL, "[InternetShortcut]\nIconIndex=0\n[Other]\nURL=x\n");
    struct Row {
        std::string tmpl, folder;
        const char* name;
        std::string url;
        int16_t code;
    } rows[] = {
        {tmpl, desktop, "Online Meeting.webloc", "https://x.example.test/\r\nIconFile=/etc/passwd", kTarvSysParamErr},
        {tmpl, desktop, "Online Meeting.webloc", std::string("https://x\0y", 10), kTarvSysParamErr},
        {tmpl, desktop, "../Online Meeting.webloc", "https://x.example.test/3", kTarvSysParamErr},
        {tmpl, desktop, "..", "https://x.example.test/3", kTarvSysParamErr},
        {tmpl, desktop, nullptr, "https://x.example.test/3", kTarvSysParamErr},
        {work / "absent.webloc", desktop, "Online Meeting.webloc", "https://x.example.test/3", kTarvSysFileNotFound},
        {tmpl, work / "nowhere", "Online Meeting.webloc", "https://x.example.test/3", kTarvSysFileNotFound},
        {noURL, desktop, "Online Meeting.webloc", "https://x.example.test/3", kTarvResNotFound},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Shortcut(r.tmpl, r.folder, r.name, r.url), r.code) << (r.name ? r.name : "<null>") << " " << r.url.size();
        EXPECT_EQ(ReadFile(target), before);
    }
    std::vector<std::string> left;
    for (const auto& e : stdfs::directory_iterator(desktop)) left.push_back(e.path().filename().string());
    // Comparing the whole listing catches any extra file, and with a single name the unspecified
    // directory order does not matter.
    EXPECT_EQ(left, std::vector<std::string>{"Online Meeting.webloc"});
}

} // namespace
