// The policy manager and its wizard run by the scripted user: the bundle's texts and layouts,
// the sub-plug-in started, the policies added, and the manager run without a document.
#pragma once
#include "PolicyTestSupport.h"

#include "PolicyStudio.h"
#include "SecPolicyMenus.h"
#include "SecPolicyText.h"

#include "SecPolicy/SecPolicyStartup.h"

#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "CResContext.h"
#include "PluginMain.h"
#include "PluginUtilsLockbox.h"

#include <TarvCF.h>

#include <unistd.h>

namespace policytest {

namespace ui = tarv::host::ui;
using ui::ItemRef;

constexpr const char* kStudio = "CRtkPolicyStudio";

inline std::string Failed() {
    std::string all;
    for (const std::string& f : ui::Failures())
        all += f + "\n";
    return all;
}

class PolicyStudio : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle's texts and layouts.
        static std::string bundle =
            (std::filesystem::path(__FILE__).parent_path() / "../../bundle").string();
        static TarvCFObject ref{kTarvCFMagic, 1, bundle.c_str(), nullptr};
        gPluginBundle = &ref;
        ReleasePasswordLockbox(); // one a test of another kind left in the old host
        tarv::testing::BootHost();
        ResetResourceState();
        tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle);
        ASSERT_EQ(SecPolicy_Init(), 1);
        for (const char* id : {secpolicy::kStdDefaultId, secpolicy::kPkiDefaultId})
            SecPolicy_SetFavorite(Store(), id, false);
        secpolicy::PendingServiceCalls().clear();
        // The wizard's calls are recorded.
        secpolicy::SetPolicyWizard([](TarvUiWindow, uint16_t, int32_t mode, TarvAtom, CHxCab&) {
            secpolicy::PendingServiceCalls().push_back("policy wizard mode " + std::to_string(mode));
            return 2;
        });
    }
    void TearDown() override {
        secpolicy::SetPolicyWizard(nullptr);
        EXPECT_EQ(SecPolicy_Unload(), 1);
        // As the bundle's unload does: the lockbox's store lives in this host's memory.
        ReleasePasswordLockbox();
        gPluginBundle = nullptr;
        ResetResourceState();
    }
    static CSecPolicyStore& Store() { return SecPolicy_GetPolicyStore(); }
    std::string Add(const std::string& name, bool favourite, int32_t category = 2) {
        CHxCab p;
        p.PutAtom("SP_Handler", secpolicy::Atom(secpolicy::kStandardName));
        p.PutText("SP_Name", T(name).Text());
        if (category != 2) p.PutInt("SP_Category", category);
        CHxCab data;
        data.PutInt("Revision", 3);
        p.PutCab("SP_HandlerData", data.Handover());
        std::string id;
        SecPolicy_CreatePolicy(Store(), p, &id);
        SecPolicy_SetFavorite(Store(), id, favourite);
        return id;
    }
    // Runs the manager without a document; answers whether it ended with item 1.
    int32_t Manage(ui::Script script) {
        failures_ = ui::Failures().size();
        ui::SetScript(std::move(script));
        secpolicy::SecPolicyDocContext none;
        std::string id;
        return secpolicy::SecPolicy_ManagePolicies(none, &id);
    }
    // Failures of the scripted user in the last run.
    size_t NewFailures() const { return ui::Failures().size() - failures_; }
    size_t failures_ = 0;
    static bool Favourite(const std::string& id) { return SecPolicy_IsFavorite(Store(), id); }
    static ui::Script Studio() { return ui::Script().Dialog(kStudio); }
    static ItemRef I(const char* code) { return ItemRef::Code(code); }
    std::string Temp(const std::string& name) {
        return Profile() + "/../studio-" + std::to_string(getpid()) + "-" + name;
    }
};

} // namespace policytest
