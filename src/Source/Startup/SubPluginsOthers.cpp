// The steps of the security-policy and hosted-meeting sub-plug-ins that start-up and unload
// run.  Their commands, menus and stores arrive with those sub-plug-ins.
#include "CPrefsCab.h"
#include "ReportException.h"
#include "SubPlugins.h"

namespace {
constexpr uint32_t kErrContextInit = 1990;
}

bool SecPolicyInit() {
    try {
        return true;
    } catch (...) {
        ReportException(kErrContextInit, 368, "SecPolicy_miPI");
        return false;
    }
}

void SecPolicyUnload() {
    try {
    } catch (...) {
        ReportException(kErrContextInit, 395, "SecPolicy_miPI");
    }
}

bool StartMeetingInit() {
    try {
        CPrefsCab lockDown("FeatureLockdown");
        // The meeting command and tool button arrive with the sub-plug-in; the setting is read.
        if (TarvText url = lockDown.GetText("HostedServices:Meeting:URL"))
            CHxText::Attach(url).Release(false);
        return true;
    } catch (...) {
        ReportException(kErrContextInit, 104, "StartMeeting_miPI");
        return false;
    }
}

void StartMeeting_Unload() {}
