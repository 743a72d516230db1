#include "SecPolicyMenus.h"
namespace secpolicy {
int32_t SecPolicy_ManagePolicies(SecPolicyDocContext&, std::string*) { return 0; }
}
