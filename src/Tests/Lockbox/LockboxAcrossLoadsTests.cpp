// The process's lockbox across loads of the plug-in: after the unload, a load in a new host
// with another profile opens that profile's store, through the same lockbox object the
// callers kept, and finds nothing of the store the first load used.
#include "LifecycleSupport.h"

#include "LockboxTestSupport.h"
#include "PluginUtilsLockbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using lockboxtest::Ids;
using lockboxtest::Text;

// The secret of the entry, "" when there is none.
std::string Secret(CPasswordLockbox& box, const std::string& id) {
    CHxText user;
    HxCrypt::CSecData secret;
    if (!box.GetEntry(id.c_str(), user, secret)) return "";
    const std::string text = lockboxtest::Bytes(secret);
    return text.substr(0, text.find('\0'));
}

fs::path Store(const std::string& profile) {
    return fs::path(profile) / "User" / "Security" / "lb.dat";
}

class LockboxAcrossLoads : public lifecycle::PluginHost {
protected:
    void TearDown() override {
        lifecycle::PluginHost::TearDown();
        std::error_code ec;
        for (const std::string& p : more_)
            fs::remove_all(p, ec);
    }
    // The plug-in starts as the host starts it.
    void Load() {
        Import();
        ASSERT_EQ(PluginInit(), 1u);
    }
    std::string NewProfile() {
        std::string tmpl = (fs::temp_directory_path() / "tarv-plugin-profile-XXXXXX").string();
        more_.push_back(mkdtemp(tmpl.data()));
        return more_.back();
    }
    // A new host on the profile; the plug-in's state is as its unload left it.
    void BootHostOn(const std::string& profile) {
        setenv("TARVIX_HOME", profile.c_str(), 1);
        tarv::testing::BootHost();
        ResetResourceState();
        tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle_);
    }

    std::vector<std::string> more_;
};

TEST_F(LockboxAcrossLoads, EachLoadUsesTheStoreOfItsOwnProfile) {
    const std::string first = profile_;
    Load();
    CPasswordLockbox& box = GetPasswordLockbox(); // kept, as the import clients keep it
    std::string a;
    box.AddEntry(a, Text("alice"), HxUtil::CText("first-profile-secret"));
    ASSERT_TRUE(fs::exists(Store(first)));
    ASSERT_EQ(PluginUnload(), 1u);
    const std::string firstBytes = lockboxtest::Slurp(Store(first));

    const std::string second = NewProfile();
    BootHostOn(second);
    Load();
    EXPECT_EQ(Secret(box, a), "");
    EXPECT_TRUE(Ids(box, Text("alice")).empty());
    std::string b;
    box.AddEntry(b, Text("alice"), HxUtil::CText("second-profile-secret"));
    ASSERT_TRUE(fs::exists(Store(second)));
    struct stat st;
    ASSERT_EQ(stat(Store(second).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(Ids(box, Text("alice")), (std::vector<std::string>{b}));
    EXPECT_EQ(Secret(box, b), "second-profile-secret");
    EXPECT_EQ(lockboxtest::Slurp(Store(first)), firstBytes); // the first profile's store was not written
    ASSERT_EQ(PluginUnload(), 1u);

    // A third load, on the first profile again, finds its entry and not the second's.
    BootHostOn(first);
    Load();
    EXPECT_EQ(Secret(box, a), "first-profile-secret");
    EXPECT_EQ(Secret(box, b), "");
    EXPECT_EQ(Ids(box, Text("alice")), (std::vector<std::string>{a}));
    ASSERT_EQ(PluginUnload(), 1u);
}

} // namespace
