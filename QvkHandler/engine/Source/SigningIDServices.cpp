// The signing dialog's identities and login over the default handler's engine.
#include <QvkHandler/SigningIDServices.h>

#include <QvkHandler/CredConstraints.h>
#include <QvkHandler/Engine.h>
#include <QvkHandler/Workflows.h>

#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

namespace {

CQvkHandlerEngineImpl* EngineOf(const SigningWorkflowRequest& request) {
    return dynamic_cast<CQvkHandlerEngineImpl*>(static_cast<CQvkHandlerEngine*>(request.context));
}

bool Certifies(const SigningWorkflowRequest& request) {
    return request.field && request.field->certify != 0;
}

CHxText TextOf(const HxUtil::CText& text) {
    const HxUtil::STLBasicString s = HxUtil::ToString(text);
    return CHxText(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8);
}

} // namespace

void QvkHandler_ListSigningIDs(const SigningWorkflowRequest& request,
                               const SigningWorkflow::DigitalIDSink& sink, bool refresh) {
    CQvkHandlerEngineImpl* engine = EngineOf(request);
    if (!engine) return;
    // An ID whose entry cannot be made (its token went away) is left out, and the user told
    // once.
    bool skipped = false;
    for (HxPKI::Credential& id : engine->FillSigningCandidates(Certifies(request), refresh)) {
        SigningWorkflow::DigitalID out;
        try {
            out.certificate = id.GetCertificate();
            out.name = TextOf(id.GetDisplayName());
            // An ID not yet asked decides now whether it needs its password (the handle only
            // reports the state; the ID itself decides it).
            uint32_t state = id.GetLoginState();
            if (state == HxPKI::kLoggedOut) state = id.Object().PrepareLogin(false);
            out.needsPassword = state == HxPKI::kNeedsPassword ? 1 : 0;
        } catch (const HxUtil::ChainedException&) {
            skipped = true;
            continue;
        }
        out.credential = std::make_shared<HxPKI::Credential>(id);
        sink(out);
    }
    if (skipped)
        ShowNoteAlert(QvkHandler::QvkHandlerWorkflows_UIContextForDocument(request.document),
                      "IDS_GSP_IDErrors");
}

int32_t QvkHandler_LoginFromContext(const SigningWorkflowRequest& request,
                                    const SigningWorkflow::DigitalID& id,
                                    const osutil::SecretBytes* password) {
    CQvkHandlerEngineImpl* engine = EngineOf(request);
    if (!engine || !id.credential || !request.request) return 0;
    const osutil::SecretBytes none;
    const int32_t made = engine->LoginAndPrepareSigning(request.request, Certifies(request),
                                                        *id.credential, password ? *password : none);
    if (made) request.request->status = 1;
    return made;
}

bool QvkHandler_AttachLoginatorUI(const SigningWorkflowRequest& request,
                                  std::vector<HxUtil::CMemBlob>& found) {
    CQvkHandlerEngineImpl* engine = EngineOf(request);
    QvkHandler::AddDigitalIDProc wizard = QvkHandler::AddDigitalIDWizard();
    if (!engine || !wizard) return false;
    // A token or file the wizard opens asks for its password over the document being signed.
    if (request.document) engine->AttachLoginator(request.document);
    std::vector<HxCrypt::CCert> discovered;
    if (!wizard(*engine, CCredConstraints(), &discovered)) return false;
    for (const HxCrypt::CCert& cert : discovered)
        found.push_back(cert.getEncoded());
    return true;
}

void InstallQvkHandlerSigningServices() {
    DefaultHandlerSigningServices services;
    services.listSigningIDs = &QvkHandler_ListSigningIDs;
    services.loginFromContext = &QvkHandler_LoginFromContext;
    services.addSigningID = &QvkHandler_AttachLoginatorUI;
    SetDefaultHandlerSigningServices(services);
}
