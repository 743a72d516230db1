#include "QvkHandler/Loginator.h"

#include "CaughtFailure.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/WorkflowDrivers.h"
#include "QvkHandler/Workflows.h"

#include "EngineInternal.h"

namespace QvkHandler {

namespace {

std::string NameOf(HxPKI::IAuthenticatable& object) {
    auto* id = dynamic_cast<HxPKI::Credential*>(&object);
    return id ? ToUtf8(id->GetDisplayName()) : std::string();
}

HxUtil::MultiSession* ContextOf(HxPKI::IAuthenticatable& object) {
    auto* id = dynamic_cast<HxPKI::Credential*>(&object);
    return id ? id->GetContext() : nullptr;
}

// Three attempts at most, over the parent's window; a cancel or the third refusal leaves the
// password wanted.
uint32_t AskPassword(HxPKI::IAuthenticatable& object, TarvUiWindow parent) {
    IPrompt* prompt = Prompt();
    if (!prompt) return HxPKI::kNeedsPassword;
    const std::string name = NameOf(object);
    const auto* id = dynamic_cast<const HxPKI::Credential*>(&object);
    const CUIContext context = QvkHandlerWorkflows_UIContextForView(parent);
    std::string note = ResourceText("IDS_EnterRevCheckPwd");
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<osutil::SecretBytes> typed = prompt->AskPasswordOver(context, id, name, note);
        if (!typed) return HxPKI::kNeedsPassword;
        const uint32_t state = object.LoginWithPassword(SecretText(*typed));
        if (state != HxPKI::kNeedsPassword) return state;
        note = ResourceText("IDS_CredAuthTrouble");
    }
    return HxPKI::kNeedsPassword;
}

// The object's own login workflow, shown by the driver of its kind.
uint32_t RunWorkflow(HxPKI::IAuthenticatable& object, bool wizard) {
    std::unique_ptr<HxUtil::IWorkflowDriver> driver =
        MakeLoginDriver(wizard, ContextOf(object), "IDS_CDW_AUTHENTICATE_TITLE");
    object.LoginWithDriver(*driver);
    return object.GetLoginState();
}

} // namespace

uint32_t Loginator::Login(HxPKI::IAuthenticatable& object, uint32_t) {
    const uint32_t state = object.GetLoginState();
    switch (state) {
    case HxPKI::kNeedsNoPassword:
        object.LoginWithoutPassword();
        return HxPKI::kNeedsNoPassword;
    case HxPKI::kNeedsPassword:
        return AskPassword(object, parent_);
    case HxPKI::kNeedsWizard:
        return RunWorkflow(object, true);
    case HxPKI::kNeedsDialogs:
        return RunWorkflow(object, false);
    default:
        return state;
    }
}

void Loginator::Attach(HxUtil::MultiSession& context) {
    context.AddSession(HxPKI::GetLoginatorKey(), new Loginator());
}

void Loginator::AttachForDocument(HxUtil::MultiSession& context, TarvPDDoc document) {
    context.AddSession(HxPKI::GetLoginatorKey(),
                       new Loginator(QvkHandlerWorkflows_UIContextForDocument(document).parent));
}

void Loginator::Detach(HxUtil::MultiSession& context) {
    context.RemoveSession(HxPKI::GetLoginatorKey());
}

LoginatorAttachment::LoginatorAttachment(HxUtil::MultiSession& context, TarvPDDoc document)
    : context_(context) {
    if (document)
        Loginator::AttachForDocument(context, document);
    else
        Loginator::Attach(context);
}

LoginatorAttachment::~LoginatorAttachment() {
    try {
        Loginator::Attach(context_);
    } catch (...) {
        LogCaughtFailure("Loginator", __LINE__, "attaching the login context again");
    }
}

} // namespace QvkHandler
