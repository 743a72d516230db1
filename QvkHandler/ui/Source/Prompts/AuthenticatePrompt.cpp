#include "QvkHandler/AuthenticatePrompt.h"

#include "QvkHandler/AuthenticateDlg.h"

#include "QvkHandlerEngine.h"

namespace QvkHandler {

namespace {

AuthenticatePrompt gPrompt;
QvkHandlerEngineFactory gEngineFactory = nullptr;
QvkHandlerShutdownHook gShutdownHook = nullptr;

CQvkHandlerEngine* NewEngineWithPrompt(int32_t userInterface) {
    if (!Prompt()) SetPrompt(&gPrompt);
    return gEngineFactory ? gEngineFactory(userInterface) : nullptr;
}

void ShutdownWithoutPrompt() {
    if (Prompt() == &gPrompt) SetPrompt(nullptr);
    if (gShutdownHook) gShutdownHook();
}

std::optional<osutil::SecretBytes> Ask(CAuthenticateDlg& dialog) {
    osutil::SecretBytes typed;
    if (!dialog.DoModal(typed)) return std::nullopt;
    return typed;
}

} // namespace

std::optional<osutil::SecretBytes> AuthenticatePrompt::AskPassword(const std::string& name,
                                                                   const std::string& note) {
    CAuthenticateDlg dialog(name, std::string(), note);
    return Ask(dialog);
}

std::optional<osutil::SecretBytes> AuthenticatePrompt::AskIDPassword(const HxPKI::Credential& id,
                                                                     const std::string&,
                                                                     const std::string& note) {
    CAuthenticateDlg dialog(id, std::string(), note);
    return Ask(dialog);
}

std::optional<osutil::SecretBytes> AuthenticatePrompt::AskPasswordOver(const CUIContext& context,
                                                                       const HxPKI::Credential* id,
                                                                       const std::string& name,
                                                                       const std::string& note) {
    if (id) {
        CAuthenticateDlg dialog(*id, std::string(), note, &context);
        return Ask(dialog);
    }
    CAuthenticateDlg dialog(name, std::string(), note, &context);
    return Ask(dialog);
}

void InstallAuthenticatePrompt() {
    if (GetQvkHandlerEngineFactory() == &NewEngineWithPrompt) return;
    gEngineFactory = GetQvkHandlerEngineFactory();
    gShutdownHook = GetQvkHandlerShutdownHook();
    SetQvkHandlerEngineFactory(&NewEngineWithPrompt);
    SetQvkHandlerShutdownHook(&ShutdownWithoutPrompt);
}

} // namespace QvkHandler
