// What the signing dialog hands to other dialogs: the appearance editor that creates a new
// saved appearance, and the wizard that adds a digital ID.  Tests and the bundle put their own
// in place; without one, each run is recorded and changes nothing.
#pragma once
#include <TarvUiViewer.h>

#include <HxUtil/MemBlob.h>
#include <RizOre/SigDict/SigningWorkflow.h>

#include <functional>
#include <vector>

// Appends a new saved appearance to the appearance file; true when one was made.
using NewAppearanceEditor = std::function<bool(TarvUiWindow parent)>;
void SetNewAppearanceEditor(NewAppearanceEditor editor);
bool CreateSavedAppearance(TarvUiWindow parent);

// Runs the add-digital-ID wizard; answers the certificates (DER) of the IDs it discovered,
// listed before or not, none when it did not complete.  Without one set, the wizard of the
// request's handler runs (its signing services).
using AddDigitalIDWizard = std::function<std::vector<HxUtil::CMemBlob>(TarvUiWindow parent)>;
void SetAddDigitalIDWizard(AddDigitalIDWizard wizard);
std::vector<HxUtil::CMemBlob> RunAddDigitalIDWizard(TarvUiWindow parent,
                                                    const SigningWorkflowRequest& request);

// How often each ran since the start.
int SavedAppearanceEditorRuns();
int AddDigitalIDWizardRuns();
