// The security-policy sub-plug-in: its init and unload steps, and what the bundle installs of
// it into the bridge (the steps, the store the settings layer and the scripts use, the
// certificate-policy wizard of the crypt handler).
#pragma once

int SecPolicy_Init();   // 1 on success, 0 after a failure (reported)
int SecPolicy_Unload(); // 1 on success, 0 after a failure (reported)

// True when the host is the maker's document library without a viewer ("Product").
bool IsPDFLibraryHost();

void InstallSecPolicy();

// The store in the form the settings export and import use it (what start-up hands them).
class ISecPolicyStore;
ISecPolicyStore& SecPolicySettingsStore();

// The scripting layer's policies go through the store while the sub-plug-in runs.
void InstallScriptPolicies();
void RemoveScriptPolicies();
