// The states of an opened FDF's signature that let the signer's trust pass on, and the image
// each shows.
#include "FDFOpen/FDFOpenDialogs.h"

#include <RizOreDialogs/SigStatusIcons.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Class 4 is the valid one, reached here by the states 5, 6, 7, 12 and 13. The states 14 and -1
// lie just outside the range 0 to 13 and give class 0 without an icon, while state 0 has the same
// class but an icon of its own.
TEST(FDFSignatureClass, OnlyValidStatesPassTheTrustOn) {
    struct Case {
        int32_t state;
        int32_t cls;
        const char* icon; // null: the alert image
    } cases[] = {
        {0, 0, "A_Alert2_Lg_N.png"},
        {1, 1, "A_SecurityCheckProgress_32x32_N.png"},
        {2, 2, "A_SecurityBad_32x32_N.png"},
        {3, 3, "A_SecurityProblem_32x32_N.png"},
        {4, 3, "A_SecurityProblem_32x32_N.png"},
        {5, 4, "A_SecurityValid_32x32_N.png"},
        {6, 4, "A_SecurityValid_form_modified_32x32_N.png"},
        {7, 4, "A_SecurityValid_32x32_N.png"},
        {8, 1, "A_SecurityCheckProgress_32x32_N.png"},
        {9, 2, "A_SecurityBad_32x32_N.png"},
        {10, 3, "A_SecurityProblem_32x32_N.png"},
        {11, 3, "A_SecurityProblem_32x32_N.png"},
        {12, 4, "A_BlueSeal_Lg_N.png"},
        {13, 4, "A_NavBarBlueSeal_form_modified_Lg_N.png"},
        {14, 0, nullptr},
        {-1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(FDFSignatureClass(c.state), c.cls);
        const char* icon = SigStatusIcon(c.state);
        // A missing icon is compared as "", because a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(std::string(icon ? icon : ""), std::string(c.icon ? c.icon : ""));
    }
}

} // namespace
