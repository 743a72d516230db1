// The hosted services' settings: the preference section "HostedServices" and the lock-down
// keys of "FeatureLockdown" that concern them.
#pragma once
#include "CSubPluginPrefs.h"

// Keys of "HostedServices".
constexpr const char* kPrefMeetingURL = "Meeting:URL";
constexpr const char* kPrefLastTunerURL = "Meeting:LastTunerURL";
constexpr const char* kPrefUseEnvelope = "ProtectPDF:UseEnvelope";
constexpr const char* kPrefMeetingInfo = "MeetingInfo"; // a whole cabinet of the section
// Keys of "FeatureLockdown".
constexpr const char* kLockdownMeetingURL = "HostedServices:Meeting:URL";
constexpr const char* kLockdownShowMeets = "HostedServices:ProtectPDF:ShowMeets";

// The one process-wide preference object of the section, made on the first call.
CHostedServicesPrefs& GetHostedServicesPrefs();
