// Do-not-show answers belong to the user: they outlive the host that stored them.
#include "ScopedProfile.h"
#include "core/Host.h"

#include <TarvUiAlert.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using tarv::host::Host;

namespace {

TEST(UiAnswers, StoredAnswersHoldAcrossHosts) {
    const std::string profile = std::filesystem::temp_directory_path() / "tarvix-answers-XXXXXX";
    std::string dir = profile;
    // mkdtemp replaces the X characters in place, hence the writable copy of the pattern.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    ScopedProfile scoped(dir);

    // Looks the entry up in the host it is given on each call, because Host::Reset puts another
    // host in place between the two blocks.
    auto store = [](Host& h) {
        return TarvEntry<TarvUiAlert::StoreAnswerProc>(h.Find("TarvView")->Hft(),
                                                       TarvUiAlert::kStoreAnswer);
    };
    auto read = [](Host& h) {
        return TarvEntry<TarvUiAlert::ReadAnswerProc>(h.Find("TarvView")->Hft(),
                                                      TarvUiAlert::kReadAnswer);
    };
    {
        Host& h = Host::Reset();
        EXPECT_EQ(read(h)("Quick:Replace"), 0);
        store(h)("Quick:Replace", 2); // "No, and don't ask again"
        store(h)("Quick:Keep", 1);
    }
    {
        Host& h = Host::Reset(); // a new run of the host
        // This host did not receive the store calls, so the answers have to come from the profile.
        EXPECT_EQ(read(h)("Quick:Replace"), 2);
        EXPECT_EQ(read(h)("Quick:Keep"), 1);
        EXPECT_EQ(read(h)("Quick:Other"), 0);
    }
    // The order matters: the profile is restored first, then the host is reset, so that the folder
    // is no longer in use when it is removed.
    scoped.Restore();
    Host::Reset();
    std::filesystem::remove_all(dir);
}

} // namespace
