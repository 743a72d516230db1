// Applying a policy to a document: the handler prepares the policy, the host's document-
// security command secures the document with the handler's crypt handler, and the handler may
// name the recipients, who become the document's mail recipients in scripts.
#pragma once
#include "SecPolicy/SecPolicyStore.h"

#include <TarvPDModelHFT.h>

#include <string>

// Throws sec_policy_error (kind 2 for a refusal or a cancel), general_error for an identifier
// neither stored nor reserved.
void SecPolicy_ApplyToDocument(CSecPolicyStore& store, const char* id, TarvPDDoc doc,
                               int32_t allowUI, void* context, const CHxCab* extraRecipients,
                               CHxCab* rejected, CHxCab* working);

// True when security changes of the document are refused (it, or the document whose view
// shows it, carries signatures); the refusal's text goes to message.
bool SecPolicy_RefuseSecurityChange(TarvPDDoc doc, CHxText* message);

// The policy manager in its choosing mode over the policies the options' filter matches, with
// no document: true with the chosen policy's identifier.  The scripts' chooser.
bool SecPolicy_ChooseForScript(const CHxCab& options, std::string& id);
