// The one table of a signature state's status images.
#include "RizOreDialogs/SigStatusIcons.h"

#include <gtest/gtest.h>

#include <string>

// Compares SigStatusIcon with the expected file name for each listed state, then probes outside
// the list. A failing comparison prints the state number, so the wrong pair can be found without a
// debugger.
TEST(SigStatusIcons, EveryStateHasItsImageAndOtherStatesNone) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "A_Alert2_Lg_N.png"},
        {1, "A_SecurityCheckProgress_32x32_N.png"},
        {2, "A_SecurityBad_32x32_N.png"},
        {4, "A_SecurityProblem_32x32_N.png"},
        {6, "A_SecurityValid_form_modified_32x32_N.png"},
        {7, "A_SecurityValid_32x32_N.png"},
        {12, "A_BlueSeal_Lg_N.png"},
        {13, "A_NavBarBlueSeal_form_modified_Lg_N.png"},
    };
    for (auto& [state, icon] : cases)
        EXPECT_EQ(std::string(SigStatusIcon(state)), icon) << state;
    // The highest listed state is 13, so 14 lies just past it and -1 below the lowest. Both must
    // give a null pointer, not a fallback image.
    EXPECT_EQ(SigStatusIcon(14), nullptr);
    EXPECT_EQ(SigStatusIcon(-1), nullptr);
}
