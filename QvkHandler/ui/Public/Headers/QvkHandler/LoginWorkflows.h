// The settings' interactive logins over the password dialog: a token or digital ID logged in
// from a list, a digital-ID file unlocked, a digital-ID file added after asking for its
// password.  Each asks three times at most; Cancel ends at once.
#pragma once
#include <QvkHandler/PasswordChecks.h>
#include <RizOreDialogs/UIContext.h>

#include <HxPKI/Credential.h>
#include <HxPKI/Providers/FileCredentialProvider.h>
#include <osutil/SecretBytes.h>

#include <string>

class CQvkHandlerEngineImpl;

namespace QvkHandler {

// The token login workflow: the object's own step, or its PIN or password asked with the
// prompt "<token label text>: <name>".  True when it no longer needs a login.
bool QvkHandlerWorkflows_LoginCredential(HxPKI::IAuthenticatable& object, const std::string& name);
// The file's password asked under its name: true when the file opened.
bool QvkHandlerWorkflows_UnlockCredentialFile(HxCrypt::ICredentialFile& file);
// Adds the PKCS#12 file at path to the engine's file provider with the password asked under
// the file's name: true when it was added.
bool SCCredPropHandler_AddDigitalID(const std::string& path, CQvkHandlerEngineImpl& engine);
// The login of a roaming-credential account (any login conversation of that kind): nothing
// when it needs none; a workflow run by a wizard (state 5) or a dialog sequence (state 6) over
// parent titled "IDS_CDW_AUTHENTICATE_TITLE"; the password dialog with the caller's title and
// prompt for state 3, three times at most, "IDS_SC_RC_PasswordFailed" after a refusal.  The
// busy cursor is on around every call into the conversation.  The state it ends in.
uint32_t QvkHandlerWorkflows_LoginAccount(HxUtil::MultiSession* parent,
                                          HxPKI::IAuthenticatable& account, const std::string& title,
                                          const std::string& prompt, const CUIContext& context);
// The change-password dialog over the context: true with the new password (UTF-8) once the
// current one was verified and the new one accepted.
bool QvkHandlerWorkflows_ChangePassword(const CUIContext& context, const std::string& title,
                                        const PasswordPredicate& current,
                                        const PasswordPredicate& qualifier,
                                        osutil::SecretBytes& newPassword);

} // namespace QvkHandler
