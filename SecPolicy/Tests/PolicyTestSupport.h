// Shared by the policy tests: a stand-in host on the test's profile with the sub-plug-in's
// handlers registered, restarts as the next run of the program finds the profile, and the
// policy file's bytes.
#pragma once
#include "HandlerIds.h"
#include "HandlerProcs.h"
#include "PolicyCabs.h"
#include "SecPolicyGlobals.h"

#include "SecPolicy/SecPolicyStore.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "HostTestRecords.h"
#include "PluginUtilsLockbox.h"
#include "SecretForms.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace policytest {

inline std::string Profile() {
    const char* home = std::getenv("TARVIX_HOME");
    return home ? home : "";
}

inline std::string PolicyFilePath() {
    return Profile() + "/User/Security/security-policy.tarvdata";
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A text of ASCII characters.
inline CHxText T(const std::string& ascii) {
    TarvText t = tarv::host::text::NewText(std::u16string(ascii.begin(), ascii.end()));
    CHxText copy(t);
    tarv::host::text::DestroyText(t);
    return copy;
}

inline std::string Utf8(const CHxText& text) {
    TarvText t = text.Text();
    return t && tarv::host::text::IsText(t) ? tarv::host::text::ToUTF8(tarv::host::text::Units(t))
                                            : "";
}

// Whether bytes hold the text in any form a store writes (see SecretForms.h).
inline bool HoldsAnyForm(const std::string& bytes, const std::string& ascii) {
    return secretforms::Holds(bytes, ascii);
}

inline std::string NameOf(const CHxCab& policy) {
    return Utf8(secpolicy::TextOf(policy, "SP_Name"));
}
inline std::string NameOf(TarvText text) {
    return text ? Utf8(CHxText(text)) : "";
}

class PolicyHost : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    // A new host on the profile, the handlers registered as start-up registers them.
    void Start(bool fips = false) {
        tarv::host::HostConfig cfg = tarv::host::HostConfig::Default();
        if (fips) cfg.configuration["FIPSMode"] = "1";
        ReleasePasswordLockbox(); // one a test of another kind left in the old host
        tarv::testing::BootHost(cfg);
        secpolicy::EnsureGlobals();
        secpolicy::SecPolicy_RegisterStandardHandler();
        secpolicy::SecPolicy_RegisterRizOreHandler();
        secpolicy::SecPolicy_RegisterKvtHandler();
    }
    void Stop() {
        secpolicy::SecPolicy_UnregisterKvtHandler();
        secpolicy::SecPolicy_UnregisterRizOreHandler();
        secpolicy::SecPolicy_UnregisterStandardHandler();
        secpolicy::DestroyGlobals();
        ReleasePasswordLockbox(); // its store lives in this host's memory
    }
    void Restart(bool fips = false) {
        Stop();
        Start(fips);
    }

    static CSecPolicyStore& Store() { return SecPolicy_GetPolicyStore(); }
    static TarvAtom Atom(const char* name) { return secpolicy::Atom(name); }

    // A password policy of that name with the handler data given.
    static CHxCab PasswordPolicy(const std::string& name, int32_t revision = 4,
                                 int32_t perms = 0x4) {
        CHxCab p;
        p.PutAtom("SP_Handler", Atom(secpolicy::kStandardName));
        p.PutText("SP_Name", T(name).Text());
        CHxCab data;
        data.PutInt("Revision", revision);
        data.PutInt("PDPerms", perms);
        data.PutBool("NewUserPW", true);
        p.PutCab("SP_HandlerData", data.Handover());
        return p;
    }

    // The identifiers of the visible policies passing the filter, in order.
    static std::vector<std::string> Listed(const CHxCab& filter = CHxCab()) {
        CHxCab list = SecPolicy_GetPolicies(Store(), filter);
        std::vector<std::string> ids;
        for (int32_t i = 0; list.HasKey(std::to_string(i).c_str()); ++i) {
            CHxCab p = CHxCab::Borrow(secpolicy::SubCab(list, std::to_string(i).c_str()));
            ids.push_back(secpolicy::StringOf(p, "SP_Id"));
        }
        return ids;
    }
};

} // namespace policytest
