// Lookups in the plug-in's own resource file leave the current file as it was.
#include "DialogTestSupport.h"
#include "HostAccess.h"
#include "ResourceLookup.h"
#include "StringTable.h"

#include <cstring>

using namespace dlgtest;

namespace {

struct Lookup : DialogTest {
    static int16_t Current() {
        // Asks the host itself, not the lookup code under test, which file is current.
        return HostEntry<TarvMacRes::CurResFileProc>(gMacintoshHFT, TarvMacRes::kCurResFile)();
    }
};

TEST_F(Lookup, FindsThePluginsStringsAndRestoresTheCurrentFile) {
    // Taken before the first lookup, since each lookup must leave this value in place, also the
    // one below that finds nothing and answers null.
    int16_t before = Current();
    TarvResHandle named = GetPluginNamedResource(kTarvResTypeString, "IDS_BED_Title");
    ASSERT_NE(named, nullptr);
    // A handle points to a pointer, so one dereference gives the characters.
    EXPECT_STREQ(*named, "Error");
    EXPECT_EQ(Current(), before);
    TarvResHandle numbered = GetPluginNumberedResource(
        kTarvResTypeString, static_cast<int16_t>(StringTableNumber("IDS_BED_More")));
    ASSERT_NE(numbered, nullptr);
    EXPECT_STREQ(*numbered, "More >>");
    EXPECT_EQ(GetPluginNamedResource(kTarvResTypeString, "IDS_NO_SUCH_STRING"), nullptr);
    EXPECT_EQ(Current(), before);
}

} // namespace
