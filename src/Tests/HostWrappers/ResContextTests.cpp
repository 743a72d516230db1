// The plug-in's resource file and the two resource-context guards.
#include "ResTestSupport.h"

using tarv::host::Host;

namespace {

using ResContext = restest::ResHost;

// Checks that the guards switch the current resource file and the resource context, and put back
// what they found when their scope ends. Cur, ResErr and Context ask the host for this shared
// state, and each test confirms that the host's own file is current again. The plug-in's file
// comes from GetPluginResourceMap, which opens it once and then returns the same number, or gives
// -1 without a bundle.
int16_t Cur() {
    return HostEntry<TarvMacRes::CurResFileProc>(gMacintoshHFT, TarvMacRes::kCurResFile)();
}
int16_t ResErr() {
    return HostEntry<TarvMacRes::ResErrorProc>(gMacintoshHFT, TarvMacRes::kResError)();
}
// The context is a pointer to a file number held elsewhere, so the tests compare the pointer as
// well as the number behind it.
TarvRtkResContext Context() {
    auto ref =
        HostEntry<TarvViewRes::GetPluginRefProc>(gTarvViewQuenbryHFT, TarvViewRes::kGetPluginRef)();
    TarvRtkResContext c = nullptr;
    HostEntry<TarvViewRes::GetResContextProc>(gTarvViewQuenbryHFT, TarvViewRes::kGetResContext)(ref,
                                                                                                &c);
    return c;
}

TEST_F(ResContext, PluginMapIsOpenedOnceFromTheBundle) {
    int16_t map = GetPluginResourceMap();
    EXPECT_GT(map, kTarvHostResFile);
    EXPECT_EQ(GetPluginResourceMap(), map);
    EXPECT_EQ(Host::Get().CallCount("Macintosh", TarvMacRes::kBundleOpenResourceMap), 1u);
    // Getting the map must leave the host's file current; switching is left to the guards.
    EXPECT_EQ(Cur(), kTarvHostResFile);
}

TEST_F(ResContext, NestedGuardsRestoreInReverseOrder) {
    TarvRtkResContext hostContext = Context();
    int16_t map = GetPluginResourceMap();
    // A second bundle's map, for the inner guard to name.
    std::string other = bundle_ + "/Resources";
    TarvCFObject otherRef{kTarvCFMagic, 1, other.c_str(), nullptr};
    int16_t otherFile = HostEntry<TarvMacRes::BundleOpenResourceMapProc>(
        gMacintoshHFT, TarvMacRes::kBundleOpenResourceMap)(&otherRef);
    // Two different numbers are needed, or a missed switch between the files would not show.
    ASSERT_GT(otherFile, map);
    {
        StRtkResourceContext outer;
        EXPECT_EQ(Cur(), map);
        TarvRtkResContext outerContext = Context();
        ASSERT_NE(outerContext, nullptr);
        EXPECT_EQ(*outerContext, map);
        {
            StRtkResourceContext inner(&otherFile);
            EXPECT_EQ(Cur(), otherFile);
            // The guard installs the caller's pointer itself and not a copy, so the number must
            // outlive the guard.
            EXPECT_EQ(Context(), &otherFile);
            {
                // Without an argument the guard picks the plug-in's own map, even inside a guard
                // that names another file.
                StTarvResourceContext innermost;
                EXPECT_EQ(Cur(), map);
                StTarvResourceContext none(0); // 0 switches nothing
                EXPECT_EQ(Cur(), map);
            }
            EXPECT_EQ(Cur(), otherFile);
        }
        EXPECT_EQ(Cur(), map);
        EXPECT_EQ(Context(), outerContext);
    }
    EXPECT_EQ(Cur(), kTarvHostResFile);
    EXPECT_EQ(Context(), hostContext);
}

TEST_F(ResContext, WithoutABundleTheMapIsMinusOneAndNothingSwitches) {
    gPluginBundle = nullptr;
    // A number kept from an earlier call would otherwise still be returned, and the missing bundle
    // would not show.
    ForgetPluginResourceMap();
    EXPECT_EQ(GetPluginResourceMap(), -1);
    {
        StTarvResourceContext guard;
        EXPECT_EQ(Cur(), kTarvHostResFile);
        EXPECT_EQ(ResErr(), kTarvResFNotFound);
    }
    EXPECT_EQ(Cur(), kTarvHostResFile);
    // The string table is still reached through the access suite.
    TarvText t = NewText();
    LoadPluginString(1990, t);
    EXPECT_EQ(Utf8(t), "The security component could not be started.");
}

TEST_F(ResContext, GuardsRestoreWhenAnExceptionLeavesTheScope) {
    int16_t map = GetPluginResourceMap();
    try {
        StRtkResourceContext guard;
        EXPECT_EQ(Cur(), map);
        // Leaving the scope by the throw runs the guard's destructor before the handler, so the
        // check below sees the restored file.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(Cur(), kTarvHostResFile);
}

} // namespace
