// The engine's services behind the signing dialog: the identities it offers for a signing
// request, and the login of the one the user chose.
#pragma once
#include <RizOre/SigDict/SigningWorkflow.h>

// Writes one identity per signing candidate of the request's engine (preferred first, under
// the request's constraints); with refresh the identities are enumerated anew.
void QvkHandler_ListSigningIDs(const SigningWorkflowRequest& request,
                               const SigningWorkflow::DigitalIDSink& sink, bool refresh);
// Logs the identity in with the password (none: without one where the identity allows it) and
// prepares the request's signing session: non-zero when the identity can sign.
int32_t QvkHandler_LoginFromContext(const SigningWorkflowRequest& request,
                                    const SigningWorkflow::DigitalID& id,
                                    const osutil::SecretBytes* password);
// Runs the add-digital-ID wizard of the request's engine, the logins it needs parented by the
// request's document: true when the user finished it; found receives the certificates (DER)
// of the IDs the run discovered.
bool QvkHandler_AttachLoginatorUI(const SigningWorkflowRequest& request,
                                  std::vector<HxUtil::CMemBlob>& found);
// Hands them to the signature layer's workflow.
void InstallQvkHandlerSigningServices();
