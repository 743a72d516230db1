// The policy manager dialog in its two modes (managing over the active document, choosing),
// and the policy wizard it opens.
#pragma once
#include "SecPolicyMenus.h"

#include <TarvUiViewer.h>

#include <functional>
#include <string>

namespace secpolicy {

// Choosing mode over the options' filter ("SP_Handler", ...): 1 with the chosen identifier.
int32_t SecPolicy_ChoosePolicyDialog(SecPolicyDocContext* context, const CHxCab& options,
                                     std::string* id);

// The policy wizard (mode 0 create, 1 edit, 2 view, 3 copy) over the policy cabinet: 1 when
// the user finished it, 2 when cancelled, 0 when the kind of policy cannot be used.  Option 1:
// the certificate security of a document, which may keep its settings as a policy.  A wizard
// set in its place (tests) runs instead.
int32_t RunNewPolicyWizard(TarvUiWindow owner, uint16_t title, int32_t mode, TarvAtom handler,
                           CHxCab& policy, int32_t option = 0);
int32_t RunSPWizard(TarvUiWindow owner, uint16_t title, int32_t mode, TarvAtom handler,
                    CHxCab& policy, int32_t option = 0);
// The display text of the policy's "SP_ModifiedDate" (a host date of the general form), its
// line breaks flattened; "IDS_SECPOLICY_NOT_AVAILABLE" without one or when it does not parse.
void SecPolicy_ModifiedDateText(CHxText& out, const CHxCab& policy);

// Kinds the wizard takes: passwords, certificates, none chosen yet; the server kind when its
// engine is up.
bool IsPolicyHandlerUsable(TarvAtom handler);

void SetPolicyWizard(std::function<int32_t(TarvUiWindow, uint16_t, int32_t, TarvAtom, CHxCab&)> w);

} // namespace secpolicy
