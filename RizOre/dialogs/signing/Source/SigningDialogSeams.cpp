// The appearance editor and the add-digital-ID wizard as the signing dialog reaches them.
#include <RizOreDialogs/SigningDialogSeams.h>


#include <QvkHandler/WorkflowDrivers.h>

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

std::vector<HxUtil::CMemBlob> RunAddDigitalIDWizard(TarvUiWindow parent) {
    ++S().wizardRuns;
    if (S().wizard) return S().wizard(parent);
    // The wizard's own driver, which only records its run until its pages exist.
    QvkHandler::WizardWorkflowDriver driver(nullptr, "IDS_CDW_WIZARD_TITLE");
    driver.run();
    return {};
}

int SavedAppearanceEditorRuns() {
    return S().editorRuns;
}

int AddDigitalIDWizardRuns() {
    return S().wizardRuns;
}
