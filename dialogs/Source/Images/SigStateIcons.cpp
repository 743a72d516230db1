#include "SigStateIcons.h"

namespace {
constexpr const char* kIcons[14] = {
    "A_Alert2_Lg_N.png",
    "A_SecurityCheckProgress_32x32_N.png",
    "A_SecurityBad_32x32_N.png",
    "A_SecurityProblem_32x32_N.png",
    "A_SecurityProblem_32x32_N.png",
    "A_SecurityValid_32x32_N.png",
    "A_SecurityValid_form_modified_32x32_N.png",
    "A_SecurityValid_32x32_N.png",
    "A_SecurityCheckProgress_32x32_N.png",
    "A_SecurityBad_32x32_N.png",
    "A_SecurityProblem_32x32_N.png",
    "A_SecurityProblem_32x32_N.png",
    "A_BlueSeal_Lg_N.png",
    "A_NavBarBlueSeal_form_modified_Lg_N.png",
};
} // namespace

const char* SigStatusIcon(int32_t state) {
    return state >= 0 && state < 14 ? kIcons[state] : nullptr;
}
