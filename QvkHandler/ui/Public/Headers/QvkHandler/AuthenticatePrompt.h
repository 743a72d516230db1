// The engine's prompt answered by the password dialog: each question shows CAuthenticateDlg
// for the digital ID once, with the engine's note; a digital ID at hand is named by its
// certificate's subject, which 'Show' opens in the viewer.
#pragma once
#include "QvkHandler/EngineGlobal.h"

namespace QvkHandler {

class AuthenticatePrompt : public IPrompt {
public:
    std::optional<osutil::SecretBytes> AskPassword(const std::string& name,
                                                   const std::string& note) override;
    std::optional<osutil::SecretBytes> AskIDPassword(const HxPKI::Credential& id,
                                                     const std::string& name,
                                                     const std::string& note) override;
    std::optional<osutil::SecretBytes> AskPasswordOver(const CUIContext& context,
                                                       const HxPKI::Credential* id,
                                                       const std::string& name,
                                                       const std::string& note) override;
};

// Puts the dialog prompt in force for the handler's engines: every new engine the handler
// record makes finds it installed (unless another prompt is), and the handler's shut-down
// takes it away again.  Call once, after InstallQvkHandlerEngine.
void InstallAuthenticatePrompt();

} // namespace QvkHandler
