// The appearance editor and the add-digital-ID wizard as the signing dialog reaches them.
#include <RizOreDialogs/SigningDialogSeams.h>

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

std::vector<HxUtil::CMemBlob> RunAddDigitalIDWizard(TarvUiWindow parent,
                                                    const SigningWorkflowRequest& request) {
    ++S().wizardRuns;
    if (S().wizard) return S().wizard(parent);
    const DefaultHandlerSigningServices& services = GetDefaultHandlerSigningServices();
    // Without the handler's wizard no digital ID can be added.
    if (!services.addSigningID) return {};
    std::vector<HxUtil::CMemBlob> found;
    if (!services.addSigningID(request, found)) return {};
    return found;
}

int SavedAppearanceEditorRuns() {
    return S().editorRuns;
}

int AddDigitalIDWizardRuns() {
    return S().wizardRuns;
}
