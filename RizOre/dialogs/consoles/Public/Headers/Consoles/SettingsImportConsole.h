// The import of security settings from a settings file: the console shows the file's
// certification and content; its tool button installs the settings (asking twice when the
// certifier is not trusted).  Digital IDs and roaming accounts the file carries are taken out
// of what is installed.
#pragma once
#include "Consoles/DigitalIDImport.h"
#include "Consoles/SettingsWorkflowConsole.h"

#include <CPDDoc.h>

class SecuritySettingsImportConsole : public SecuritySettingsWorkflowConsole {
public:
    // Reads every group of the document's settings (the caller keeps and closes the document).
    explicit SecuritySettingsImportConsole(CPDDoc doc);

    // The empty message when nothing could be read; else the console, modally, when settings
    // besides digital IDs remain; then the digital-ID dialog when the settings were installed
    // or there were none besides the IDs.  Answers true.
    bool run() override;

    static void importProc(TarvToolButton button, void* client);
    static void certifyPropsProc(TarvToolButton button, void* client);

    // 0 nothing read or nothing installed, 1 not installed (declined or not yet), 2 installed.
    int32_t loadState() const { return loadState_; }
    bool carriesIDs() const { return ids_.hasIDs(); }
    // What the digital-ID dialog answered (0 when it did not run).
    int32_t installedIDs() const { return installedIDs_; }

private:
    void buildHeader(TarvView header) override;
    void updateHeader();
    void importSettings();

    CPDDoc doc_;
    int32_t loadState_ = 1;
    int32_t installedIDs_ = 0;
    CRtkDigitalIDImport ids_;
    CWyStaticIconView icon_;
    CWyStaticTextView text_;
};
