#include "SecPolicyGlobals.h"

#include <HxUtil/Exception.h>

namespace secpolicy {
namespace {
std::unique_ptr<SecPolicyGlobals> gGlobals;
constexpr const char* kModule = "SecPolicy_miPI";
} // namespace

SecPolicyGlobals* Globals() {
    return gGlobals.get();
}

SecPolicyGlobals& EnsureGlobals() {
    if (!gGlobals) gGlobals = std::make_unique<SecPolicyGlobals>();
    return *gGlobals;
}

void DestroyGlobals() {
    if (!gGlobals) return;
    gGlobals->prefs.reset();
    gGlobals->store.reset();
    gGlobals->dmbRecord.reset();
    gGlobals->ui.reset();
    gGlobals.reset();
}

} // namespace secpolicy

using namespace secpolicy;

CSecPolicyStore& SecPolicy_GetPolicyStore() {
    SecPolicyGlobals* g = Globals();
    if (!g) throw HxUtil::CErr(kModule, __LINE__);
    if (!g->store) g->store = std::make_unique<CSecPolicyStore>();
    return *g->store;
}

CSecPolicyPrefs& SecPolicy_GetPrefs() {
    SecPolicyGlobals* g = Globals();
    if (!g) throw HxUtil::CErr(kModule, __LINE__);
    if (!g->prefs) g->prefs = std::make_unique<CSecPolicyPrefs>();
    return *g->prefs;
}

void SecPolicy_DestroyStore() {
    DestroyGlobals();
}
