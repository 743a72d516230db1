// The export of security settings: the user picks categories, sees them in a console and
// writes them into a certified settings file through the console's tool button.
#pragma once
#include "Consoles/SettingsWorkflowConsole.h"

class SecuritySettingsExportConsole : public SecuritySettingsWorkflowConsole {
public:
    // Runs the category dialog; on OK reads the chosen groups from the preferences.
    SecuritySettingsExportConsole();

    // Nothing when cancelled; the empty message when the chosen groups hold nothing (none
    // when what they held could not be read, which was said); else the console, modally.
    // Answers true.
    bool run() override;

    // The tool button's procedures: the export, always enabled.
    static void exportProc(TarvToolButton button, void* client);

    bool cancelled() const { return cancelled_; }

private:
    void buildHeader(TarvView header) override;
    // The export itself: document, protection, certification, saving; true when written.
    bool exportFile();

    bool cancelled_ = false;
    bool unreadable_ = false; // a listed digital-ID file could not be read
};

// The export command: construct, run, destroy.
void RunSecuritySettingsExport();
