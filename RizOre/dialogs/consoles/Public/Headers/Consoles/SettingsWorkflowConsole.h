// The base of the settings export and import consoles: a window with a header row (icon,
// description, tool bar), a tree of the settings' category handlers beside the selected one's
// list and summary, and a Close button.
#pragma once
#include "CWyDialogView.h"
#include "CWyTreeView.h"
#include "CWyViewClasses.h"

#include <RizOre/Settings/SettingsHandlers.h>
#include <RizOre/Settings/SettingsSections.h>

#include <map>
#include <memory>
#include <vector>

class SecuritySettingsWorkflowConsole : public CWyDialogView {
public:
    ~SecuritySettingsWorkflowConsole() override;

    void build() override;
    void saveState() override {}
    void onCommand(int32_t kind, TarvViewEvent event) override;
    virtual bool run() = 0;

    static TarvText labelProc(int32_t node, void* client);
    static void selectionProc(int32_t node, void* client);

    ISecuritySettings& settings() { return *settings_; }
    // The handlers the tree showed, in node order (tests).
    std::vector<SecuritySettingsHandler*> shownHandlers() const;

protected:
    SecuritySettingsWorkflowConsole(const char* name, const char* title, const char* empty);
    virtual void buildHeader(TarvView header) = 0;
    // The category handlers of the sections that are set, in order; in import form under a
    // summary handler that comes first.
    void buildItems(bool importForm);
    void showEmptyMessage();
    // A tool bar of that name with the button, made when missing, whose execute procedure is
    // execute with the console, in a row after a gap.
    void addToolButton(TarvView header, const char* bar, const char* button, const char* label,
                       const char* icon, TarvToolButtonExecuteProc execute);

    std::unique_ptr<ISecuritySettings> settings_;

private:
    void addItemNode(SecuritySettingsHandler& item, int32_t parent);

    const char* name_;
    const char* title_;
    const char* empty_;
    TarvView headerRow_ = nullptr;
    CWySplitterView splitter_;
    CWyTreeViewClass tree_;
    CWyFlipContainerView top_, bottom_;
    CWyHTMLView summary_;
    std::vector<std::unique_ptr<SecuritySettingsHandler>> items_;
    std::map<int32_t, SecuritySettingsHandler*> nodes_;
};
