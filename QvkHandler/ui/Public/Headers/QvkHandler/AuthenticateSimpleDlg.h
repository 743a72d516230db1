// The user name and password a server or proxy asks the HTTP transport for: which server and
// realm ask and why, whether the previous attempt failed, and the two fields.
#pragma once
#include <osutil/SecretBytes.h>

#include <TarvUiViewer.h>

#include <cstdint>
#include <string>

constexpr int32_t kAuthenticateSimpleResource = 20116; // "rtkAuthenticateSimple"

// The texts it shows, in UTF-8; an empty note shows "IDS_PROXY_AUTHNOTE", an empty label
// keeps the resource's, other empty texts leave their items as designed.
struct SimpleAuthenticationTexts {
    std::string note, userLabel, passwordLabel, server, realm, reason, failure;
};

class CRtkAuthenticateSimple {
public:
    // userOut and passwordOut belong to the caller and are written only by an OK.
    CRtkAuthenticateSimple(std::string* userOut, osutil::SecretBytes* passwordOut,
                           SimpleAuthenticationTexts texts);
    // True unless the user cancelled.  OK needs a user name; an empty password field leaves
    // passwordOut as it was.  The window (none: no parent) parents the dialog.
    bool DoModal(TarvUiWindow parent = nullptr);

private:
    std::string* userOut_;
    osutil::SecretBytes* passwordOut_;
    SimpleAuthenticationTexts texts_;
};

namespace QvkHandler {
// Gives the HTTP transport's question for a user name and password to this dialog: the server
// and realm of the request, the transfer's reason, and "IDS_PROXY_FAILURE" after an attempt.
void InstallSimpleAuthentication();
} // namespace QvkHandler
