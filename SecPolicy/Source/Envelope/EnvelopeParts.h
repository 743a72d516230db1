// What the secure-envelope wizard's steps and the building of the envelope share: the choices
// the steps make, the sender's line, and the module's host calls.
#pragma once
#include "CHxPathName.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "PathNameCopies.h"
#include "StringTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace eEnvelope {

inline constexpr const char* kModule = "eEnvelopeWizard";

// The record the steps fill and the building reads.
struct WizardData {
    HxUtil::CPtrList<CHxPathName> documents; // owned copies, in the order chosen
    CHxPathName templatePath;
    std::string policyId;
    int32_t delivery = 1;
    int32_t minViewerVersion = 5;
};

inline int32_t Ids(const char* name) {
    return StringTableNumber(name);
}
template <class F, class... A> auto Call(const HostTable& t, unsigned n, A... a) {
    return HostCall(kModule, static_cast<int32_t>(n), [&] { return HostEntry<F>(t, n)(a...); });
}

// "Name <mail>" of the user's identity (the family name first in a CJK language).
std::string SenderLine();

// The envelope from the choices: the template's copy with the documents attached, the policy
// applied and the sender, recipient and date filled in; opened in a window for the mail
// delivery, closed otherwise.  Failures are reported to the user.
void BuildEnvelope(const WizardData& data);

} // namespace eEnvelope
