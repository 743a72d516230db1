// The steps of the security-policy and hosted-meeting sub-plug-ins that start-up and unload
// run: the security policies' own steps are installed by the bundle; the meetings' commands,
// menus and stores arrive with that sub-plug-in.
#include "CPrefsCab.h"
#include "ReportException.h"
#include "SubPlugins.h"
#include "SecPolicySteps.h"
#include "StartMeetingSteps.h"

namespace {
constexpr uint32_t kErrContextInit = 1990;
}

namespace {
SecPolicySteps& InstalledSecPolicySteps() {
    static SecPolicySteps steps;
    return steps;
}
} // namespace

void SetSecPolicySteps(SecPolicySteps steps) {
    InstalledSecPolicySteps() = steps;
}

// The sub-plug-in's own steps report their failures; what escapes them is reported here.
bool SecPolicyInit() {
    try {
        auto init = InstalledSecPolicySteps().init;
        return init ? init() : true;
    } catch (...) {
        ReportException(kErrContextInit, 368, "SecPolicy_miPI");
        return false;
    }
}

void SecPolicyUnload() {
    try {
        if (auto unload = InstalledSecPolicySteps().unload) unload();
    } catch (...) {
        ReportException(kErrContextInit, 395, "SecPolicy_miPI");
    }
}

namespace {
StartMeetingSteps& InstalledStartMeetingSteps() {
    static StartMeetingSteps steps;
    return steps;
}
} // namespace

void SetStartMeetingSteps(StartMeetingSteps steps) {
    InstalledStartMeetingSteps() = steps;
}

bool StartMeetingInit() {
    try {
        if (auto init = InstalledStartMeetingSteps().init) return init();
        CPrefsCab lockDown("FeatureLockdown");
        // Without the sub-plug-in's own step the setting is read and nothing is registered.
        if (TarvText url = lockDown.GetText("HostedServices:Meeting:URL"))
            CHxText::Adopt(url).Release(false);
        return true;
    } catch (...) {
        ReportException(kErrContextInit, 104, "StartMeeting_miPI");
        return false;
    }
}

void StartMeetingUnload() {
    try {
        if (auto unload = InstalledStartMeetingSteps().unload) unload();
    } catch (...) {
        ReportException(kErrContextInit, 140, "StartMeeting_miPI");
    }
}
