// The settings' interactive logins over the password dialog: a token or digital ID logged in
// from a list, a digital-ID file unlocked, a digital-ID file added after asking for its
// password.  Each asks three times at most; Cancel ends at once.
#pragma once
#include <HxPKI/Credential.h>
#include <HxPKI/Providers/FileCredentialProvider.h>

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

} // namespace QvkHandler
