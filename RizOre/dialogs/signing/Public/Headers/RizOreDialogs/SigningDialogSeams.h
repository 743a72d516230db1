// What the signing dialog hands to other dialogs: the appearance editor that creates a new
// saved appearance, and the wizard that adds a digital ID.  Tests and the bundle put their own
// in place; without one, each run is recorded and changes nothing.
#pragma once
#include <TarvUiViewer.h>

#include <functional>

// Appends a new saved appearance to the appearance file; true when one was made.
using NewAppearanceEditor = std::function<bool(TarvUiWindow parent)>;
void SetNewAppearanceEditor(NewAppearanceEditor editor);
bool CreateSavedAppearance(TarvUiWindow parent);

// Runs the add-digital-ID wizard.
using AddDigitalIDWizard = std::function<void(TarvUiWindow parent)>;
void SetAddDigitalIDWizard(AddDigitalIDWizard wizard);
void RunAddDigitalIDWizard(TarvUiWindow parent);

// How often each ran since the start.
int SavedAppearanceEditorRuns();
int AddDigitalIDWizardRuns();
