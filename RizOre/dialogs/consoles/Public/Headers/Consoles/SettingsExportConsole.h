// The export of security settings: the user picks categories, sees them in a console and
// writes them into a certified settings file through the console's tool button.
#pragma once
#include "CWyDialogView.h"
#include "CWyTreeView.h"
#include "CWyViewClasses.h"

#include <RizOre/Settings/SettingsHandlers.h>
#include <RizOre/Settings/SettingsSections.h>

#include <map>
#include <memory>
#include <vector>

class SecuritySettingsExportConsole : public CWyDialogView {
public:
    // Runs the category dialog; on OK reads the chosen groups from the preferences.
    SecuritySettingsExportConsole();
    ~SecuritySettingsExportConsole() override;

    // Nothing when cancelled; the empty message when the chosen groups hold nothing; else the
    // console, modally.  Answers true.
    bool run();

    void build() override;
    void saveState() override {}
    void onCommand(int32_t kind, TarvViewEvent event) override;

    // The tool button's procedures: the export, always enabled.
    static void exportProc(TarvToolButton button, void* client);
    static TarvBool32 enabledProc(TarvToolButton button, void* client);
    static TarvText labelProc(int32_t node, void* client);
    static void selectionProc(int32_t node, void* client);

    bool cancelled() const { return cancelled_; }
    ISecuritySettings& settings() { return *settings_; }

private:
    void buildHeader(TarvView header);
    void buildItems();
    // The export itself: document, protection, certification, saving; true when written.
    bool exportFile();

    bool cancelled_ = false;
    std::unique_ptr<ISecuritySettings> settings_;
    CWySplitterView splitter_;
    CWyTreeViewClass tree_;
    CWyFlipContainerView top_, bottom_;
    CWyHTMLView summary_;
    std::vector<std::unique_ptr<SecuritySettingsHandler>> items_;
    std::map<int32_t, SecuritySettingsHandler*> nodes_;
};

// The export command: construct, run, destroy.
void RunSecuritySettingsExport();
