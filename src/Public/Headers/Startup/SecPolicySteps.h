// The security-policy sub-plug-in's init and unload steps, which its own library supplies
// (the bundle installs them); without them both steps do nothing.
#pragma once

struct SecPolicySteps {
    bool (*init)() = nullptr; // true on success
    bool (*unload)() = nullptr;
};
void SetSecPolicySteps(SecPolicySteps steps);
