// The appearance editor and the add-digital-ID wizard as the signing dialog reaches them.
#include <RizOreDialogs/SigningDialogSeams.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/ConstMem.h>

#include <algorithm>

namespace {

struct Seams {
    NewAppearanceEditor editor;
    AddDigitalIDWizard wizard;
    int editorRuns = 0, wizardRuns = 0;
};

Seams& S() {
    static Seams s;
    return s;
}

} // namespace

void SetNewAppearanceEditor(NewAppearanceEditor editor) {
    S().editor = std::move(editor);
}

bool CreateSavedAppearance(TarvUiWindow parent) {
    ++S().editorRuns;
    return S().editor ? S().editor(parent) : false;
}

void SetAddDigitalIDWizard(AddDigitalIDWizard wizard) {
    S().wizard = std::move(wizard);
}

// The certificates of the request's signing identities.
static std::vector<HxUtil::CMemBlob> ListedCertificates(const SigningWorkflowRequest& request) {
    std::vector<HxUtil::CMemBlob> out;
    const DefaultHandlerSigningServices& services = GetDefaultHandlerSigningServices();
    if (services.listSigningIDs)
        services.listSigningIDs(
            request, [&](const SigningWorkflow::DigitalID& id) {
                out.push_back(id.certificate.getEncoded());
            },
            true);
    return out;
}

std::vector<HxUtil::CMemBlob> RunAddDigitalIDWizard(TarvUiWindow parent,
                                                    const SigningWorkflowRequest& request) {
    ++S().wizardRuns;
    if (S().wizard) return S().wizard(parent);
    const DefaultHandlerSigningServices& services = GetDefaultHandlerSigningServices();
    // Without the handler's wizard no digital ID can be added.
    if (!services.addSigningID) return {};
    const std::vector<HxUtil::CMemBlob> before = ListedCertificates(request);
    if (!services.addSigningID(request)) return {};
    std::vector<HxUtil::CMemBlob> added;
    for (const HxUtil::CMemBlob& c : ListedCertificates(request))
        if (std::none_of(before.begin(), before.end(),
                         [&](const HxUtil::CMemBlob& b) { return HxUtil::EqualMem(b, c); }))
            added.push_back(c);
    return added;
}

int SavedAppearanceEditorRuns() {
    return S().editorRuns;
}

int AddDigitalIDWizardRuns() {
    return S().wizardRuns;
}
